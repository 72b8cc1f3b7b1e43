/*
 * Keeps the tool's shadow in step with the strike: shown after a starting delay, hidden while the
 * mouse button is held and shown again on release. Update also watches the game manager for the
 * end of the run.
 */
#include "tools/ShadowController.h"

#include "platform/runtime.h"
#include "run/GameManager.h"

namespace bs {

void ShadowController::Awake() {
    DefineOperation("EnambeShadow", [this](std::string_view) { EnambeShadow(); });
}

void ShadowController::Start() {
    gameOverFlag = false;
    Invoke("EnambeShadow", kShowDelay, [this] { EnambeShadow(); });
}

void ShadowController::Fields(FieldVisitor& v) { v.Field("gameOverFlag", gameOverFlag); }

void ShadowController::EnambeShadow() {
    if (shadow) shadow->SetActive(true);
}

void ShadowController::Update() {
    const GameManager* gm = GameManager::Instance.get();
    const bool over = gm && gm->isGameOver;
    // Lost on a strike, not by an item riding past: the shadow goes with the tool.
    if (over && !gm->isGameOverZone && !gameOverFlag) {
        // Latched, so the loss hides the shadow once rather than on every later frame.
        gameOverFlag = true;
        if (shadow) shadow->SetActive(false);
    }
    const Input& input = runtime().input();
    if (input.GetMouseButton()) {
        if (shadow) shadow->SetActive(false);
    } else if (input.GetMouseButtonUp()) {
        if (shadow) shadow->SetActive(true);
    }
    // The ring goes for either kind of loss, with no regard to isGameOverZone.
    if (over && blackRing) blackRing->SetActive(false);
}

}  // namespace bs
