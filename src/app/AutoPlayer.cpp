#include "app/AutoPlayer.h"

#include <cmath>
#include <limits>

#include "platform/animation.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "run/ModeScenes.h"
#include "run/StarController.h"
#include "tools/Layers.h"
#include "tools/ToolController.h"
#include "tools/ToolUser.h"

namespace bs {
namespace {
constexpr float kFrame = 1.0f / 60.0f;
// From the press to the blow: the swing's impact keyframe, plus the frames in which the
// press reaches the animator and the blow reaches the next physics step.
constexpr float kBlowDelay = 0.2f + 3 * kFrame;
constexpr int64_t kMenuPause = 30;  // frames between menu presses, as a person would

bool Avoided(const std::string& tag) {
    return tag == "Dynamite" || tag == "Splinter" || tag == "Player" || tag == "Untagged";
}
}  // namespace

bool AutoPlayer::PressButton(const char* name) {
    GameObject* o = rt_.Find(name);
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b || !b->interactable) return false;
    b->Press();
    held_ = b;
    return true;
}

bool AutoPlayer::HandToolSwingWanted() const {
    auto* user = rt_.FindObjectOfType<ToolUser>();
    GameManager* gm = GameManager::Instance.get();
    if (!user || !gm) return false;
    const Transform& strike = user->transform();
    Vector3 p = strike.position();
    Vector3 dir = strike.forward();
    if (std::fabs(dir.x) < 0.9f) return false;  // the scenes strike across the belt
    const float shift = gm->conveyorSpeed * kBlowDelay;

    // The nearest collider the ray will meet at the blow decides.
    float nearest = std::numeric_limits<float>::infinity();
    GameObject* met = nullptr;
    float metCentreZ = 0;
    for (GameObject* o : rt_.AllObjects()) {
        // The strike's ray looks past these layers, and so does the player.
        if (!o->activeInHierarchy() || o->layer == layers::kIgnoreRaycast || o->layer == layers::kAxePieces) continue;
        for (Collider* c : o->GetComponents<Collider>()) {
            if (!c->isActiveAndEnabled()) continue;
            Bounds b = c->bounds();
            Vector3 lo = b.min(), hi = b.max();
            if (p.y < lo.y || p.y > hi.y) continue;
            bool rides = o->transform().parent() != nullptr;
            float dz = rides ? shift : 0.0f;
            if (p.z < lo.z + dz || p.z > hi.z + dz) continue;
            float along = dir.x < 0 ? p.x - hi.x : lo.x - p.x;
            if (along < 0 || along >= nearest) continue;
            nearest = along;
            met = o;
            metCentreZ = b.center.z + dz;
        }
    }
    if (!met || Avoided(met->tag)) return false;
    // A centred blow where the belt allows it (the axe's perfect strike); a still belt
    // (the tutorial) gets the blow at once.
    return gm->conveyorSpeed <= 0 || metCentreZ >= p.z - gm->conveyorSpeed * kFrame;
}

ModePlayer* AutoPlayer::PlayerFor(const std::string& scene) {
    if (scene != playerScene_) {
        playerScene_ = scene;
        if (scenes::IsSaw(scene))
            player_ = MakeSawPlayer();
        else if (scenes::IsCockroach(scene))
            player_ = MakeSneakerPlayer();
        else if (scenes::IsGun(scene))
            player_ = MakeGunPlayer();
        else
            player_.reset();
    }
    return player_.get();
}

void AutoPlayer::PlayMode(ModePlayer& player) {
    AutoAction a = player.Decide(rt_);
    switch (a.kind) {
        case AutoAction::Kind::None: break;
        case AutoAction::Kind::Tap:
            // A real touch, routed like a finger: down this frame, up the next.
            input_ = InputSample{true, a.pointer, 1};
            tapUp_ = true;
            ++swings_;
            break;
        case AutoAction::Kind::Hold:
            if (!held_ && PressButton("KickButton")) {
                keepHeld_ = true;
                ++swings_;
            }
            break;
        case AutoAction::Kind::Release:
            if (held_) {
                held_->Release(true);
                held_.reset();
            }
            keepHeld_ = false;
            break;
    }
}

void AutoPlayer::BeforeFrame() {
    const int64_t frame = rt_.time.frameCount;
    if (tapUp_) {
        input_ = InputSample{false, input_.pointerPosition, 0};
        tapUp_ = false;
        return;
    }
    input_ = InputSample{false, input_.pointerPosition, 0};
    GameManager* gm = GameManager::Instance.get();
    if (held_ && !(keepHeld_ && gm && !gm->isGameOver && !gm->isPaused)) {
        held_->Release(true);
        held_.reset();
        keepHeld_ = false;
        return;
    }
    if (!gm) return;

    if (gm->isGameOver || gm->isPaused) {
        if (frame < cooldownUntil_) return;
        cooldownUntil_ = frame + kMenuPause;
        if (gm->isPaused) {
            PressButton("ResumeButton");
            return;
        }
        if (GameObject* store = rt_.Find("StarStore")) {
            (void)store;
            PressButton("CloseStarStoreButton");
            return;
        }
        GameObject* cont = rt_.Find("ContinueButton");
        StarController* stars = StarController::Instance.get();
        if (cont && stars && stars->allStarValue >= stars->ContinuePrice() && PressButton("ContinueButton")) return;
        if (rt_.Find("GameOverPanel")) PressButton("RestartButton");
        return;
    }

    if (ModePlayer* player = PlayerFor(rt_.activeSceneName())) {
        PlayMode(*player);
        return;
    }
    GameObject* kick = rt_.Find("KickButton");
    Animator* tool = ToolController::toolAnim.get();
    if (!kick || !tool || tool->currentStateName() != "Idle" || tool->GetBool("IsKick")) return;
    if (HandToolSwingWanted() && PressButton("KickButton")) ++swings_;
}

bool RunAutoplay(Runtime& rt, float seconds) {
    AutoPlayer player(rt);
    const auto frames = static_cast<int64_t>(std::ceil(seconds / kFrame - 1e-4f));
    for (int64_t i = 0; i < frames; ++i) {
        player.BeforeFrame();
        rt.SetInput(player.input());
        rt.Frame(kFrame);
        if (rt.quitRequested()) return false;
    }
    return true;
}

}  // namespace bs
