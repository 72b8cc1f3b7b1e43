/*
 * Resolves one stamp of the sneaker. Tap moves this check point beside the target its mover has
 * aimed at, casts a short ray along the sole, and either crushes the runners met or reports a loss
 * for a stamp on nothing. The mover must have taken its target first, since Tap reads
 * targetPosition as it stands. The tap effect is shown in both outcomes and hidden by a timer.
 */
#include "tools/SneakerTapController.h"

#include <algorithm>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "services/SoundController.h"
#include "tools/CockroachController.h"
#include "tools/SneakerMoveController.h"

namespace bs {
namespace {

constexpr float kSoleOffsetX = 0.8f;
constexpr float kStampHeight = 1.2f;
constexpr float kSoleLength = 1.35f;
constexpr float kFxTime = 0.5f;

void ShowAt(const Ref<GameObject>& fx, Vector3 at) {
    if (!fx) return;
    fx->transform().SetPosition(at);
    bool wasShown = fx->activeSelf();
    fx->SetActive(true);
    // Shown again while still up: its burst starts over.
    if (wasShown)
        if (auto* ps = fx->GetComponentInChildren<ParticleSystem>()) ps->Play();
}

// Asks the hit object first, then the object of its body, so a collider on a part without the
// component can still lead to its runner. Null means that no runner was hit.
CockroachController* RunnerOf(const RaycastHit& hit) {
    if (hit.gameObject)
        if (auto* c = hit.gameObject->GetComponent<CockroachController>()) return c;
    return hit.bodyObject ? hit.bodyObject->GetComponent<CockroachController>() : nullptr;
}

}  // namespace

void SneakerTapController::Awake() {
    DefineOperation("Tap", [this](std::string_view) { Tap(); });
    DefineOperation("DisableFx", [this](std::string_view) { DisableFx(); });
}

void SneakerTapController::Tap() {
    if (!sneakerMoveController) {
        Log("SneakerTapController: нет sneakerMoveController, удар пропущен");
        return;
    }
    const Vector3 target = sneakerMoveController->targetPosition;
    // The ray starts 0.8 to the +x side and runs back 1.35. With this object's right along world
    // x, a target at x 1.0 is checked from 1.8 down to 0.45.
    const Vector3 check{target.x + kSoleOffsetX, kStampHeight, target.z};
    transform().SetPosition(check);
    std::vector<RaycastHit> hits = runtime().physics().RaycastAll(check, -transform().right(), kSoleLength);

    // Any collider met counts as a hit: a stamp on something other than a runner crushes nobody
    // but brings no loss either.
    if (!hits.empty()) {
        ShowAt(tapFx, check);
        // One runner may be met by several of its colliders; it is crushed once.
        std::vector<CockroachController*> crushed;
        for (const RaycastHit& hit : hits) {
            CockroachController* runner = RunnerOf(hit);
            if (!runner || std::find(crushed.begin(), crushed.end(), runner) != crushed.end()) continue;
            crushed.push_back(runner);
        }
        // Crushing waits until every hit has been read, so whatever it changes in the scene cannot
        // disturb the lookup.
        for (CockroachController* runner : crushed) runner->CockroachIsCrushed();
    } else {
        if (GameManager::Instance)
            GameManager::Instance->ActivateHeart(LossCause::StampOnNothing);
        else
            Log("SneakerTapController: нет GameManager, промах без последствий");
        ShowAt(besideFx, {target.x, kStampHeight, target.z});
        ShowAt(tapFx, check);
        if (SoundController::Instance)
            SoundController::Instance->PlayAudio(SoundController::Instance->hitSneakersSound);
        else
            Log("SneakerTapController: нет SoundController, звук удара пропущен");
    }
    Invoke("DisableFx", kFxTime, [this] { DisableFx(); });
}

void SneakerTapController::DisableFx() {
    if (tapFx) tapFx->SetActive(false);
}

}  // namespace bs
