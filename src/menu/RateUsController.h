#pragma once
// The main menu's exit menu: from the third launch on it offers the rate-us prompt in
// place of its ordinary content until the prompt is marked as shown. Also records
// presses on the games list.
#include <vector>

#include "platform/scene.h"

namespace bs {

class ButtonsObjects;

class RateUsController : public Component {
public:
    std::vector<Ref<GameObject>> exitObjects;
    // Paired by index with exitObjects.
    std::vector<Ref<GameObject>> rateUsObjects;
    std::vector<Ref<ButtonsObjects>> gamesList;

    void Awake() override;

    // Called by the scene when the exit menu opens.
    void ChangeUIinExitMenu();
    void RateUsIsShow();
    // The prompt steps aside for this opening only: the exit content shows, the prompt stays due.
    void ShowExitContent();
    void RemoveGameInList(int currentId);

private:
    bool PromptIsDue() const;
    void ShowContent(bool due);
};

}  // namespace bs
