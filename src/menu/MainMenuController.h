#pragma once
// The menu's display hub: the balance, the selected mode's scores and tool model, and
// which parts of a mode page show. Holds no progress; every refresh re-reads the store.
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class MainMenuPanelController;
class SwipeController;

class MainMenuController : public Component {
public:
    static inline InstanceSlot<MainMenuController> Instance{"MainMenuController"};

    Ref<Text> allStarsText;
    Ref<Text> bestScoreText_Axe, lastScoreText_Axe;
    Ref<Text> bestScoreText_Hammer, lastScoreText_Hammer;
    Ref<Text> bestScoreText_Picker, lastScoreText_Picker;
    Ref<Text> bestScoreText_Saw, lastScoreText_Saw;
    Ref<Text> bestScoreText_Dishes, lastScoreText_Dishes;
    Ref<Text> bestScoreText_Cockroach, lastScoreText_Cockroach;
    Ref<Text> bestScoreText_Gun, lastScoreText_Gun;
    Ref<Image> soundImage, musicImage;
    // The menu tool models; each has a mesh filter and a renderer.
    Ref<GameObject> axeTool, hammersTool, pickersTool, sawsTool, bitsTool;
    std::vector<Ref<GameObject>> sneakersTool;  // the pair of shoes
    Ref<GameObject> gunTool;
    Ref<MainMenuPanelController> mainMenuPanelController;
    Ref<SwipeController> swipeController;
    std::vector<Ref<GameObject>> islandsUI;  // entry 2 shows on every unlockable page
    std::vector<Ref<GameObject>> comingSoomUI;
    std::vector<Ref<GameObject>> buyButtons;
    Ref<Animator> topStarImageAnim;
    std::vector<Ref<Animator>> starButtonImageAnim;
    Ref<GameObject> free_coins_panel, free_coins_panel2;

    // The template path prefix of a mode's menu tool model; empty outside 0..6.
    static const char* ToolModelPrefix(int mode);

    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    void UpdateStarValues();
    void UpdateScoreValues();
    void UpdateToolInMenu();
    void ChangeMenuUI();
    void EnableSwipePanel(bool isEnable);
    void NoMoneyStarAnim();
    void Show_free_coins_panel();

private:
    void ApplySwitches();
    int tempCounter = 0;  // the best score being shown
};

}  // namespace bs
