/*
 * Turns the end of a drag on a menu panel into at most one request to the islands panel or the
 * tool store. OnDrag marks a sideways move, Decide reads that mark, the closing event's delta and
 * the panel's name, and Perform forwards the result. One mostly horizontal step rules out the
 * whole drag. lastSwipe_ keeps the decision even if no controller was there to act on it.
 */
#include "menu/SwipeController.h"

#include <cmath>

#include "menu/MainMenuPanelController.h"
#include "menu/StorePanelController.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameModesController.h"
#include "services/StoredKeys.h"

namespace bs {

void SwipeController::Start() {
    // A found object replaces whatever the field held; otherwise the field is left alone.
    if (GameObject* o = runtime().Find("StorePanelController"))
        storePanelController = o->GetComponent<StorePanelController>();
}

void SwipeController::OnDrag(const PointerEvent& e) {
    if (std::abs(e.delta.x) > std::abs(e.delta.y) && e.delta.x != 0) isHorizontalSwipe = true;
}

void SwipeController::OnEndDrag(const PointerEvent& e) {
    // Decide reads isHorizontalSwipe, so the mark is cleared only afterwards, ready for the next
    // drag.
    lastSwipe_ = Decide(e.delta);
    isHorizontalSwipe = false;
    Perform(lastSwipe_);
}

// Modes 0 to 2 are always open; 3 to 6 once their island is bought; the coming-soon page never.
bool SwipeController::ToolStoreOpens() const {
    int m = GameModesController::SelectedMode(runtime());
    if (m >= 0 && m <= 2) return true;
    if (m >= 3 && m <= 6) return runtime().settings().GetInt(keys::IslandBought(m)) == 1;
    return false;
}

SwipeController::Swipe SwipeController::Decide(Vector2 d) const {
    // A tie is no swipe: (5, 5) and (0, 0) give None, and so does (2, -9) once the drag was marked
    // sideways.
    if (!(std::abs(d.x) < std::abs(d.y)) || isHorizontalSwipe) return Swipe::None;
    const std::string& panel = gameObject().name;
    if (d.y > 0) {
        if (panel == "StartPanel") return Swipe::OpenIslands;
        if (panel == "IslandsPanel" && ToolStoreOpens()) return Swipe::OpenToolStore;
        return Swipe::None;
    }
    if (panel == "IslandsPanel") return Swipe::CloseIslands;
    if (panel == "StartPanel") return Swipe::None;
    // Any other panel name counts as a store page, so a new panel with this component closes the
    // tool store on a downward swipe unless it gets its own case.
    return Swipe::CloseToolStore;
}

void SwipeController::Perform(Swipe s) {
    switch (s) {
        case Swipe::OpenIslands:
        case Swipe::CloseIslands:
            if (!mainMenuPanelController) {
                Log("нет MainMenuPanelController");
                return;
            }
            if (s == Swipe::OpenIslands)
                mainMenuPanelController->OpenTheNecessaryStore(0);
            else
                mainMenuPanelController->CloseTheNecessaryStoreButton();
            break;
        case Swipe::OpenToolStore:
        case Swipe::CloseToolStore:
            if (!storePanelController) {
                Log("нет StorePanelController");
                return;
            }
            if (s == Swipe::OpenToolStore)
                storePanelController->OpenTheNecessaryStore();
            else
                storePanelController->CloseTheNecessaryStoreButton();
            break;
        case Swipe::None: break;
    }
}

void SwipeController::Fields(FieldVisitor& v) { v.Field("isHorizontalSwipe", isHorizontalSwipe); }

}  // namespace bs
