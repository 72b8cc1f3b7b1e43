#include "services/Leaderboard.h"

#include <cstdint>
#include <string>

#include "platform/log.h"
#include "platform/runtime.h"
#include "services/QRT_LeaderBoard.h"

namespace bs {

void Leaderboard::Awake() { KeepFirstCopy(*this, Instance); }

// Signed in at start, so the first best score of the session reports at once.
void Leaderboard::Start() { SignIn(); }

// The score is reported as the sum of its parts; summed wide so no pair overflows.
void Leaderboard::IncludeScoreInLeaderboard(int q, int z, const std::string& name_Scene) {
    int64_t score = static_cast<int64_t>(q) + static_cast<int64_t>(z);
    Log("Leaderboard: новый рекорд " + std::to_string(score) + " для " + name_Scene);
    if (!QRT_LeaderBoard::Instance) {
        Log("Leaderboard: нет QRT_LeaderBoard, рекорд " + std::to_string(score) + " для " + name_Scene +
            " не отправлен");
        return;
    }
    QRT_LeaderBoard::Instance->PostScoreOnLeaderBoard(q, z, name_Scene);
}

void Leaderboard::ShowLeaderboard(const std::string& name_Scene) {
    Log("Leaderboard: показать таблицу лидеров для " + name_Scene);
    if (!QRT_LeaderBoard::Instance) {
        Log("Leaderboard: нет QRT_LeaderBoard, таблица лидеров не открыта");
        return;
    }
    QRT_LeaderBoard::Instance->Show_LeaderBoard();
}

void Leaderboard::SignIn() {
    Log("Leaderboard: вход в игровые сервисы");
    if (!QRT_LeaderBoard::Instance) {
        Log("Leaderboard: нет QRT_LeaderBoard, вход не выполнен");
        return;
    }
    QRT_LeaderBoard::Instance->AuthenticateUser();
}

}  // namespace bs
