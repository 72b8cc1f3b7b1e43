#include "app/BeltWatch.h"

#include <algorithm>
#include <cmath>

#include "run/GameManager.h"
#include "run/TimeController.h"

namespace bs {
namespace {
constexpr double kEps = 1e-5;  // as the frame loop compares
constexpr double kFallbackFrame = 1.0 / 60.0;
constexpr size_t kKept = 3;
constexpr float kGlide = 0.05f;         // of the gap, each step of the glide back
constexpr float kDrainPerFrame = 0.5f;  // of the slow-motion gauge
constexpr float kJump = 1.0f;           // a segment moving further in a frame jumped back
}  // namespace

long long StepsBefore(double t, double step) { return static_cast<long long>(std::floor((t + kEps) / step)); }

void BeltWatch::Observe(const Runtime& rt) {
    const GameObject* segment = rt.Find("Conveyor1");
    const double step = rt.time.fixedDeltaTime;
    if (!segment || step <= 0) {
        seen_ = false;
        return;
    }
    const float z = segment->transform().position().z;
    const double now = rt.gameTime();
    if (seen_) {
        const long long steps = StepsBefore(now, step) - StepsBefore(lastTime_, step);
        const float moved = z - lastZ_;
        if (steps > 0 && std::fabs(moved) < kJump * static_cast<float>(steps)) {
            moves_.push_back(moved / static_cast<float>(steps));
            if (moves_.size() > kKept) moves_.pop_front();
        }
    }
    seen_ = true;
    lastZ_ = z;
    lastTime_ = now;
}

float BeltWatch::Pace(const Runtime& rt) const {
    const GameManager* gm = GameManager::Instance.get();
    const float set = gm ? gm->conveyorSpeed * rt.time.fixedDeltaTime : 0.0f;
    // In slow motion the speed-up loop's raise shows in the number for a frame before
    // the halved speed is put back; the belt itself keeps the halved pace.
    const TimeController* slow = TimeController::Instance.get();
    if (!slow || !slow->isSlowMo || moves_.empty()) return set;
    std::vector<float> m(moves_.begin(), moves_.end());
    std::nth_element(m.begin(), m.begin() + static_cast<long>(m.size() / 2), m.end());
    return m[m.size() / 2];
}

std::vector<BeltWatch::Frame> BeltWatch::Forecast(const Runtime& rt, int frames) const {
    std::vector<Frame> out;
    const double step = rt.time.fixedDeltaTime;
    if (step <= 0 || frames <= 0) return out;
    const double frame = rt.time.deltaTime > 0 ? rt.time.deltaTime : kFallbackFrame;
    const GameManager* gm = GameManager::Instance.get();
    const TimeController* slow = TimeController::Instance.get();
    const float target = gm ? gm->tempSpeed * static_cast<float>(step) : 0.0f;
    bool glide = slow && slow->isLerp && !slow->isSlowMo;
    // Frames of play left before the gauge runs out and the glide back begins.
    int slowFrames = slow && slow->isSlowMo ? static_cast<int>(std::ceil(slow->SlowMoValue() / kDrainPerFrame)) : -1;

    float pace = Pace(rt);
    double acc = rt.gameTime() - step * static_cast<double>(StepsBefore(rt.gameTime(), step));
    out.reserve(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        Frame f;
        acc += frame;
        while (acc + kEps >= step) {
            acc -= step;
            ++f.steps;
            f.travel += pace;
            if (glide) pace += (target - pace) * kGlide;
        }
        if (slowFrames > 0 && --slowFrames == 0) glide = true;
        out.push_back(f);
    }
    return out;
}

}  // namespace bs
