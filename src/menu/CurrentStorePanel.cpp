/*
 * Runs one store page: it reads which of the mode's tools are owned, sells them for stars and
 * stores the equipped one. CheckEquipment has to run before Buy or EquipTool, since it fills
 * billingList and KnownTool refuses every id while that list is empty. Buying changes the balance,
 * the stored flag and the two buttons; equipping changes only the stored tool number, then
 * refreshes the menu model and closes the store.
 */
#include "menu/CurrentStorePanel.h"

#include <string>

#include "menu/MainMenuController.h"
#include "menu/StorePanelController.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "services/QRT_iCloudSaved.h"
#include "services/SoundController.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

void SetShown(const std::vector<Ref<GameObject>>& objects, size_t i, bool shown) {
    if (i < objects.size() && objects[i]) objects[i]->SetActive(shown);
}

void PlayClick() {
    if (SoundController::Instance) SoundController::Instance->PlayAudio(SoundController::Instance->buttonClickSound);
}

}  // namespace

void CurrentStorePanel::Awake() {
    DefineOperation("Public_CheckEquipment", [this](std::string_view) { Public_CheckEquipment(); });
}

// Both controllers are found by object name. A missing one is logged once here, and later calls to
// it are skipped by the null checks.
void CurrentStorePanel::Start() {
    if (GameObject* o = runtime().Find("MainMenuController")) menuController = o->GetComponent<MainMenuController>();
    if (GameObject* o = runtime().Find("StorePanelController"))
        storePanelController = o->GetComponent<StorePanelController>();
    if (!menuController) Log("CurrentStorePanel: нет MainMenuController");
    if (!storePanelController) Log("CurrentStorePanel: нет StorePanelController");
}

void CurrentStorePanel::Public_CheckEquipment() { CheckEquipment(); }

void CurrentStorePanel::CheckEquipment() {
    Settings& s = runtime().settings();
    // The list is rebuilt from the settings on each call, one entry per buy button, so repeated
    // calls do not lengthen it.
    billingList.clear();
    Log("------- Activation Object name ---> " + gameObject().name);
    star = StarBank::Balance(runtime());
    for (size_t i = 0; i < buyToolButton.size(); ++i)
        billingList.push_back(s.GetInt(keys::Owned(nameOfLevelForWhichTheElement, static_cast<int>(i))) != 0 ? 1 : 0);
    // The first tool is everyone's.
    if (billingList.empty()) billingList.push_back(0);
    billingList[0] = 1;
    // Stored as well as set in the list, so other readers of this key also see the first tool as
    // owned.
    s.SetInt(keys::Owned(nameOfLevelForWhichTheElement, 0), 1);
    for (size_t i = 0; i < selectToolButton.size(); ++i) {
        bool owned = i < billingList.size() && billingList[i] == 1;
        SetShown(buyToolButton, i, !owned);
        SetShown(selectToolButton, i, owned);
    }
}

// Both lists are checked because their lengths are set separately: with 5 prices and 4 buttons, id
// 4 has a price but no ownership entry and is refused. Callers index both lists by id right after
// this. The text in what only goes to the log.
bool CurrentStorePanel::KnownTool(int id, const char* what) const {
    if (id >= 0 && id < static_cast<int>(toolCcost.size()) && id < static_cast<int>(billingList.size())) return true;
    Log(std::string("CurrentStorePanel: ") + what + " — нет инструмента " + std::to_string(id) + " на странице " +
        nameOfLevelForWhichTheElement);
    return false;
}

void CurrentStorePanel::Buy(int id) {
    star = StarBank::Balance(runtime());
    // Played before the checks, so a refused tap clicks too.
    PlayClick();
    if (!KnownTool(id, "покупка")) return;
    // A balance equal to the price passes. BuySkill still charges through Spend, which has the
    // last word.
    if (star < toolCcost[id]) {
        NoMoney();
        return;
    }
    Log("skill_cost = " + std::to_string(toolCcost[id]));
    Log("We buy skill");
    BuySkill(id);
}

void CurrentStorePanel::BuySkill(int id) {
    // Checked again because BuySkill is public and can be called without Buy.
    if (!KnownTool(id, "покупка")) return;
    Log("Id = " + std::to_string(id) + ", billingList = " + std::to_string(billingList.size()));
    // Checked and charged on the stored balance itself, never on an earlier reading.
    if (!StarBank::Spend(runtime(), toolCcost[id])) {
        NoMoney();
        return;
    }
    star = StarBank::Balance(runtime());
    // Reached only after the stars are taken, so a failed charge leaves the list, the stored flag
    // and the buttons as they were.
    billingList[id] = 1;
    runtime().settings().SetInt(keys::Owned(nameOfLevelForWhichTheElement, id), 1);
    // This call is given no tool id, so the new flag has to be in the settings before it.
    QRT_iCloudSaved::MirrorOwnership(runtime());
    SetShown(buyToolButton, id, false);
    SetShown(selectToolButton, id, true);
    if (menuController) menuController->UpdateStarValues();
}

void CurrentStorePanel::EquipTool(int id) {
    PlayClick();
    if (!KnownTool(id, "выбор")) return;
    // A tool that is not owned is left alone without a message; only the click is heard.
    if (billingList[id] == 0) return;
    Settings& s = runtime().settings();
    const std::string key = keys::Tool(nameOfLevelForWhichTheElement);
    // Stored before the menu refresh, because UpdateToolInMenu reads the tool number back from the
    // settings.
    s.SetInt(key, id);
    Log(key + " = " + std::to_string(s.GetInt(key)));
    if (menuController) menuController->UpdateToolInMenu();
    if (storePanelController) storePanelController->CloseTheNecessaryStoreButton();
}

void CurrentStorePanel::NoMoney() { StorePanelController::RefusePurchase(runtime()); }

void CurrentStorePanel::Fields(FieldVisitor& v) {
    v.Field("nameOfLevelForWhichTheElement", nameOfLevelForWhichTheElement);
    v.Field("star", star);
}

}  // namespace bs
