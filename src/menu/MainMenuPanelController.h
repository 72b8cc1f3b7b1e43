#pragma once
// Opens and closes the menu's sliding panels (0 the islands, 1 the settings) under the
// panel lock.
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"

namespace bs {

class MainMenuController;

class MainMenuPanelController : public Component {
public:
    // The object carrying the island seller (named as the scene names it).
    Ref<GameObject> BuyIslandsController;
    std::vector<Ref<GameObject>> currentPanels;
    Ref<Animator> islandsAnim;  // "IsUp" opens, "IsDown" closes
    Ref<MainMenuController> mainMenuController;

    void Awake() override;
    void OnDestroy() override;
    void Fields(FieldVisitor& v) override;

    void OnClickStartGame();
    void OpenTheNecessaryStore(int currentIndex);
    void CloseTheNecessaryStoreButton();
    void EnabledSwipe();
    void CloseTheNecessaryStore();

    int openedPanel() const { return indexPane; }

private:
    int indexPane = 0;  // the panel opened last
};

}  // namespace bs
