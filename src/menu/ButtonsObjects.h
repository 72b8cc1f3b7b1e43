#pragma once
// One entry of the exit menu's games list: the entry's object and whether it was pressed.
#include "platform/scene.h"

namespace bs {

class ButtonsObjects : public Component {
public:
    bool IsActive = false;
    Ref<GameObject> Obj;
    bool IsPressed = false;

    void Fields(FieldVisitor& v) override;
};

}  // namespace bs
