#pragma once
// The vertical-swipe detector of a menu panel; switched off while the star store is
// open or a menu button is held (its enabled flag).
#include "platform/scene.h"

namespace bs {

class StorePanelController;

class SwipeController : public Component {
public:
    Ref<StorePanelController> storePanelController;  // the one on "StorePanelController"

    void Start() override;
    void Fields(FieldVisitor& v) override;

private:
    bool isHorizontalSwipe = false;
};

}  // namespace bs
