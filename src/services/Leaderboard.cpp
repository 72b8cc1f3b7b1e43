#include "services/Leaderboard.h"

#include <cstdint>
#include <string>

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

void Leaderboard::Awake() { KeepFirstCopy(*this, Instance); }

// The score is reported as the sum of its parts; summed wide so no pair overflows.
void Leaderboard::IncludeScoreInLeaderboard(int q, int z, const std::string& name_Scene) {
    int64_t score = static_cast<int64_t>(q) + static_cast<int64_t>(z);
    Log("Leaderboard: новый рекорд " + std::to_string(score) + " для " + name_Scene);
}

void Leaderboard::ShowLeaderboard(const std::string& name_Scene) {
    Log("Leaderboard: показать таблицу лидеров для " + name_Scene);
}

void Leaderboard::SignIn() { Log("Leaderboard: вход в игровые сервисы"); }

}  // namespace bs
