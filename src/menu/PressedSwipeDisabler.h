#pragma once
// Switches the swipe detectors off while a menu button is held, and holds the menu's
// panel lock.
#include <vector>

#include "platform/scene.h"

namespace bs {

class SwipeController;

class PressedSwipeDisabler : public Component {
public:
    // The panel lock: true while a panel slide runs; every open and close is refused then.
    static inline ClassWide<bool> isAnimated{false};

    std::vector<Ref<SwipeController>> swipeControllers;

    // The guard of every panel open and close: no slide running and at most one finger.
    static bool PanelLockAllows(Runtime& rt);
    // Called when a panel controller goes away: a slide it started holds the lock no longer.
    static void ReleaseLockOf(const Component& slider);

    void Start() override;
    void Fields(FieldVisitor& v) override;

    // Called with true when a menu button is pressed, false when it is released.
    void ButtonPressed(bool isPressed);

private:
    bool flag = false;  // a button is held
};

}  // namespace bs
