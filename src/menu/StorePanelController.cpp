/*
 * Slides the tool store and the star store in and out by setting triggers on one shared animator.
 * Each accepted slide raises the static flag PressedSwipeDisabler::isAnimated and schedules
 * EnabledSwipe to lower it after kSlideTime. The tool store page is instantiated on opening and
 * destroyed when its closing delay ends, while the star store is a lasting object that is switched
 * on and off. The islands pager is off from the opening of a tool store until
 * CloseTheNecessaryStore runs.
 */
#include "menu/StorePanelController.h"

#include "ads/ADManager.h"
#include "menu/CurrentStorePanel.h"
#include "menu/MainMenuController.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/SwipeController.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/GameModesController.h"
#include "services/StoredKeys.h"
#include "services/SoundController.h"

namespace bs {
namespace {
// Seconds until the lock is released and a closing store is removed; both timers share it, so a
// changed slide length needs a change here.
constexpr float kSlideTime = 0.7f;
constexpr float kStoreRefreshDelay = 0.1f;

// The buttons show the template's state until the page has woken.
Routine CheckPageLater(Ref<GameObject> page) {
    co_await WaitForSeconds{kStoreRefreshDelay};
    // The page may have been destroyed during the wait.
    if (!page) co_return;
    if (auto* panel = page->GetComponent<CurrentStorePanel>())
        panel->Public_CheckEquipment();
    else
        Log("StorePanelController: у страницы магазина нет CurrentStorePanel");
}

}  // namespace

// Mode 3 gives "Shops/shop_3".
std::string StorePanelController::ShopPath(int mode) { return "Shops/shop_" + std::to_string(mode); }

// Static, so a caller needs no reference to the controller. The result of OpenStarStore is
// ignored: the error sound is asked for even when the store was already up or the slide was
// refused.
void StorePanelController::RefusePurchase(Runtime& rt) {
    if (MainMenuController::Instance) MainMenuController::Instance->NoMoneyStarAnim();
    if (auto* store = rt.FindObjectOfType<StorePanelController>())
        store->OpenStarStore();
    else
        Log("нет StorePanelController, магазин звёзд не открыт");
    if (SoundController::Instance) SoundController::Instance->PlayAudio(SoundController::Instance->errorSound);
}

// Shown without its slide the panel would sit wherever the last slide left it (below the
// screen after a close), with the panel swipes off and nothing on screen to close it.
bool StorePanelController::OpenStarStore() {
    // Tested before the slide, so a store already up names no advert point and sets no second
    // trigger.
    if (starStoreUp()) return false;
    // Must come before the two lines below: a refused slide would otherwise leave the panel shown
    // with the swipes off.
    if (!SlideStarStoreUp()) return false;
    if (starStore) starStore->SetActive(true);
    if (swipeController) swipeController->SetEnabled(false);
    return true;
}

void StorePanelController::Awake() {
    DefineOperation("OpenTheNecessaryStore", [this](std::string_view) { OpenTheNecessaryStore(); });
    DefineOperation("CloseTheNecessaryStoreButton", [this](std::string_view) { CloseTheNecessaryStoreButton(); });
    DefineOperation("CloseTheNecessaryStore", [this](std::string_view) { CloseTheNecessaryStore(); });
    DefineOperation("OpenStarsStoreButton", [this](std::string_view) { OpenStarsStoreButton(); });
    DefineOperation("CloseStarsStoreButton", [this](std::string_view) { CloseStarsStoreButton(); });
    DefineOperation("DisableStarStore", [this](std::string_view) { DisableStarStore(); });
    DefineOperation("EnabledSwipe", [this](std::string_view) { EnabledSwipe(); });
}


// The lock flag is static and outlives this component, so it is handed back here.
void StorePanelController::OnDestroy() { PressedSwipeDisabler::ReleaseLockOf(*this); }

void StorePanelController::PlayClick() {
    if (SoundController::Instance)
        SoundController::Instance->PlayAudio(SoundController::Instance->buttonClickSound);
    else
        Log("StorePanelController: нет SoundController, щелчка не будет");
}

void StorePanelController::OpenTheNecessaryStore() {
    // Asked before anything is changed, so a refused press leaves no advert call, click or timer
    // behind.
    if (!PressedSwipeDisabler::PanelLockAllows(runtime())) return;
    int m = GameModesController::SelectedMode(runtime());
    if (m == kComingSoonPage) return;
    // The slot is checked before the lock is taken, so this exit has nothing to undo. With five
    // entries in storeTransform, modes 0 to 4 pass if their slot is filled, and mode 5 is logged
    // and refused.
    if (!IsModeNumber(m) || m >= static_cast<int>(storeTransform.size()) || !storeTransform[m]) {
        Log("StorePanelController: нет места для магазина режима " + std::to_string(m));
        return;
    }
    if (currentStore) {
        // A page left from an open whose close never came would stay behind the new one.
        runtime().Destroy(currentStore.get());
        currentStore.reset();
    }
    ADManager::ShowAD(runtime(), ADManager::ADName::ShowEquipPage);
    PressedSwipeDisabler::isAnimated = true;
    if (islandsScroll) islandsScroll->SetEnabled(false);
    PlayClick();
    shop_instance = ShopPath(m);
    GameObject* copy = runtime().Instantiate(shop_instance, &storeTransform[m]->transform());
    // By now the lock is held and the pager is off, so a failed load must undo both: the pager at
    // once, the lock by the usual timer. No trigger has been set, so the islands stay where they
    // are.
    if (!copy) {
        Log("StorePanelController: нет шаблона " + shop_instance + ", магазин не открыт");
        if (islandsScroll) islandsScroll->SetEnabled(true);
        Invoke("EnabledSwipe", kSlideTime, [this] { EnabledSwipe(); });
        return;
    }
    currentStore = copy;
    if (auto* rect = copy->GetComponent<RectTransform>()) {
        rect->anchoredPosition = {0, -2850};
        rect->sizeDelta = {-7040, -340};
    }
    // Activated only after the rectangle is set, so the page never shows at the template's own
    // place.
    copy->SetActive(true);
    if (islandsAnim) islandsAnim->SetTrigger("IsUp");
    Invoke("EnabledSwipe", kSlideTime, [this] { EnabledSwipe(); });
    Log(" ------ Name Obj ----> " + copy->name);
    StartCoroutine(CheckPageLater(currentStore));
}

// Only starts the slide down. The page stays alive until the timer runs CloseTheNecessaryStore, so
// that it can still be seen leaving.
void StorePanelController::CloseTheNecessaryStoreButton() {
    if (!PressedSwipeDisabler::PanelLockAllows(runtime())) return;
    ADManager::ShowAD(runtime(), ADManager::ADName::ShowBack);
    PressedSwipeDisabler::isAnimated = true;
    PlayClick();
    if (islandsAnim) islandsAnim->SetTrigger("IsDown");
    Invoke("CloseTheNecessaryStore", kSlideTime, [this] { CloseTheNecessaryStore(); });
    Invoke("EnabledSwipe", kSlideTime, [this] { EnabledSwipe(); });
}

// Also registered as an operation, so it can run with no page open; then it just turns the pager
// back on.
void StorePanelController::CloseTheNecessaryStore() {
    if (currentStore) runtime().Destroy(currentStore.get());
    currentStore.reset();
    if (islandsScroll) islandsScroll->SetEnabled(true);
}

void StorePanelController::OpenStarsStoreButton() { SlideStarStoreUp(); }

bool StorePanelController::SlideStarStoreUp() {
    // The advert point is named even when the lock then refuses the slide.
    ADManager::ShowAD(runtime(), ADManager::ADName::ShowStarPage);
    if (!PressedSwipeDisabler::PanelLockAllows(runtime())) return false;
    PressedSwipeDisabler::isAnimated = true;
    // Records the direction only. starStoreUp() also needs starStore to be active, so a slide
    // without the panel does not count as up.
    starStoreUp_ = true;
    PlayClick();
    if (islandsAnim) islandsAnim->SetTrigger("IsUp2");
    Invoke("EnabledSwipe", kSlideTime, [this] { EnabledSwipe(); });
    return true;
}

void StorePanelController::CloseStarsStoreButton() {
    if (!PressedSwipeDisabler::PanelLockAllows(runtime())) return;
    ADManager::ShowAD(runtime(), ADManager::ADName::ShowBack);
    PressedSwipeDisabler::isAnimated = true;
    // Cleared at the start of the slide, so starStoreUp() is already false while the panel is
    // still active and moving down.
    starStoreUp_ = false;
    PlayClick();
    if (islandsAnim) islandsAnim->SetTrigger("IsDown2");
    Invoke("DisableStarStore", kSlideTime, [this] { DisableStarStore(); });
    // The detector comes back at once, not after the slide; until the timer ends, a swipe for the
    // tool store still has to pass the panel lock.
    if (swipeController) swipeController->SetEnabled(true);
    Invoke("EnabledSwipe", kSlideTime, [this] { EnabledSwipe(); });
}

void StorePanelController::DisableStarStore() {
    if (starStore) starStore->SetActive(false);
}

void StorePanelController::EnabledSwipe() { PressedSwipeDisabler::isAnimated = false; }

void StorePanelController::Fields(FieldVisitor& v) { v.Field("shop_instance", shop_instance); }

}  // namespace bs
