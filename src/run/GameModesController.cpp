#include "run/GameModesController.h"

#include <string>

#include "platform/log.h"
#include "platform/runtime.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {
// Said once per application: without the holder every lookup would repeat it.
ClassWide<bool> toldNoHolder{false};
}  // namespace

int GameModesController::SelectedMode(Runtime& rt) {
    if (Instanse) return Instanse->currentGameMode;
    if (!toldNoHolder) {
        Log("GameModesController: нет хранителя режима, берём сохранённый GameMode");
        toldNoHolder = true;
    }
    return rt.settings().GetInt(keys::kGameMode);
}

void GameModesController::Awake() {
    KeepFirstCopy(*this, Instanse);
}

void GameModesController::Start() {
    currentGameMode = runtime().settings().GetInt(keys::kGameMode);
    // Kept as stored: an unknown mode simply plays nothing.
    if (currentGameMode < 0 || currentGameMode > kComingSoonPage)
        Log("GameModesController: сохранённый режим вне диапазона: " + std::to_string(currentGameMode));
}

void GameModesController::ChangeMode(int modeCount) {
    currentGameMode = modeCount;
    Settings& s = runtime().settings();
    s.SetInt(keys::kGameMode, modeCount);
    s.SetInt(keys::kStartingPage, modeCount);
}

void GameModesController::Fields(FieldVisitor& v) { v.Field("currentGameMode", currentGameMode); }

}  // namespace bs
