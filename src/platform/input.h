#pragma once
// Input state sampled at the start of each frame: the primary pointer (screen pixels,
// origin bottom left), the touch count, the back key and focus changes.
#include <optional>
#include <vector>

#include "platform/math.h"

namespace bs {

// What a backend or the driver reports for the coming frame.
struct InputSample {
    bool pointerHeld = false;
    Vector2 pointerPosition;
    int touchCount = 0;  // -1: as many as the pointer implies
    bool backKey = false;
    std::vector<bool> focusChanges;
};

class Input {
public:
    bool GetMouseButton() const { return held_; }
    bool GetMouseButtonDown() const { return down_; }
    bool GetMouseButtonUp() const { return up_; }
    Vector2 mousePosition() const { return position_; }
    int touchCount() const { return touchCount_; }
    bool GetBackKeyDown() const { return back_; }

    // Called by the runtime at the start of a frame.
    void Apply(const InputSample& s) {
        down_ = s.pointerHeld && !held_;
        up_ = !s.pointerHeld && held_;
        held_ = s.pointerHeld;
        position_ = s.pointerPosition;
        touchCount_ = s.touchCount >= 0 ? s.touchCount : (s.pointerHeld ? 1 : 0);
        back_ = s.backKey;
    }

private:
    bool held_ = false, down_ = false, up_ = false, back_ = false;
    Vector2 position_;
    int touchCount_ = 0;
};

}  // namespace bs
