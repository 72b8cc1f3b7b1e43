#include "app/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/AutoTiming.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "run/StarController.h"
#include "tools/ToolController.h"
#include "tools/ToolUser.h"

namespace bs {
namespace {
constexpr float kFrame = 1.0f / 60.0f;
// Frames from the press to the impact keyframe when the tool's clip shows none.
constexpr int kDefaultSwingFrames = 12;
constexpr int64_t kMenuPause = 30;  // frames between menu presses, as a person would

bool Avoided(const std::string& tag) {
    return tag == "Dynamite" || tag == "Splinter" || tag == "Player" || tag == "Untagged";
}

struct Met {
    GameObject* object = nullptr;
    float centreZ = 0;
};

// The nearest collider the blow's ray meets once the belt has carried its riders `shift`
// further along z.
Met MetAt(Runtime& rt, Vector3 p, Vector3 dir, float shift) {
    float nearest = std::numeric_limits<float>::infinity();
    Met met;
    for (GameObject* o : rt.AllObjects()) {
        if (!o->activeInHierarchy() || o->layer == kIgnoreRaycastLayer) continue;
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
            met = {o, b.center.z + dz};
        }
    }
    return met;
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
    Animator* tool = ToolController::toolAnim.get();
    if (!user || !gm || !tool) return false;
    const Transform& strike = user->transform();
    Vector3 p = strike.position();
    Vector3 dir = strike.forward();
    if (std::fabs(dir.x) < 0.9f) return false;  // the scenes strike across the belt

    // The press reaches the animator in the coming frame, which enters the swing; its
    // impact keyframe fires `swing` frames later, and the blow's ray is cast in the next
    // physics step, after the belt's move of that step. Which of those frames hold a step
    // the picture does not tell, so the blow must land for the fewest and the most.
    const int swing = FramesToKeyframe(*tool, "Cut", kFrame).value_or(kDefaultSwingFrames);
    const StepSpan steps = StepsIn(swing + 1, kFrame, rt_.time.fixedDeltaTime);
    const float early = belt_.Shift(steps.lo + 1), late = belt_.Shift(steps.hi + 1);
    const Met first = MetAt(rt_, p, dir, early), last = MetAt(rt_, p, dir, late);
    if (!first.object || !last.object || Avoided(first.object->tag) || Avoided(last.object->tag)) return false;
    // A still belt (the tutorial) gets the blow at once.
    if (gm->conveyorSpeed <= 0) return true;
    // In slow motion and in the glide after it the run's raise may change the belt's speed
    // at any frame: a blow that lands whether it comes or not is taken at once.
    if (belt_.RaiseMatters()) {
        const Met raised = MetAt(rt_, p, dir, belt_.ShiftIfRaised(steps.hi + 1));
        const Met raisedEarly = MetAt(rt_, p, dir, belt_.ShiftIfRaised(steps.lo + 1));
        if (raised.object && raisedEarly.object && !Avoided(raised.object->tag) && !Avoided(raisedEarly.object->tag))
            return true;
    }
    // A centred blow (the axe's perfect strike): the first frame at which the middle of
    // the two outcomes is within half a step of the tool.
    const float spread = std::max(late - early, belt_.StepLength());
    return first.centreZ + (late - early) * 0.5f >= p.z - spread * 0.5f;
}

ModePlayer* AutoPlayer::PlayerFor(const std::string& scene) {
    if (scene != playerScene_) {
        playerScene_ = scene;
        if (scene == "Level_4")
            player_ = MakeSawPlayer();
        else if (scene == "Level_6")
            player_ = MakeSneakerPlayer();
        else if (scene == "Level_7")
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
    belt_.Observe(rt_);
    if (ModePlayer* player = PlayerFor(rt_.activeSceneName())) player->Watch(rt_);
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
