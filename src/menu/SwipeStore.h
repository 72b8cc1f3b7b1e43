#pragma once
// Closes the star store with a downward swipe on its panel.
#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class StorePanelController;

class SwipeStore : public Component {
public:
    Ref<StorePanelController> storePanelController;

    unsigned InterfaceEvents() const override { return kBeginDrag | kDrag | kEndDrag; }
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    void Fields(FieldVisitor& v) override;

private:
    bool isHorizontalSwipe = false;  // marked but not consulted
};

}  // namespace bs
