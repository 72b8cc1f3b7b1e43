#pragma once
// The belt as a player who watches it sees it coming: its present pace (slow motion's
// halved pace as the belt shows it), the glide back once the gauge runs out, and the
// rhythm of its motion, which moves only in fixed physics steps (5 in 6 frames at 60
// frames a second).
#include <deque>
#include <vector>

#include "platform/runtime.h"

namespace bs {

class BeltWatch {
public:
    // Once before every frame of play.
    void Observe(const Runtime& rt);

    // The belt's motion in each of the coming frames.
    struct Frame {
        int steps = 0;
        float travel = 0;  // along the belt, in world units
    };
    std::vector<Frame> Forecast(const Runtime& rt, int frames) const;

private:
    float Pace(const Runtime& rt) const;  // world units a step, now

    bool seen_ = false;
    float lastZ_ = 0;
    double lastTime_ = 0;
    std::deque<float> moves_;  // the belt's last few step moves
};

// Physics steps started before the end of game time `t` (as the frame loop counts them).
long long StepsBefore(double t, double step);

}  // namespace bs
