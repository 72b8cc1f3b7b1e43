#pragma once
// The vertical-swipe detector of a menu panel; switched off while the star store is
// open or a menu button is held (its enabled flag). What a swipe does depends on the
// name of the panel it sits on.
#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class MainMenuPanelController;
class StorePanelController;

class SwipeController : public Component {
public:
    enum class Swipe { None, OpenIslands, OpenToolStore, CloseIslands, CloseToolStore };

    Ref<MainMenuPanelController> mainMenuPanelController;
    Ref<StorePanelController> storePanelController;  // the one on "StorePanelController"

    void Start() override;
    void Fields(FieldVisitor& v) override;

    unsigned InterfaceEvents() const override { return kBeginDrag | kDrag | kEndDrag; }
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;

    // What the last drag end asked for.
    Swipe lastSwipe() const { return lastSwipe_; }

private:
    Swipe Decide(Vector2 d) const;
    bool ToolStoreOpens() const;
    void Perform(Swipe s);

    bool isHorizontalSwipe = false;
    Swipe lastSwipe_ = Swipe::None;
};

}  // namespace bs
