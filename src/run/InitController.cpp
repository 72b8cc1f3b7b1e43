#include "run/InitController.h"

#include <string>

#include "platform/log.h"
#include "services/StoredKeys.h"

namespace bs {

void InitController::Awake() {
    // "InitScene" entered again: the launch has already run.
    KeepFirstCopy(*this, kept_);
}

void InitController::Start() {
    isStart = true;
    runtime().device().SetSleepTimeout(SleepTimeout::NeverSleep);

    Settings& s = runtime().settings();
    lauchCount = s.GetInt(keys::kLaunch);
    // Saturates at 3: the rate-us exit menu asks for exactly 3.
    if (lauchCount <= 2) {
        ++lauchCount;
        s.SetInt(keys::kLaunch, lauchCount);
    }
    Log("Количество запусков: " + std::to_string(lauchCount));

    StartCoroutine(LoadMainMenu());
}

Routine InitController::LoadMainMenu() {
    co_await WaitForSeconds{2};
    load_ = runtime().LoadSceneAsync(kMainMenuSceneName);
    if (!load_) {
        Log("InitController: не удалось начать загрузку MainMenu");
        co_return;
    }
    load_->allowSceneActivation = false;
    while (!load_->isDone) {
        // 0.9 is the runtime's mark for a load that is complete and waits for activation.
        if (load_->progress == 0.9f) load_->allowSceneActivation = true;
        co_await WaitForFrame{};
    }
}

void InitController::Fields(FieldVisitor& v) {
    v.Field("isStart", isStart.get());
    v.Field("lauchCount", lauchCount);
}

}  // namespace bs
