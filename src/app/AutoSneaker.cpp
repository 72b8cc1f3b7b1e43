#include <algorithm>
#include <cmath>
#include <vector>

#include "app/AutoModes.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "tools/CockroachController.h"
#include "tools/SneakerMoveController.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDefaultStampDelay = 0.2f;
// The stamp reaches the belt only between these z: the far end may have no belt under
// it, and a cockroach past the near limit is already in the game-over zone.
constexpr float kFarLimit = -5.6f;
constexpr float kNearLimit = 2.9f;
constexpr float kTapAreaTop = 1600.0f / 1920.0f;  // of the screen height; the score and pause bar lie above

// From the tap to the stamp: the keyframe of the sneaker's stamp clip, plus the frames in
// which the tap reaches the sneaker and the animator takes "IsKick".
float StampDelay() {
    Animator* anim = ToolController::toolAnim.get();
    if (anim && anim->runtimeAnimatorController)
        for (const AnimatorState& s : anim->runtimeAnimatorController->states)
            if (s.clip)
                for (const AnimationEvent& e : s.clip->events)
                    if (e.function == "SneakerTap") return e.time / (s.speed > 0 ? s.speed : 1.0f) + 2 * kFrame;
    return kDefaultStampDelay;
}

struct Candidate {
    CockroachController* runner;
    Vector3 at;  // where it will be at the stamp
    float urgency;
};

// Taps where a runner will be when the sole lands; never taps empty belt.
class SneakerPlayer : public ModePlayer {
public:
    AutoAction Decide(Runtime& rt, const BeltWatch&) override {
        GameManager* gm = GameManager::Instance.get();
        auto* sneaker = rt.FindObjectOfType<SneakerMoveController>();
        Camera* cam = Camera::main(rt);
        if (!gm || !sneaker || !cam || gm->isHeartAnim || gm->conveyorSpeed <= 0) return {};
        // Only a sneaker at rest takes a tap: its tap area is hidden otherwise.
        if (!sneaker->kickButton || !sneaker->kickButton->activeInHierarchy() || sneaker->isMoved ||
            sneaker->isResetPos || ToolController::isCut)
            return {};

        const float lead = StampDelay();
        const Vector2 size = rt.ui().screenSize();
        std::vector<Candidate> candidates;
        for (CockroachController* c : rt.FindObjectsOfType<CockroachController>()) {
            if (!c->cockroachColl || !c->cockroachColl->enabled() || !c->cockroachRB) continue;
            // A runner spawned this frame has not chosen its way yet: it has no speed.
            float v = c->cockroachRB->velocity().z;
            if (std::fabs(v) < 0.05f) continue;
            Vector3 p = c->transform().position();
            Vector3 at{p.x, p.y, p.z + v * lead};
            if (at.z < kFarLimit || at.z > kNearLimit) continue;
            // Cockroaches coming at the player first, the nearest most; the rest after.
            bool threat = c->gameObject().CompareTag("Cockroach") && v > 0;
            candidates.push_back({c, at, threat ? 10.0f + at.z : -std::fabs(at.z - 1.0f)});
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.urgency > b.urgency; });

        for (const Candidate& c : candidates) {
            Bounds b = c.runner->cockroachColl->bounds();
            // At belt level the ray lands where it aims unless the runner's body is in the
            // way; then its top may serve.
            for (float y : {b.min().y, b.max().y}) {
                Vector3 screen = cam->WorldToScreenPoint({c.at.x, y, c.at.z});
                if (screen.z <= 0 || screen.x < 0 || screen.x > size.x || screen.y < 0 ||
                    screen.y > size.y * kTapAreaTop)
                    continue;
                Vector2 pointer{screen.x, screen.y};
                // The same aiming ray the sneaker casts: its hit must fall on the runner's
                // span at the stamp, or the sole lands beside it.
                Ray ray = cam->ScreenPointToRay(pointer);
                RaycastHit hit;
                if (!rt.physics().Raycast(ray.origin, ray.direction, hit, 1000.0f)) continue;
                if (std::fabs(hit.point.z - c.at.z) > b.extents.z * 0.75f) continue;
                if (hit.point.x - 0.55f > c.at.x + b.extents.x || hit.point.x + 0.8f < c.at.x - b.extents.x) continue;
                AutoAction a;
                a.kind = AutoAction::Kind::Tap;
                a.pointer = pointer;
                return a;
            }
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<ModePlayer> MakeSneakerPlayer() { return std::make_unique<SneakerPlayer>(); }

}  // namespace bs
