#include "menu/StorePanelController.h"

#include "ads/ADManager.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/SwipeController.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "services/SoundController.h"

namespace bs {
namespace {
constexpr float kSlideTime = 0.7f;
}  // namespace

void StorePanelController::Awake() {
    DefineOperation("OpenStarsStoreButton", [this](std::string_view) { OpenStarsStoreButton(); });
    DefineOperation("CloseStarsStoreButton", [this](std::string_view) { CloseStarsStoreButton(); });
    DefineOperation("DisableStarStore", [this](std::string_view) { DisableStarStore(); });
    DefineOperation("EnabledSwipe", [this](std::string_view) { EnabledSwipe(); });
}

bool StorePanelController::PanelLockAllows() const {
    return !PressedSwipeDisabler::isAnimated && runtime().input().touchCount() <= 1;
}

void StorePanelController::PlayClick() {
    if (SoundController::Instance)
        SoundController::Instance->PlayAudio(SoundController::Instance->buttonClickSound);
    else
        Log("StorePanelController: нет SoundController, щелчка не будет");
}

void StorePanelController::OpenStarsStoreButton() {
    // The advert point is named even when the lock then refuses the slide.
    ADManager::ShowAD(runtime(), ADManager::ADName::ShowStarPage);
    if (!PanelLockAllows()) return;
    PressedSwipeDisabler::isAnimated = true;
    PlayClick();
    if (islandsAnim) islandsAnim->SetTrigger("IsUp2");
    Invoke("EnabledSwipe", kSlideTime, [this] { EnabledSwipe(); });
}

void StorePanelController::CloseStarsStoreButton() {
    if (!PanelLockAllows()) return;
    ADManager::ShowAD(runtime(), ADManager::ADName::ShowBack);
    PressedSwipeDisabler::isAnimated = true;
    PlayClick();
    if (islandsAnim) islandsAnim->SetTrigger("IsDown2");
    Invoke("DisableStarStore", kSlideTime, [this] { DisableStarStore(); });
    if (swipeController) swipeController->SetEnabled(true);
    Invoke("EnabledSwipe", kSlideTime, [this] { EnabledSwipe(); });
}

void StorePanelController::DisableStarStore() {
    if (starStore) starStore->SetActive(false);
}

void StorePanelController::EnabledSwipe() { PressedSwipeDisabler::isAnimated = false; }

void StorePanelController::Fields(FieldVisitor& v) { v.Field("shop_instance", shop_instance); }

}  // namespace bs
