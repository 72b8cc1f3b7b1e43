/*
 * Slides the menu's panels in and out in answer to operations registered by name. An open passes
 * the panel lock, takes it, records the panel's index, activates the panel and triggers the
 * animator; a timed call frees the lock once the slide time is over. A close follows the same
 * path, but hides the recorded panel only after the slide. The lock is class-wide state in
 * PressedSwipeDisabler, so it outlives this object unless it is released.
 */
#include "menu/MainMenuPanelController.h"

#include "ads/ADManager.h"
#include "menu/BuyIslandsController.h"
#include "menu/MainMenuController.h"
#include "menu/PressedSwipeDisabler.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "services/SoundController.h"

namespace bs {
namespace {
// Nothing here reads the animation's real length, so this value has to follow any change to the
// slide clips.
constexpr float kSlideTime = 0.7f;
constexpr float kIslandsRefreshDelay = 0.3f;

void PlayClick() {
    if (SoundController::Instance) SoundController::Instance->PlayAudio(SoundController::Instance->buttonClickSound);
}

Routine RefreshIslandsLater(Ref<GameObject> seller) {
    co_await WaitForSeconds{kIslandsRefreshDelay};
    // The object can be destroyed during the wait, so the reference is tested after it, not
    // before.
    if (!seller) co_return;
    if (auto* b = seller->GetComponent<bs::BuyIslandsController>())
        b->Update_VisibleIsland();
    else
        Log("MainMenuPanelController: на объекте нет BuyIslandsController");
}

}  // namespace

void MainMenuPanelController::Awake() {
    DefineOperation("OnClickStartGame", [this](std::string_view) { OnClickStartGame(); });
    DefineIntOperation("OpenTheNecessaryStore", [this](int v) { OpenTheNecessaryStore(v); });
    DefineOperation("CloseTheNecessaryStoreButton", [this](std::string_view) { CloseTheNecessaryStoreButton(); });
    DefineOperation("EnabledSwipe", [this](std::string_view) { EnabledSwipe(); });
    DefineOperation("CloseTheNecessaryStore", [this](std::string_view) { CloseTheNecessaryStore(); });
}

void MainMenuPanelController::OnDestroy() { PressedSwipeDisabler::ReleaseLockOf(*this); }

void MainMenuPanelController::OnClickStartGame() {
    // The advert point is named even when the lock then refuses the panel.
    ADManager::ShowAD(runtime(), ADManager::ADName::ShowStart);
    OpenTheNecessaryStore(0);
}

void MainMenuPanelController::OpenTheNecessaryStore(int currentIndex) {
    if (!PressedSwipeDisabler::PanelLockAllows(runtime())) return;
    // Checked before the lock is taken: a return after that point would leave it set with no timed
    // call to free it.
    if (currentIndex < 0 || currentIndex >= static_cast<int>(currentPanels.size())) {
        Log("MainMenuPanelController: нет панели " + std::to_string(currentIndex));
        return;
    }
    if (currentIndex == 1) ADManager::ShowAD(runtime(), ADManager::ADName::ShowSetting);
    PressedSwipeDisabler::isAnimated = true;
    PlayClick();
    if (mainMenuController) mainMenuController->UpdateToolInMenu();
    indexPane = currentIndex;
    if (currentPanels[currentIndex]) currentPanels[currentIndex]->SetActive(true);
    if (islandsAnim) islandsAnim->SetTrigger("IsUp");
    // The name matters: ReleaseLockOf looks for a pending "EnabledSwipe" to tell whether this
    // controller's slide holds the lock.
    Invoke("EnabledSwipe", kSlideTime, [this] { EnabledSwipe(); });
    // Island flags may have been written while the panel was closed.
    if (currentIndex == 0) StartCoroutine(RefreshIslandsLater(BuyIslandsController));
}

void MainMenuPanelController::CloseTheNecessaryStoreButton() {
    if (!PressedSwipeDisabler::PanelLockAllows(runtime())) return;
    ADManager::ShowAD(runtime(), ADManager::ADName::ShowBack);
    PressedSwipeDisabler::isAnimated = true;
    if (islandsAnim) islandsAnim->SetTrigger("IsDown");
    PlayClick();
    // The panel stays active while it slides away.
    Invoke("CloseTheNecessaryStore", kSlideTime, [this] { CloseTheNecessaryStore(); });
    Invoke("EnabledSwipe", kSlideTime, [this] { EnabledSwipe(); });
}

void MainMenuPanelController::EnabledSwipe() { PressedSwipeDisabler::isAnimated = false; }

// indexPane is kept after the hide, so openedPanel() still names the last panel when none is open.
void MainMenuPanelController::CloseTheNecessaryStore() {
    if (indexPane >= 0 && indexPane < static_cast<int>(currentPanels.size()) && currentPanels[indexPane])
        currentPanels[indexPane]->SetActive(false);
}

void MainMenuPanelController::Fields(FieldVisitor& v) { v.Field("indexPane", indexPane); }

}  // namespace bs
