#include "menu/PressedSwipeDisabler.h"

#include "menu/SwipeController.h"
#include "platform/runtime.h"

namespace bs {

bool PressedSwipeDisabler::PanelLockAllows(Runtime& rt) { return !isAnimated && rt.input().touchCount() <= 1; }

// The slide's own step would have cleared the lock, but removal cancels it: a scene change
// in mid-slide would hand the lock to the next scene, whose panels would all be refused.
void PressedSwipeDisabler::ReleaseLockOf(const Component& slider) {
    if (slider.IsInvoking("EnabledSwipe")) isAnimated = false;
}

// A lock left over from the previous scene's slide would refuse every panel here.
void PressedSwipeDisabler::Start() {
    isAnimated = false;
    flag = false;
}

void PressedSwipeDisabler::ButtonPressed(bool isPressed) {
    if (isPressed) {
        if (flag) return;
        flag = true;
        for (auto& s : swipeControllers)
            if (s) s->SetEnabled(false);
        return;
    }
    flag = false;
    for (auto& s : swipeControllers)
        if (s) s->SetEnabled(true);
}

void PressedSwipeDisabler::Fields(FieldVisitor& v) {
    v.Field("flag", flag);
    v.Field("isAnimated", isAnimated.get());
}

}  // namespace bs
