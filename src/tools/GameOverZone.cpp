/*
 * Charges a lost item to the run when something tagged as the manager's current item enters, and
 * stops the audio when a clock does.
 */
#include "tools/GameOverZone.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "services/SoundController.h"

namespace bs {

bool GameOverZone::AlreadyPassed(GameObject& item) {
    // References gone empty are dropped first, so the list holds only objects that still exist.
    passed_.erase(std::remove_if(passed_.begin(), passed_.end(), [](const Ref<GameObject>& o) { return !o; }),
                  passed_.end());
    for (const Ref<GameObject>& o : passed_)
        if (o.get() == &item) return true;
    passed_.push_back(&item);
    return false;
}

void GameOverZone::OnTriggerEnter(Collider& other) {
    const std::string& tag = other.gameObject().tag;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        Log("GameOverZone: нет GameManager");
    } else if (tag == gm->currentItemTag && !AlreadyPassed(other.gameObject())) {
        // Set before the heart call, so whatever that call sets off already sees it;
        // ShadowController reads it to leave the shadow alone.
        gm->isGameOverZone = true;
        gm->ActivateHeart(LossCause::ItemPassed);
    }
    // A clock riding past takes its ticking with it.
    if (tag == "Clock") {
        if (SoundController::Instance)
            SoundController::Instance->StopAudio();
        else
            Log("GameOverZone: нет SoundController");
    }
}

}  // namespace bs
