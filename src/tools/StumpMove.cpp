/*
 * Sets the log's velocity anew each physics step, so a pause or a loss halts it and resumed play
 * moves it again.
 */
#include "tools/StumpMove.h"

#include "run/GameManager.h"

namespace bs {

namespace {
constexpr float kLogSpeed = 0.95f;
}

void StumpMove::Start() { stumpSpeed = kLogSpeed; }

void StumpMove::FixedUpdate() {
    if (!sutmpRB) return;
    const GameManager* gm = GameManager::Instance.get();
    // With no GameManager the log stands still too.
    const bool active = gm && !gm->isGameOver && !gm->isPaused && !gm->isPauseFlag;
    sutmpRB->SetVelocity(active ? Vector3{0, 0, stumpSpeed} : Vector3{});
}

}  // namespace bs
