#include "run/TutorialController.h"

#include <string>

#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/ModeScenes.h"
#include "services/StoredKeys.h"

namespace bs {

namespace {

void SetShown(const Ref<GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// Finishing any tutorial marks the first six modes; the gun mode's mark comes only
// from a best score.
constexpr std::string_view kMarkedScenes[] = {scenes::kAxe,    scenes::kHammer, scenes::kPickaxe,
                                             scenes::kSaw,    scenes::kDishes, scenes::kCockroach};

}  // namespace

std::string TutorialController::SceneName() const {
    if (GameManager::Instance) return GameManager::Instance->sceneName;
    return runtime().activeSceneName();
}

float TutorialController::StopTime(size_t entry) const {
    if (entry < stopTime.size()) return stopTime[entry];
    Log("TutorialController: нет stopTime[" + std::to_string(entry) + "], лента остановится сразу");
    return 0;
}

void TutorialController::Start() {
    isTotorialKick = false;
    tutorialTapCounter = 0;
    const int t = runtime().settings().GetInt(keys::Tutorial(SceneName()));
    if (t == 1) {
        CurrentMode(true);
        SetShown(tutorialImage, false);
        SetShown(kickButton, true);
    } else if (t == 0) {
        running = true;
        CurrentMode(false);
        // Pausing is left to the normal run: the tutorial's steps are not made to wait.
        SetShown(pauseButton, false);
        SetShown(kickButton, false);
        SetShown(tutorialImage, false);
        CreateItem();
        Invoke("StopConveyor", StopTime(0), [this] { StopConveyor(); });
    } else {
        Log("TutorialController: сохранённая отметка обучения " + std::to_string(t) + " вне диапазона, сцена не меняется");
    }
}

void TutorialController::Update() {
    if (runtime().settings().GetInt(keys::Tutorial(SceneName())) != 0 || !isTotorialKick) return;
    isTotorialKick = false;
    const int c = tutorialTapCounter;
    tutorialTapCounter = c + 1;
    if (c == 0) {
        Invoke("MoveConveyor", 0.3f, [this] { MoveConveyor(); });
        Invoke("CreateItem", 0.5f, [this] { CreateItem(); });
        Invoke("StopConveyor", StopTime(1), [this] { StopConveyor(); });
    } else if (c == 2) {
        // The gun mode's own mark stays 0, so the stored marks cannot tell that it is over.
        running = false;
        // A quick second tap ends it with the first tap's steps still due; in the normal
        // run they would stop the belt and drop a stray item.
        CancelInvoke("StopConveyor");
        CancelInvoke("CreateItem");
        CancelInvoke("MoveConveyor");
        Invoke("MoveConveyor", 0.3f, [this] { MoveConveyor(); });
        CurrentMode(true);
        SetShown(kickButton, true);
        SetShown(pauseButton, true);
        Settings& s = runtime().settings();
        for (std::string_view scene : kMarkedScenes) s.SetInt(keys::Tutorial(scene), 1);
    }
}

void TutorialController::CurrentMode(bool isActive) {
    for (auto& o : nomalGameControllers) SetShown(o, isActive);
}

void TutorialController::StopConveyor() {
    if (GameManager::Instance) GameManager::Instance->conveyorSpeed = 0;
    SetShown(tutorialImage, true);
    SetShown(kickButton, true);
}

void TutorialController::MoveConveyor() {
    if (GameManager::Instance) GameManager::Instance->conveyorSpeed = GameManager::Instance->tempSpeed;
    SetShown(tutorialImage, false);
    if (tutorialTapCounter <= 2) SetShown(kickButton, false);
}

void TutorialController::CreateItem() {
    GameObject* copy = runtime().Instantiate(item);
    if (!copy) return;  // the runtime has logged the missing template
    if (spawnTransform) copy->transform().SetPosition(spawnTransform->transform().position());
}

void TutorialController::Fields(FieldVisitor& v) {
    v.Field("item", item);
    v.Field("isTotorialKick", isTotorialKick.get());
    v.Field("tutorialTapCounter", tutorialTapCounter);
}

}  // namespace bs
