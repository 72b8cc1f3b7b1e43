#include "app/AutoTiming.h"

#include <algorithm>
#include <cmath>

#include "run/GameManager.h"
#include "run/TimeController.h"

namespace bs {
namespace {
// The share of the gap to the run's speed that the belt is seen to close every step of
// the glide after slow motion.
constexpr float kGlideShare = 0.05f;
constexpr float kEps = 1e-4f;
}  // namespace

StepSpan StepsIn(int frames, float frame, float step) {
    if (frames <= 0 || !(step > 0)) return {};
    const float exact = static_cast<float>(frames) * frame / step;
    return {static_cast<int>(std::floor(exact + kEps)), static_cast<int>(std::ceil(exact - kEps))};
}

std::optional<int> FramesToKeyframe(const Animator& anim, std::string_view function, float frame) {
    if (!anim.runtimeAnimatorController) return std::nullopt;
    for (const AnimatorState& s : anim.runtimeAnimatorController->states) {
        if (!s.clip) continue;
        for (const AnimationEvent& e : s.clip->events) {
            if (e.function != function) continue;
            const float multiplier = s.speedParameter.empty() ? 1.0f : anim.GetFloat(s.speedParameter);
            const float d = frame * anim.speed * s.speed * multiplier;
            if (!(d > 0)) return std::nullopt;
            // The frame that enters the state shows its start; each later frame adds d.
            float t = 0;
            int frames = 0;
            while ((frames == 0 || t < e.time) && frames < 100000) {
                t += d;
                ++frames;
            }
            return frames;
        }
    }
    return std::nullopt;
}

void BeltWatch::Observe(Runtime& rt) {
    step_ = rt.time.fixedDeltaTime;
    const GameManager* gm = GameManager::Instance.get();
    const TimeController* slow = TimeController::Instance.get();
    const float before = seen_;
    now_ = gm ? gm->conveyorSpeed : 0.0f;
    seen_ = now_;
    target_ = gm ? gm->tempSpeed : 0.0f;
    slow_ = slow && slow->isSlowMo;
    glide_ = slow && slow->isLerp && !slow_;
    // In slow motion the belt only ever slows: a higher speed than last frame's is the
    // run's raise, which the half speed overwrites after one step.
    later_ = slow_ && before >= 0 ? std::min(now_, before) : now_;
}

float BeltWatch::Travel(float first, int steps) const {
    float v = first, travelled = 0;
    for (int k = 0; k < steps; ++k) {
        if (k > 0) v = glide_ ? v + (target_ - v) * kGlideShare : (slow_ ? later_ : v);
        travelled += v * step_;
    }
    return travelled;
}

float BeltWatch::ShiftIfRaised(int steps) const {
    if (!RaiseMatters()) return Shift(steps);
    float travelled = 0;
    for (int k = 0; k < steps; ++k) {
        float v = k == 0 ? now_ : (glide_ || k == 1 ? target_ : later_);
        travelled += v * step_;
    }
    return travelled;
}

float BeltWatch::RunnerShift(float velocity, int steps) const {
    const float base = Base();
    if (!(std::fabs(base) > kEps)) return velocity * step_ * static_cast<float>(steps);
    return velocity / base * Travel(base, steps);
}

}  // namespace bs
