#include "menu/SwipeController.h"

#include "menu/StorePanelController.h"
#include "platform/runtime.h"

namespace bs {

void SwipeController::Start() {
    if (GameObject* o = runtime().Find("StorePanelController"))
        storePanelController = o->GetComponent<StorePanelController>();
}

void SwipeController::Fields(FieldVisitor& v) { v.Field("isHorizontalSwipe", isHorizontalSwipe); }

}  // namespace bs
