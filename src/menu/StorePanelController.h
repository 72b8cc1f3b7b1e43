#pragma once
// Opens and closes the stores over the menu and the game-over screen. Every open and
// close passes the panel lock of PressedSwipeDisabler.
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"

namespace bs {

class SwipeController;

class StorePanelController : public Component {
public:
    std::vector<Ref<GameObject>> storeTransform;  // per mode: parent of its store page
    Ref<Animator> islandsAnim;  // "IsUp"/"IsDown" tool store, "IsUp2"/"IsDown2" star store
    Ref<GameObject> starStore;
    Ref<SwipeController> swipeController;  // off while the star store is open

    void Awake() override;
    void Fields(FieldVisitor& v) override;

    // Slides the star store up; the caller shows starStore itself.
    void OpenStarsStoreButton();
    void CloseStarsStoreButton();
    void DisableStarStore();
    // Clears the panel lock.
    void EnabledSwipe();

private:
    // Refused while a slide runs or more than one finger touches the screen.
    bool PanelLockAllows() const;
    void PlayClick();

    std::string shop_instance;  // store page template loaded last
    Ref<GameObject> currentStore;
};

}  // namespace bs
