#pragma once
// What the simple player learns of the game's timing by watching it: how many frames after
// a press a keyframe of the tool's clip comes, how many physics steps a run of frames
// holds, and how far the belt will carry things in the coming steps.
#include <optional>
#include <string_view>

#include "platform/animation.h"
#include "platform/runtime.h"

namespace bs {

// The fewest and the most physics steps of a run of frames: which frames hold a step
// depends on where the step clock stands, which the picture does not show.
struct StepSpan {
    int lo = 0;
    int hi = 0;
};
StepSpan StepsIn(int frames, float frame, float step);

// Frames from the one whose animation enters the state holding the keyframe `function` to
// the one whose animation fires it: the clip time adds up frame by frame as the animator
// adds it. Empty when no state's clip holds the keyframe.
std::optional<int> FramesToKeyframe(const Animator& anim, std::string_view function, float frame);

// The belt's speed as the run shows it, and where it is going: half speed holds while the
// slow-motion gauge drains (a raise of the run's speed shows for one step only), and
// afterwards the belt closes in on the run's speed a share of the gap every step.
class BeltWatch {
public:
    // Once before every frame.
    void Observe(Runtime& rt);
    // How far the belt carries an item in the coming `steps` physics steps.
    float Shift(int steps) const { return Travel(now_, steps); }
    // The same if the run's raise of its speed comes after the coming step: in slow motion
    // it shows for one step, in the glide it ends the glide at the run's speed.
    float ShiftIfRaised(int steps) const;
    // The run's raise would change where the belt carries things.
    bool RaiseMatters() const { return slow_ || glide_; }
    // The same for a runner now moving at `velocity` along the belt: it keeps its share of
    // the belt's speed, and its own velocity is what it runs the next step at.
    float RunnerShift(float velocity, int steps) const;
    // How far the belt moves in one step at its present speed.
    float StepLength() const { return now_ * step_; }
    float speed() const { return now_; }

private:
    float Travel(float first, int steps) const;
    // The speed the belt settles at after the coming step.
    float Base() const { return slow_ ? later_ : now_; }

    float step_ = 0.02f;
    float now_ = 0;     // the speed of the coming step
    float later_ = 0;   // the speed of the steps after it
    float target_ = 0;  // the run's speed the glide closes in on
    bool slow_ = false;
    bool glide_ = false;
    float seen_ = -1;  // the speed seen before the previous frame
};

}  // namespace bs
