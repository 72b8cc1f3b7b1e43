#include "app/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/animation.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "run/ModeScenes.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "tools/Layers.h"
#include "tools/ToolController.h"
#include "tools/ToolUser.h"

namespace bs {
namespace {
constexpr float kFrame = 1.0f / 60.0f;
// The swing's impact keyframe (0.2 s into the clip) fires 12 frames after the frame in
// which the press reaches the animator; the blow is resolved in the first physics step
// after it, in which the belt moves before the strike looks.
constexpr int kCutFrame = 12;
constexpr int kLookAhead = 6;  // frames: a physics step comes in at least every second one
// A blow taken early lands this far inside the item's edge at least.
constexpr float kSafeMargin = 0.06f;
// A glide this close to the run's speed has nothing left for a raise to hurry.
constexpr float kGlideGap = 0.05f;
constexpr int64_t kMenuPause = 30;  // frames between menu presses, as a person would

bool Avoided(const std::string& tag) {
    return tag == "Dynamite" || tag == "Splinter" || tag == "Player" || tag == "Untagged";
}

// How far the belt carries an item from now until the blow of a press made `wait`
// frames from now is resolved.
float TravelToBlow(const std::vector<BeltWatch::Frame>& coming, int wait) {
    float travel = 0;
    for (int k = 0; k < static_cast<int>(coming.size()); ++k) {
        const BeltWatch::Frame& f = coming[static_cast<size_t>(k)];
        if (k <= wait + kCutFrame) {
            travel += f.travel;
        } else if (f.steps > 0) {
            return travel + f.travel / static_cast<float>(f.steps);
        }
    }
    return travel;
}

// The same if the run's raise of the belt speed comes at the end of this frame: from then
// on the belt runs at the run's speed `runPace` (a step), or, in slow motion, for one
// step before the half speed is put back.
float RaisedTravelToBlow(const std::vector<BeltWatch::Frame>& coming, int wait, float runPace, bool oneStep) {
    float travel = 0;
    int raisedSteps = 0;
    for (int k = 0; k < static_cast<int>(coming.size()); ++k) {
        const BeltWatch::Frame& f = coming[static_cast<size_t>(k)];
        const float pace = f.steps > 0 ? f.travel / static_cast<float>(f.steps) : 0.0f;
        const int steps = k <= wait + kCutFrame ? f.steps : std::min(f.steps, 1);
        for (int i = 0; i < steps; ++i) {
            const bool raised = k > 0 && (!oneStep || raisedSteps == 0);
            travel += raised ? runPace : pace;
            if (raised) ++raisedSteps;
        }
        if (k > wait + kCutFrame && f.steps > 0) break;
    }
    return travel;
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

bool AutoPlayer::HandToolSwingWanted() {
    auto* user = rt_.FindObjectOfType<ToolUser>();
    GameManager* gm = GameManager::Instance.get();
    if (!user || !gm) return false;
    const Transform& strike = user->transform();
    const Vector3 p = strike.position();
    const Vector3 dir = strike.forward();
    if (std::fabs(dir.x) < 0.9f) return false;  // the scenes strike across the belt
    // Enough frames for the latest blow looked at, and the step after it.
    const std::vector<BeltWatch::Frame> coming = belt_.Forecast(rt_, kCutFrame + kLookAhead + 3);

    // What lies across the strike's line: the colliders at its height in front of it.
    // The strike's ray looks past the ignored and the split layers, and so does the player.
    struct Across {
        GameObject* object;
        float lo, hi, centre, along;
        bool rides;
    };
    std::vector<Across> across;
    for (GameObject* o : rt_.AllObjects()) {
        if (!o->activeInHierarchy() || o->layer == layers::kIgnoreRaycast || o->layer == layers::kAxePieces) continue;
        found_.clear();
        o->AppendComponents(found_);
        for (Collider* c : found_) {
            if (!c->isActiveAndEnabled()) continue;
            const Bounds b = c->bounds();
            const Vector3 lo = b.min(), hi = b.max();
            if (p.y < lo.y || p.y > hi.y) continue;
            const float along = dir.x < 0 ? p.x - hi.x : lo.x - p.x;
            if (along < 0) continue;
            across.push_back({o, lo.z, hi.z, b.center.z, along, o->transform().parent() != nullptr});
        }
    }
    // What the ray meets at the blow of a press `wait` frames from now: the nearest of
    // them, those riding the belt carried on by then.
    struct Met {
        GameObject* object = nullptr;
        float centreZ = 0;
    };
    auto metAt = [&](float shift, float margin = 0) {
        float nearest = std::numeric_limits<float>::infinity();
        Met met;
        for (const Across& a : across) {
            const float dz = a.rides ? shift : 0.0f;
            if (p.z < a.lo + dz + margin || p.z > a.hi + dz - margin || a.along >= nearest) continue;
            nearest = a.along;
            met = {a.object, a.centre + dz};
        }
        return met;
    };
    auto meets = [&](int wait) { return metAt(TravelToBlow(coming, wait)); };
    const Met now = meets(0);
    if (!now.object || Avoided(now.object->tag)) return false;
    // A still belt (the tutorial) gets the blow at once.
    if (gm->conveyorSpeed <= 0) return true;
    // In slow motion and in the glide after it the run's raise of its speed may come at
    // any frame and hurry the belt on past a blow still waiting to be centred. Where a
    // raise now would leave the next frame's blow short of the item and this frame's
    // lands either way, the blow is taken now.
    const TimeController* slow = TimeController::Instance.get();
    if (slow && (slow->isSlowMo || (slow->isLerp && std::fabs(gm->tempSpeed - gm->conveyorSpeed) > kGlideGap))) {
        const float runPace = gm->tempSpeed * rt_.time.fixedDeltaTime;
        const bool oneStep = slow->isSlowMo;
        const bool nextMissed =
            metAt(RaisedTravelToBlow(coming, 1, runPace, oneStep), kSafeMargin).object != now.object;
        if (nextMissed && metAt(TravelToBlow(coming, 0), kSafeMargin).object == now.object &&
            metAt(RaisedTravelToBlow(coming, 0, runPace, oneStep), kSafeMargin).object == now.object)
            return true;
    }
    // The best-centred blow the belt allows (the axe's perfect strike, and the thinnest
    // items' only chance at speed): strike now unless a later frame centres it better.
    // Frames without a physics step leave the belt where it is, so look a few ahead.
    for (int wait = 1; wait <= kLookAhead; ++wait) {
        const Met later = meets(wait);
        if (later.object != now.object) break;
        if (std::fabs(later.centreZ - p.z) < std::fabs(now.centreZ - p.z)) return false;
    }
    return true;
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
    AutoAction a = player.Decide(rt_, belt_);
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

void AutoPlayer::LetGo() {
    if (held_) held_->Release(true);
    held_.reset();
    keepHeld_ = false;
    tapUp_ = false;
    input_ = InputSample{false, input_.pointerPosition, 0};
}

void AutoPlayer::BeforeFrame() {
    const int64_t frame = rt_.time.frameCount;
    belt_.Observe(rt_);
    if (tapUp_) {
        input_ = InputSample{false, input_.pointerPosition, 0};
        tapUp_ = false;
        return;
    }
    input_ = InputSample{false, input_.pointerPosition, 0};
    GameManager* gm = GameManager::Instance.get();
    // A hold ends with its button (the scene went away), so the next press is a tap.
    if (!held_) keepHeld_ = false;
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

bool RunAutoplay(Runtime& rt, float seconds, const std::function<void()>& afterFrame) {
    AutoPlayer player(rt);
    const auto frames = static_cast<int64_t>(std::ceil(seconds / kFrame - 1e-4f));
    for (int64_t i = 0; i < frames; ++i) {
        player.BeforeFrame();
        rt.SetInput(player.input());
        rt.Frame(kFrame);
        if (afterFrame) afterFrame();
        if (rt.quitRequested()) return false;
    }
    return true;
}

}  // namespace bs
