/*
 * Runs slow motion and the return from it. Setting isSlowMo makes Update drain the gauge frame by
 * frame while holding the belt at half speed, spacing out the spawns and slowing the log. An empty
 * gauge calls ResetSpeed, which hands over to FixedUpdate through isLerp for a gradual return. The
 * effects travel through GameManager's conveyorSpeed and the class-wide values of SpawnController
 * and StumpMove.
 */
#include "run/TimeController.h"

#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/SpawnController.h"
#include "tools/StumpMove.h"
#include "run/ModeScenes.h"

namespace bs {

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

constexpr float kSlowSpawnOffset = 1.2f;
constexpr float kSlowLogSpeed = 0.6f;
constexpr float kFullLogSpeed = 0.95f;
constexpr float kDrainPerFrame = 0.5f;
constexpr float kGlide = 0.05f;

}  // namespace

void TimeController::Awake() {
    Instance = this;
    currentSceneName = runtime().activeSceneName();
}

void TimeController::Start() {
    tempFlag = false;
    isSlowMo = false;
    // The gauge value at scene start counts as full: it sets the slider's maximum, and ResetSpeed
    // refills to it.
    startSlowMoValue = slowMoValue;
    runtime().time.timeScale = 1;
    if (slowMoSlider) slowMoSlider->maxValue = startSlowMoValue;
    isLerp = false;
}

// A missing GameManager counts as not in play, which is why FixedUpdate can use the pointer
// without a test of its own.
bool TimeController::RunInPlay() const {
    const GameManager* gm = GameManager::Instance.get();
    return gm && !gm->isPaused && !gm->isPauseFlag && !gm->isHeartAnim && !gm->isGameOver;
}

// The drain is per frame, not per second: a full gauge is 600 frames of play.
void TimeController::Update() {
    if (isSlowMo && RunInPlay()) IsSlowMo();
}

void TimeController::IsSlowMo() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    if (slowMoSlider) slowMoSlider->gameObject().SetActive(true);
    if (!tempFlag) {
        tempFlag = true;
        // Taken once per slow motion. Halving on every frame would compound, from 4 to 2 to 1,
        // instead of holding 2.
        tempSpeed = gm->conveyorSpeed * 0.5f;
    }
    gm->conveyorSpeed = tempSpeed;
    SpawnController::spawnOffset = kSlowSpawnOffset;
    StumpMove::stumpSpeed = kSlowLogSpeed;
    slowMoValue -= kDrainPerFrame;
    // ResetSpeed refills the gauge, so the line below then gives the hidden slider its full value,
    // ready for the next time.
    if (slowMoValue <= 0) ResetSpeed();
    if (slowMoSlider) slowMoSlider->SetValue(slowMoValue);
}

void TimeController::ResetSpeed() {
    tempFlag = false;
    isSlowMo = false;
    isLerp = true;
    slowMoValue = startSlowMoValue;
    if (slowMoSlider) slowMoSlider->gameObject().SetActive(false);
    // Spawn spacing returns to normal at once, whereas the speed is left to the glide in
    // FixedUpdate.
    SpawnController::spawnOffset = 0.0f;
}

void TimeController::FixedUpdate() {
    if (!isLerp || isSlowMo || !RunInPlay()) return;
    if (scenes::IsSaw(currentSceneName)) {
        // The saw's glide keeps holding the log speed, so the flag stays set here.
        StumpMove::stumpSpeed = Lerp(StumpMove::stumpSpeed, kFullLogSpeed, kGlide);
        return;
    }
    GameManager* gm = GameManager::Instance.get();
    // Each step closes 5% of the remaining gap: from 2 towards 4 the belt goes to 2.1, then 2.195.
    // The target is read afresh, so a speed-up during the glide is followed.
    gm->conveyorSpeed = Lerp(gm->conveyorSpeed, gm->tempSpeed, kGlide);
    if (gm->conveyorSpeed == gm->tempSpeed) isLerp = false;
}

void TimeController::Fields(FieldVisitor& v) {
    v.Field("slowMoValue", slowMoValue);
    v.Field("startSlowMoValue", startSlowMoValue);
    v.Field("isSlowMo", isSlowMo);
    v.Field("isLerp", isLerp);
    v.Field("currentSceneName", currentSceneName);
    v.Field("tempFlag", tempFlag);
    v.Field("tempSpeed", tempSpeed);
}

}  // namespace bs
