/*
 * Keeps a list of owned islands that mirrors stored flags, and sells the island of the selected
 * mode. A purchase runs from Buy, which checks the price, to BuySkill, which charges, stores
 * ownership and starts the unlock animation; a coroutine then brings the play button back.
 * Refreshes go the other way, from the stored flags through the list to the buttons, and end by
 * letting the main menu redraw its page. The star field is only a copy of the balance, re-read
 * around each use.
 */
#include "menu/BuyIslandsController.h"

#include <string>

#include "menu/MainMenuController.h"
#include "menu/StorePanelController.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameModesController.h"
#include "services/QRT_iCloudSaved.h"
#include "services/SoundController.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

// The button lists may differ in length or have empty entries; such an index is skipped.
void SetShown(const std::vector<Ref<GameObject>>& objects, size_t i, bool shown) {
    if (i < objects.size() && objects[i]) objects[i]->SetActive(shown);
}

// The play button waits out the unlock animation: over once its clip has played through,
// or when the animation is hidden or gone.
Routine ShowPlayAfterUnlock(Ref<BuyIslandsController> seller, Ref<GameObject> unlock) {
    // With no unlock object, or no Animator on it, the condition holds at its first test and the
    // button comes back without a wait.
    Ref<Animator> anim = unlock ? unlock->GetComponent<Animator>() : nullptr;
    // Named, not a temporary: GCC 12 frees a co_awaited temporary holding a std::function twice.
    WaitUntil ended{[unlock, anim] {
        return !unlock || !unlock->activeInHierarchy() || !anim || anim->normalizedTime() >= 1;
    }};
    co_await ended;
    // The wait spans many frames, so the seller may be gone by the time it ends.
    if (seller) seller->ShowPlayButton();
}

}  // namespace

void BuyIslandsController::Awake() {
    if (!Instance) Instance = this;
    DefineOperation("Buy", [this](std::string_view) { Buy(); });
    DefineOperation("Update_VisibleIsland", [this](std::string_view) { Update_VisibleIsland(); });
}

void BuyIslandsController::Start() { RebuildOwnership(); }

void BuyIslandsController::Update_VisibleIsland() {
    // RebuildOwnership appends, so without this clear the old flags would stay at the front, where
    // CheckEquipment looks them up.
    billingList.clear();
    RebuildOwnership();
}

void BuyIslandsController::RebuildOwnership() {
    Settings& s = runtime().settings();
    star = StarBank::Balance(runtime());
    for (size_t i = 0; i < buyToolButton.size(); ++i)
        billingList.push_back(s.GetInt(keys::Owned(nameOfLevelForWhichTheElement, static_cast<int>(i))) != 0 ? 1 : 0);
    CheckEquipment();
}

void BuyIslandsController::CheckEquipment() {
    // An index past the end of billingList counts as not owned. The unlock animations are hidden
    // here too, which also ends a ShowPlayAfterUnlock still waiting on one.
    for (size_t i = 0; i < selectToolButton.size(); ++i) {
        bool owned = i < billingList.size() && billingList[i] == 1;
        SetShown(buyToolButton, i, !owned);
        SetShown(selectToolButton, i, owned);
        SetShown(lockAnimObject, i, false);
    }
    if (menuController) menuController->ChangeMenuUI();
}

void BuyIslandsController::Buy() {
    star = StarBank::Balance(runtime());
    int id = GameModesController::SelectedMode(runtime());
    if (SoundController::Instance) SoundController::Instance->PlayAudio(SoundController::Instance->buttonClickSound);
    // The selected page may have no price entry. This must come before toolCcost is indexed.
    if (id < 0 || id >= static_cast<int>(toolCcost.size())) {
        Log("BuyIslandsController: у острова " + std::to_string(id) + " нет цены, покупки нет");
        return;
    }
    // A balance equal to the price is enough: 50 stars buy an island costing 50, and 49 lead to
    // NoMoney. This is only a first look; Spend in BuySkill decides.
    if (star < toolCcost[id])
        NoMoney();
    else
        BuySkill(id);
}

void BuyIslandsController::BuySkill(int id) {
    if (id < 0 || id >= static_cast<int>(toolCcost.size())) {
        Log("BuyIslandsController: нет острова " + std::to_string(id));
        return;
    }
    // Checked and charged on the stored balance itself, never on an earlier reading.
    if (!StarBank::Spend(runtime(), toolCcost[id])) {
        NoMoney();
        return;
    }
    star = StarBank::Balance(runtime());
    Settings& s = runtime().settings();
    // The list is as long as buyToolButton and may be shorter than the price list. With 3 entries
    // and id 5 it grows to 6, the new entries 3 and 4 reading as not owned.
    if (static_cast<size_t>(id) >= billingList.size()) billingList.resize(id + 1, 0);
    billingList[id] = 1;
    // Two flags are stored for one sale: RebuildOwnership reads the first,
    // MainMenuController::ChangeMenuUI the second. Both must be set before the menu is redrawn
    // below, or the page would still offer the island for sale.
    s.SetInt(keys::Owned(nameOfLevelForWhichTheElement, id), 1);
    s.SetInt(keys::IslandBought(id), 1);
    QRT_iCloudSaved::MirrorOwnership(runtime());
    SetShown(buyToolButton, id, false);
    SetShown(selectToolButton, id, true);
    SetShown(lockAnimObject, id, true);
    if (menuController) {
        menuController->UpdateStarValues();
        menuController->ChangeMenuUI();
    }
    if (SoundController::Instance) SoundController::Instance->PlayAudio(SoundController::Instance->unlockIslandSound);
    // Must follow ChangeMenuUI, which can show the play button again.
    if (playButtonObject) playButtonObject->SetActive(false);
    Ref<GameObject> unlock = static_cast<size_t>(id) < lockAnimObject.size() ? lockAnimObject[id] : nullptr;
    StartCoroutine(ShowPlayAfterUnlock(this, unlock));
}

void BuyIslandsController::ShowPlayButton() {
    // The page decides: the player may have scrolled to a locked island or the coming-soon page meanwhile.
    if (menuController)
        menuController->ChangeMenuUI();
    else if (playButtonObject)
        playButtonObject->SetActive(true);
}

void BuyIslandsController::NoMoney() { StorePanelController::RefusePurchase(runtime()); }

void BuyIslandsController::AddStarsButton(int startValue, StarFlow flow) {
    // The stored balance changes first, because UpdateStarValues reads its number from the
    // settings and not from this object.
    star = StarBank::Add(runtime(), startValue, flow);
    if (menuController) menuController->UpdateStarValues();
}

void BuyIslandsController::Fields(FieldVisitor& v) {
    v.Field("nameOfLevelForWhichTheElement", nameOfLevelForWhichTheElement);
    v.Field("star", star);
}

}  // namespace bs
