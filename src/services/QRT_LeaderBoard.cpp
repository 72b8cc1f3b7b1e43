/*
 * Signs the player in to the platform's game services, opens the leaderboards and reports scores
 * to the board that belongs to a scene. Sign-in and reports answer through callbacks, possibly
 * after the calling method has returned. A successful sign-in is remembered in loginSuccessful,
 * and a score posted before that first goes through a sign-in of its own and is reported from its
 * answer.
 */
#include "services/QRT_LeaderBoard.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/game_services.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/ModeScenes.h"

namespace bs {
namespace {

// A platform may answer one request more than once; only the first answer counts, or a
// doubled sign-in would report the same score twice.
std::function<void(bool)> FirstAnswerOnly(std::string what, std::function<void(bool)> handle) {
    // The flag lives on the heap because std::function may be copied; the copies must share one
    // flag.
    auto answered = std::make_shared<bool>(false);
    return [answered, what = std::move(what), handle = std::move(handle)](bool ok) {
        if (*answered) {
            Log("QRT_LeaderBoard: повторный ответ на " + what + " пропущен");
            return;
        }
        *answered = true;
        // The flag is already set here, so a repeated answer arriving while handle runs is dropped
        // too.
        handle(ok);
    };
}

}  // namespace

void QRT_LeaderBoard::Awake() { KeepFirstCopy(*this, Instance); }

void QRT_LeaderBoard::Fields(FieldVisitor& v) { v.Field("loginSuccessful", loginSuccessful); }

// Picks the board by the kind of scene; a scene of no known kind gives an empty name.
std::string QRT_LeaderBoard::LeaderBoardName(std::string_view name_Scene) {
    if (scenes::IsAxe(name_Scene)) return "LeaderBoard_Chop_It";
    if (scenes::IsHammer(name_Scene)) return "LeaderBoard_Nail_It";
    if (scenes::IsPickaxe(name_Scene)) return "LeaderBoard_Break_Stones";
    if (scenes::IsSaw(name_Scene)) return "LeaderBoard_Sawing_Logs";
    if (scenes::IsDishes(name_Scene)) return "LeaderBoard_Broken_Dishes";
    if (scenes::IsCockroach(name_Scene)) return "LeaderBoard_Smash_It";
    if (scenes::IsGun(name_Scene)) return "LeaderBoard_Shoot_It";
    return {};
}

void QRT_LeaderBoard::AuthenticateUser() {
    GameServices* services = runtime().gameServices();
    if (!services) {
        Log("QRT_LeaderBoard: нет игровых сервисов, вход невозможен");
        return;
    }
    // The answer may outlive this component, so the callback holds a Ref and tests it before
    // touching the member.
    Ref<QRT_LeaderBoard> self(this);
    services->Authenticate(FirstAnswerOnly("вход", [self](bool ok) {
        if (!ok) {
            Log("---- 1 -- LeaderBord ------> “unsuccessful”");
            return;
        }
        if (self) self->loginSuccessful = true;
        Log("---- 1 -- LeaderBord ------> succes");
    }));
}

void QRT_LeaderBoard::Show_LeaderBoard() {
    Log("---- Нажали кнопку Показать Таблицу лидеров --------");
    GameServices* services = runtime().gameServices();
    if (!services) {
        Log("QRT_LeaderBoard: нет игровых сервисов, таблица лидеров не показана");
        return;
    }
    services->ShowLeaderboards();
}

// Reports at once when signed in, otherwise signs in first and reports from the answer. If that
// sign-in fails, the score is logged as unsuccessful and not kept for later. For the sum, q =
// 2147483647 and z = 1 give 2147483648, which an int could not hold.
void QRT_LeaderBoard::PostScoreOnLeaderBoard(int q, int z, const std::string& name_Scene) {
    // Summed wide: two parts near the int limits still give the true score.
    const int64_t score = static_cast<int64_t>(q) + static_cast<int64_t>(z);
    const std::string board = LeaderBoardName(name_Scene);
    GameServices* services = runtime().gameServices();
    if (!services) {
        Log("QRT_LeaderBoard: нет игровых сервисов, счёт " + std::to_string(score) + " для \"" + board +
            "\" не отправлен");
        return;
    }
    if (loginSuccessful) {
        services->ReportScore(board, score, FirstAnswerOnly("отправку счёта", [](bool ok) {
            if (ok) Log("------ Загрузка данных на LiderBoard прошла удачно -----");
        }));
        return;
    }
    // The score and board are fixed now; the answer may come after other posts.
    Ref<QRT_LeaderBoard> self(this);
    // Taken now so the callback can reach the services without going through this component, which
    // may be gone by then.
    Runtime* rt = &runtime();
    services->Authenticate(FirstAnswerOnly("вход перед отправкой счёта", [self, rt, board, score](bool ok) {
        if (!ok) {
            Log("---- 2 -- LeaderBord ------> “unsuccessful”");
            return;
        }
        // Only the flag depends on the component; the report below goes out even when self is
        // empty.
        if (self) self->loginSuccessful = true;
        // Asked for again rather than captured, since the pointer from the time of the call may no
        // longer be current when the answer comes.
        GameServices* later = rt->gameServices();
        if (!later) return;
        later->ReportScore(board, score, FirstAnswerOnly("отправку счёта", [board, score](bool ok) {
            if (ok)
                Log("---- 2 -- LeaderBord ------> succes");
            else
                Log("---- 2 -- LeaderBord ------> отправка счёта " + std::to_string(score) + " в \"" + board +
                    "\" отклонена");
        }));
    }));
}

}  // namespace bs
