/*
 * Runs a belt creature from start to crush. Start picks its direction, Update then rewrites its
 * velocity from the belt's speed, and CockroachIsCrushed pays by tag, swaps the live model for the
 * squashed one and schedules removal. The crushed flag ties these together: once it is set, Update
 * stops steering and a further crush does nothing. Managers are looked up at the moment of use, so
 * a missing one costs its own effect and not the rest.
 */
#include "tools/CockroachController.h"

#include <string>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "services/SoundController.h"
#include "tools/Layers.h"

namespace bs {
namespace {

constexpr float kFastFactor = 1.3f;
constexpr float kFastSoundDelay = 0.2f;
constexpr float kRemoveDelay = 1.0f;
constexpr int kClearingLayer = layers::kClearing;

void AddPoint() {
    if (ScoreController::Instance)
        ScoreController::Instance->AddPoint();
    else
        Log("CockroachController: нет ScoreController, очко потеряно");
}

void AddStars(int n) {
    if (StarController::Instance)
        StarController::Instance->AddStar(n);
    else
        Log("CockroachController: нет StarController, звёзды потеряны");
}

}  // namespace

void CockroachController::Awake() {
    DefineOperation("CockroachIsCrushed", [this](std::string_view) { CockroachIsCrushed(); });
    DefineOperation("PlayFastSound", [this](std::string_view) { PlayFastSound(); });
}

void CockroachController::Start() {
    if (isFast) Invoke("PlayFastSound", kFastSoundDelay, [this] { PlayFastSound(); });
    if (isScaled) {
        // One draw serves all three axes, so proportions hold. Zero or a negative value would
        // flatten or mirror the model, so the size then stays.
        float s = runtime().random().Range(minScaleValue, maxScaleValue);
        if (s > 0)
            transform().localScale = {s, s, s};
        else
            Log("CockroachController: масштаб " + std::to_string(s) + " недопустим, размер не меняем");
    }
    // It faces the way it runs.
    const bool fromFar = transform().position().z < 0;
    // The side it starts on decides: z = -4 gives +1 and yaw 0, while z = 4, or exactly 0, gives
    // -1 and yaw 180.
    directionZ = fromFar ? 1.0f : -1.0f;
    transform().SetRotation(Quaternion::Euler(0, fromFar ? 0.0f : 180.0f, 0));
}

void CockroachController::Update() {
    // A crushed body has been stopped and made kinematic; steering it again would undo that.
    if (crushed || !cockroachRB) return;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    const bool halted = gm->isPaused || gm->isPauseFlag || gm->isGameOver;
    fastSpeed = halted ? 0.0f : kFastFactor;
    float v = directionZ * gm->conveyorSpeed;
    // Only fast runners use fastSpeed: at conveyorSpeed 10 and directionZ -1 a fast one gets -13,
    // an ordinary one -10.
    if (isFast) v *= fastSpeed;
    cockroachRB->SetVelocity({0, 0, v});
}

// Like every belt item, a runner that reaches a clearing strip is gone.
void CockroachController::OnTriggerEnter(Collider& other) {
    if (other.gameObject().layer == kClearingLayer) runtime().Destroy(&gameObject());
}

void CockroachController::CockroachIsCrushed() {
    if (crushed) return;
    // Set before anything is paid, so a repeat call during the second before removal pays nothing.
    crushed = true;
    GameManager* gm = GameManager::Instance.get();
    if (gm && gm->cameraAnim) gm->cameraAnim->SetTrigger("IsKick");
    SoundController* sound = SoundController::Instance.get();
    if (!sound) Log("CockroachController: нет SoundController, звуки пропущены");

    const std::string& tag = gameObject().tag;
    // A tag outside these three pays nothing and plays no sound, yet the runner is still squashed
    // and removed below.
    if (tag == "Star") {
        AddPoint();
        AddStars(10);
        if (sound) {
            sound->PlayAudio(sound->hitSneakersSound);
            sound->PlayAudio(sound->centerBonusSound);
        }
    } else if (tag == "Clock") {
        AddPoint();
        if (TimeController::Instance)
            TimeController::Instance->isSlowMo = true;
        else
            Log("CockroachController: нет TimeController, замедление не включено");
        if (sound) {
            sound->PlayAudio(sound->hitSneakersSound);
            sound->PlayAudio(sound->centerBonusSound);
        }
    } else if (tag == "Cockroach") {
        AddPoint();
        AddStars(1);
        if (sound) {
            sound->PlayAudio(sound->hitSneakersSound);
            sound->PlayAudio(sound->bugsSound);
        }
    }

    // Disabled now, so a later stamp in this frame no longer meets it.
    if (cockroachColl) {
        cockroachColl->SetEnabled(false);
        runtime().Destroy(cockroachColl.get());
    }
    if (cockroachRB) {
        cockroachRB->SetVelocity({});
        cockroachRB->isKinematic = true;
    }
    // Detached, the squashed model is no longer carried along by its former parent.
    transform().SetParent(nullptr);
    // Each slot is checked by itself, so a short list or an empty reference just skips that swap.
    if (!activeObjects.empty() && activeObjects[0]) activeObjects[0]->SetActive(false);
    if (activeObjects.size() > 1 && activeObjects[1]) activeObjects[1]->SetActive(true);
    runtime().Destroy(&gameObject(), kRemoveDelay);
}

void CockroachController::PlayFastSound() {
    if (SoundController::Instance)
        SoundController::Instance->PlayAudio(SoundController::Instance->fastBugSound);
    else
        Log("CockroachController: нет SoundController, звук пропущен");
}

void CockroachController::Fields(FieldVisitor& v) {
    v.Field("isFast", isFast);
    v.Field("directionZ", directionZ);
    v.Field("fastSpeed", fastSpeed);
}

}  // namespace bs
