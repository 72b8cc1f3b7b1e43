/*
 * Ends a drag on the star store's panel by asking StorePanelController to close the store if the
 * last delta points mostly down; an upward one is only logged.
 */
#include "menu/SwipeStore.h"

#include <cmath>

#include "menu/StorePanelController.h"
#include "platform/log.h"

namespace bs {

void SwipeStore::OnDrag(const PointerEvent& e) {
    if (std::abs(e.delta.x) > std::abs(e.delta.y) && e.delta.x != 0) isHorizontalSwipe = true;
}

void SwipeStore::OnEndDrag(const PointerEvent& e) {
    Vector2 d = e.delta;
    // Strict, so y is never zero inside and the else branch means down: (2, -9) closes, (5, 5)
    // does nothing.
    if (std::abs(d.x) < std::abs(d.y)) {
        if (d.y > 0) {
            Log("Up");
        } else {
            Log("Down");
            if (storePanelController)
                storePanelController->CloseStarsStoreButton();
            else
                Log("SwipeStore: нет StorePanelController");
        }
    }
    isHorizontalSwipe = false;
}

void SwipeStore::Fields(FieldVisitor& v) { v.Field("isHorizontalSwipe", isHorizontalSwipe); }

}  // namespace bs
