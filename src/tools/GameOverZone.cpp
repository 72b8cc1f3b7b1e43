#include "tools/GameOverZone.h"

#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "services/SoundController.h"

namespace bs {

void GameOverZone::OnTriggerEnter(Collider& other) {
    const std::string& tag = other.gameObject().tag;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        Log("GameOverZone: нет GameManager");
    } else if (tag == gm->currentItemTag) {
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
