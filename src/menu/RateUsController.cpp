/*
 * Switches the exit menu between two lists of objects and stores marks in the settings.
 * ShowContent does the switching: ChangeUIinExitMenu lets the stored launch count and mark decide,
 * while ShowExitContent forces the ordinary side. RateUsIsShow ends the prompt for later openings
 * but leaves the screen as it is.
 */
#include "menu/RateUsController.h"

#include <string>

#include "menu/ButtonsObjects.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

void Show(const Ref<GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

void RateUsController::Awake() {
    DefineOperation("ChangeUIinExitMenu", [this](std::string_view) { ChangeUIinExitMenu(); });
    DefineOperation("RateUsIsShow", [this](std::string_view) { RateUsIsShow(); });
    DefineOperation("ShowExitContent", [this](std::string_view) { ShowExitContent(); });
    DefineIntOperation("RemoveGameInList", [this](int v) { RemoveGameInList(v); });
}

// The launch counter stops at 3, so "exactly 3" means every launch from the third on.
bool RateUsController::PromptIsDue() const {
    const Settings& s = runtime().settings();
    // Unset keys read as 0, so without a stored launch count the prompt is not due.
    return s.GetInt(keys::kLaunch, 0) == 3 && s.GetInt(keys::kRateUs, 0) == 0;
}

void RateUsController::ChangeUIinExitMenu() { ShowContent(PromptIsDue()); }

void RateUsController::ShowExitContent() { ShowContent(false); }

void RateUsController::ShowContent(bool due) {
    // A prompt with missing parts cannot stand in for the exit menu: the ordinary content stays.
    if (due && rateUsObjects.size() < exitObjects.size()) {
        Log("RateUsController: rateUsObjects короче exitObjects (" + std::to_string(rateUsObjects.size()) + " < " +
            std::to_string(exitObjects.size()) + "), показываю обычное меню выхода");
        due = false;
    }
    // exitObjects sets the length; surplus rate-us entries are left untouched. With 3 exit objects
    // and 2 rate-us ones the prompt has already been refused above, and the index check keeps the
    // third step inside the shorter list.
    for (size_t i = 0; i < exitObjects.size(); ++i) {
        Show(exitObjects[i], !due);
        if (i < rateUsObjects.size()) Show(rateUsObjects[i], due);
    }
}

void RateUsController::RateUsIsShow() { runtime().settings().SetInt(keys::kRateUs, 1); }

void RateUsController::RemoveGameInList(int currentId) {
    if (currentId < 0 || static_cast<size_t>(currentId) >= gamesList.size()) {
        Log("RateUsController: в списке игр нет записи " + std::to_string(currentId) + " (всего " +
            std::to_string(gamesList.size()) + ")");
        return;
    }
    // Stored before the entry is looked at, so the press is kept even when the list object has
    // gone.
    runtime().settings().SetInt(keys::GameEntry(currentId), 1);
    if (gamesList[currentId])
        gamesList[currentId]->IsPressed = true;
    else
        Log("RateUsController: запись " + std::to_string(currentId) + " списка игр удалена");
}

}  // namespace bs
