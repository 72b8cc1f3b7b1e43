#pragma once
// Opens and closes the stores over the menu and the game-over screen. Every open and
// close passes the panel lock of PressedSwipeDisabler.
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"

namespace bs {

class ScrollRect;
class SwipeController;

class StorePanelController : public Component {
public:
    std::vector<Ref<GameObject>> storeTransform;  // per mode: parent of its store page
    Ref<Animator> islandsAnim;  // "IsUp"/"IsDown" tool store, "IsUp2"/"IsDown2" star store
    Ref<ScrollRect> islandsScroll;  // the islands pager's view, off while a tool store is open
    Ref<GameObject> starStore;
    Ref<SwipeController> swipeController;  // off while the star store is open

    void Awake() override;
    void OnDestroy() override;
    void Fields(FieldVisitor& v) override;

    // The store page template path of a mode.
    static std::string ShopPath(int mode);
    // A refused menu purchase: the too-few-stars animation, the star store, the error sound.
    static void RefusePurchase(Runtime& rt);

    // Opens the star store for every caller: the slide, then the panel shown and the panel
    // swipes off until it closes. A slide refused by the panel lock shows nothing, and a
    // store already up is left alone; false in both cases.
    bool OpenStarStore();

    // Creates the selected mode's store page and slides it up.
    void OpenTheNecessaryStore();
    void CloseTheNecessaryStoreButton();
    // Destroys the store page.
    void CloseTheNecessaryStore();
    // Slides the star store up; the caller shows starStore itself (see OpenStarStore).
    void OpenStarsStoreButton();
    void CloseStarsStoreButton();
    void DisableStarStore();
    // Clears the panel lock.
    void EnabledSwipe();

    GameObject* openStore() const { return currentStore.get(); }
    bool starStoreUp() const { return starStoreUp_ && starStore && starStore->activeSelf(); }

private:
    void PlayClick();
    // OpenStarsStoreButton; true when the lock let the slide start.
    bool SlideStarStoreUp();

    std::string shop_instance;  // store page template loaded last
    Ref<GameObject> currentStore;
    bool starStoreUp_ = false;  // the last accepted star-store slide went up
};

}  // namespace bs
