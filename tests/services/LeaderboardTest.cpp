/*
 * Drives scores through the leaderboard chain inside a booted runtime, entering either at
 * Leaderboard or at QRT_LeaderBoard beneath it, and checks what ends up on the boards of
 * h.gameServices. Sign-ins and reports are answered in later frames, so every post is followed by
 * stepped frames before its result is read. Outcomes are judged by the best score on a board, the
 * loginSuccessful flag and the number of matching log lines. The signIn and report settings (fail,
 * twice, lateSeconds) shape the answers; tests that boot again set them after Boot and before the
 * call they should affect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fixture.h"
#include "run/LogCapture.h"
#include "services/Leaderboard.h"
#include "services/QRT_LeaderBoard.h"

namespace bs {
namespace {

// Matched against the log as they stand, odd spelling and curly quotes included. The lines marked
// 1 belong to the sign-in made as the entry point starts, those marked 2 to a sign-in made by a
// post.
constexpr char kSignedIn1[] = "---- 1 -- LeaderBord ------> succes";
constexpr char kRefused1[] = "---- 1 -- LeaderBord ------> “unsuccessful”";
constexpr char kReported[] = "------ Загрузка данных на LiderBoard прошла удачно -----";
constexpr char kSignedIn2[] = "---- 2 -- LeaderBord ------> succes";
constexpr char kRefused2[] = "---- 2 -- LeaderBord ------> “unsuccessful”";
// Carries the score and board name, so it fits only a post of -50 and 107 for Level_3.
constexpr char kReportRefused2[] = "---- 2 -- LeaderBord ------> отправка счёта 57 в \"LeaderBoard_Break_Stones\" отклонена";

class Leaderboards : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        // The log file lies in dataDir, so the base SetUp has to run first.
        log = std::make_unique<test::LogCapture>(dataDir + "/boards.log");
    }
    void TearDown() override {
        // The capture is released before the base fixture tears down the runtime and folder it
        // works with.
        log.reset();
        RuntimeFixture::TearDown();
    }

    // A room with the platform talker and, when asked, the game's entry point, which
    // signs in as it starts.
    void Enter(bool withEntry) {
        // withEntry is captured by value because the registered builder outlives this call.
        rt().RegisterScene("BoardRoom", [withEntry](Runtime& r) {
            r.CreateObject("QRT_LeaderBoard")->AddComponent<QRT_LeaderBoard>();
            if (withEntry) r.CreateObject("Leaderboard")->AddComponent<Leaderboard>();
        });
        LoadScene("BoardRoom");
        ASSERT_TRUE(QRT_LeaderBoard::Instance);
        qrt = QRT_LeaderBoard::Instance.get();
    }
    // nullopt means the board holds no score, which differs from a stored 0.
    std::optional<int64_t> Best(const std::string& board) { return h.gameServices->Best(board); }
    std::string TextOf(const std::string& name) {
        GameObject* o = rt().Find(name);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }

    std::unique_ptr<test::LogCapture> log;
    // Not owned. Enter takes it anew, which a test that boots again relies on.
    QRT_LeaderBoard* qrt = nullptr;
};

TEST_F(Leaderboards, EachModeReportsTheSumOfItsPartsToItsOwnBoard) {
    Enter(true);
    StepFrames(2);
    ASSERT_TRUE(qrt->loginSuccessful);
    struct Case {
        const char* scene;
        int q, z;
        const char* board;
        int64_t reported;
    };
    // Cases share one store and run in order. The last returns to LeaderBoard_Chop_It, which
    // already holds 7, and shows because 2147483647 + 2147483647 = 4294967294 is higher; a 32-bit
    // sum would wrap to -2 and leave the 7.
    const Case cases[] = {
        {"Level_1", 3, 4, "LeaderBoard_Chop_It", 7},
        {"Level_2", 0, 12, "LeaderBoard_Nail_It", 12},
        {"Level_3", -50, 107, "LeaderBoard_Break_Stones", 57},
        {"Level_4", 9, 0, "LeaderBoard_Sawing_Logs", 9},
        {"Level_5", 20, 1, "LeaderBoard_Broken_Dishes", 21},
        {"Level_6", 5, 6, "LeaderBoard_Smash_It", 11},
        {"Level_7", 30, 2, "LeaderBoard_Shoot_It", 32},
        // Parts near the limits: an int sum would wrap.
        {"Level_1", 2147483647, 2147483647, "LeaderBoard_Chop_It", 4294967294LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        log->Mark();
        Leaderboard::Instance->IncludeScoreInLeaderboard(c.q, c.z, c.scene);
        StepFrames(1);
        EXPECT_EQ(Best(c.board), c.reported);
        EXPECT_EQ(log->RecentCount(kReported), 1);
    }

    // Any other scene carries an empty name, which the platform refuses.
    log->Mark();
    Leaderboard::Instance->IncludeScoreInLeaderboard(1, 1, "MainMenu");
    StepFrames(1);
    EXPECT_EQ(Best(""), std::nullopt);
    EXPECT_EQ(log->RecentCount(kReported), 0);
    // Eight cases name seven boards, as LeaderBoard_Chop_It comes twice, and the refused empty
    // name must not add another.
    EXPECT_EQ(h.gameServices->Boards().size(), 7u);
}

TEST_F(Leaderboards, APostSignsInFirstWhenNeededAndARefusalReportsNothing) {
    // lines holds the texts that must be logged exactly once; each other text in the array all
    // must not appear. stored is the expected best, nullopt when nothing may reach the board.
    struct Case {
        const char* what;
        bool signedInBefore;
        bool signInFails;
        bool reportFails;
        std::optional<int64_t> stored;
        std::vector<const char*> lines;
        bool loginAfter;
    };
    // A report that follows the post's own sign-in stores 57 yet logs only kSignedIn2; kReported
    // is expected only when the player was signed in beforehand.
    const Case cases[] = {
        {"signed in at once", true, false, false, 57, {kReported}, true},
        {"signed out", false, false, false, 57, {kSignedIn2}, true},
        {"sign-in refused", false, true, false, std::nullopt, {kRefused2}, false},
        // Signed in by the post, then the report itself refused: logged as refused.
        {"report refused after the sign-in", false, false, true, std::nullopt, {kReportRefused2}, true},
        // Signed in before: a refused report stays silent.
        {"report refused while signed in", true, false, true, std::nullopt, {}, true},
    };
    const char* all[] = {kReported, kSignedIn2, kRefused2, kReportRefused2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        // Scores survive a Boot, so the 57 of an earlier case would break the nullopt checks of a
        // later one. Only this file is deleted, since the open log is in the same folder.
        std::filesystem::remove(dataDir + "/leaderboards.db");
        Boot();
        h.gameServices->signIn.fail = c.signInFails;
        h.gameServices->report.fail = c.reportFails;
        // Without the entry point nothing signs in at start, so signedInBefore alone decides the
        // state.
        Enter(false);
        if (c.signedInBefore) {
            qrt->AuthenticateUser();
            StepFrames(1);
            ASSERT_TRUE(qrt->loginSuccessful);
        }
        log->Mark();
        qrt->PostScoreOnLeaderBoard(-50, 107, "Level_3");
        EXPECT_EQ(Best("LeaderBoard_Break_Stones"), std::nullopt) << "answers come in a later frame";
        // A signed-out post needs two answers in turn, first the sign-in and then the report.
        StepFrames(2);
        EXPECT_EQ(Best("LeaderBoard_Break_Stones"), c.stored);
        for (const char* line : all) {
            // The string_view makes find compare the characters rather than the pointers.
            bool expected = std::find(c.lines.begin(), c.lines.end(), std::string_view(line)) != c.lines.end();
            EXPECT_EQ(log->RecentCount(line), expected ? 1 : 0) << line;
        }
        EXPECT_EQ(qrt->loginSuccessful, c.loginAfter);
    }
}

TEST_F(Leaderboards, SignInAtStartIsLoggedEitherWay) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "refused" : "accepted");
        Boot();
        // Must be set before Enter, because the entry point signs in as it starts.
        h.gameServices->signIn.fail = fails;
        log->Mark();
        Enter(true);
        StepFrames(2);
        EXPECT_EQ(qrt->loginSuccessful, !fails);
        EXPECT_EQ(h.gameServices->IsAuthenticated(), !fails);
        EXPECT_EQ(log->RecentCount(kSignedIn1), fails ? 0 : 1);
        EXPECT_EQ(log->RecentCount(kRefused1), fails ? 1 : 0);
    }
}

// Each post waits on a sign-in of its own, hence three kSignedIn2 lines at the end. The sums 10,
// 20 and 30 differ, so a score or board taken from another post would show.
TEST_F(Leaderboards, PostsWaitingForLateSignInsKeepTheirOwnScoreAndBoard) {
    h.gameServices->signIn.lateSeconds = 1.0;
    Enter(false);
    qrt->PostScoreOnLeaderBoard(4, 6, "Level_1");
    StepFrames(10);
    qrt->PostScoreOnLeaderBoard(10, 10, "Level_2");
    StepFrames(10);
    qrt->PostScoreOnLeaderBoard(-1, 31, "Level_3");
    // A scene change meanwhile: the talker and its waiting posts outlive it.
    LoadScene("MainMenu");
    // The twenty stepped frames and this half second must together stay below the 1.0 second delay
    // of the first post; the next Advance carries the last post past its own delay.
    Advance(0.5f);
    EXPECT_FALSE(qrt->loginSuccessful);
    EXPECT_TRUE(h.gameServices->Boards().empty());

    Advance(1.0f);
    ASSERT_TRUE(QRT_LeaderBoard::Instance);
    EXPECT_TRUE(QRT_LeaderBoard::Instance->loginSuccessful);
    EXPECT_EQ(Best("LeaderBoard_Chop_It"), 10);
    EXPECT_EQ(Best("LeaderBoard_Nail_It"), 20);
    EXPECT_EQ(Best("LeaderBoard_Break_Stones"), 30);
    EXPECT_EQ(log->RecentCount(kSignedIn2), 3);
    EXPECT_EQ(h.gameServices->pendingAnswers(), 0u);
}

// The first post doubles the sign-in answer as well as the report's; the second is already signed
// in, so only its report answer can repeat. Six frames leave room for the repeats to arrive.
TEST_F(Leaderboards, ADoubledAnswerIsTakenOnce) {
    h.gameServices->signIn.twice = true;
    h.gameServices->report.twice = true;
    Enter(false);
    qrt->PostScoreOnLeaderBoard(2, 3, "Level_2");
    StepFrames(6);
    EXPECT_EQ(Best("LeaderBoard_Nail_It"), 5);
    // A second sign-in answer would report again and log twice.
    EXPECT_EQ(log->RecentCount(kSignedIn2), 1);

    log->Mark();
    qrt->PostScoreOnLeaderBoard(4, 3, "Level_2");
    StepFrames(6);
    EXPECT_EQ(Best("LeaderBoard_Nail_It"), 7);
    EXPECT_EQ(log->RecentCount(kReported), 1);
    // The repeated answer is logged as such rather than dropped silently.
    EXPECT_EQ(log->RecentCount("повторный ответ"), 1);
}

TEST_F(Leaderboards, AFailedReportIsDroppedAndTheNextBestReportsAgain) {
    Enter(true);
    StepFrames(2);
    h.gameServices->report.fail = true;
    log->Mark();
    qrt->PostScoreOnLeaderBoard(8, 0, "Level_4");
    StepFrames(2);
    // The refused 8 is not stored, and the sign-in stays valid for the next post.
    EXPECT_EQ(Best("LeaderBoard_Sawing_Logs"), std::nullopt);
    EXPECT_EQ(log->RecentCount(kReported), 0);

    h.gameServices->report.fail = false;
    qrt->PostScoreOnLeaderBoard(9, 0, "Level_4");
    StepFrames(2);
    EXPECT_EQ(Best("LeaderBoard_Sawing_Logs"), 9);
    // Best would read 9 even if the 8 had been sent again, so this also checks that no answer is
    // still outstanding.
    EXPECT_EQ(h.gameServices->pendingAnswers(), 0u);
}

TEST_F(Leaderboards, WithNoTalkerTheEntryPointLogsAndDrops) {
    rt().RegisterScene("Bare", [](Runtime& r) { r.CreateObject("Leaderboard")->AddComponent<Leaderboard>(); });
    LoadScene("Bare");
    StepFrames(2);
    Leaderboard::Instance->IncludeScoreInLeaderboard(1, 2, "Level_1");
    Leaderboard::Instance->ShowLeaderboard("Level_1");
    StepFrames(2);
    EXPECT_TRUE(h.gameServices->Boards().empty());
    EXPECT_EQ(rt().Find(GameServicesLocal::kOverlayName), nullptr);
    // No Mark is set in this test, so the count includes the line logged while the scene started.
    EXPECT_EQ(log->RecentCount("нет QRT_LeaderBoard"), 3);  // sign-in, score, show
}

TEST_F(Leaderboards, TheBoardStoreKeepsTheBestPerNameAcrossARelaunch) {
    h.gameServices->signIn.fail = false;
    Enter(true);
    StepFrames(2);
    // Names reach SQLite only as bound values, quotes and all.
    const std::string odd = "x'); DROP TABLE boards; --";
    // Reports go straight to the service, past the talker, so that free board names can be used. A
    // receives 50, 30 and 40 and must keep 50. The first element spells out the pair type that the
    // bare braces after it take.
    for (auto [board, score] : {std::pair{std::string("A"), 50}, {"A", 30}, {"B", 7}, {odd, 3}, {"A", 40}}) {
        h.gameServices->ReportScore(board, score, nullptr);
        StepFrames(1);
    }
    Boot();
    EXPECT_TRUE(h.gameServices->IsPersistent());
    EXPECT_FALSE(h.gameServices->IsAuthenticated()) << "a fresh launch signs in anew";
    using Row = std::pair<std::string, int64_t>;
    EXPECT_EQ(h.gameServices->Boards(), (std::vector<Row>{{"A", 50}, {"B", 7}, {odd, 3}}));
}

TEST_F(Leaderboards, AnUnreadableBoardStoreIsMovedAsideAndAFreshOneServes) {
    // Lets go of the runtime and its services before their board file is overwritten.
    h = {};
    {
        // The inner block closes the stream, so the junk is fully on disk before Boot opens it.
        // 4096 equal bytes lack the header every SQLite database begins with.
        std::ofstream junk(dataDir + "/leaderboards.db", std::ios::binary);
        junk << std::string(4096, '\x5a');
    }
    Boot();
    EXPECT_TRUE(h.gameServices->IsPersistent());
    bool aside = false;
    // Only the start of the name is compared, as the rest of the suffix is not fixed here.
    for (auto& e : std::filesystem::directory_iterator(dataDir))
        aside = aside || e.path().filename().string().starts_with("leaderboards.db.corrupt-");
    EXPECT_TRUE(aside);
    EXPECT_GE(log->RecentCount("GameServicesLocal: таблицы лидеров"), 1);

    Enter(true);
    StepFrames(2);
    qrt->PostScoreOnLeaderBoard(1, 1, "Level_5");
    StepFrames(1);
    // The fresh store must also accept scores: 1 + 1 = 2.
    EXPECT_EQ(Best("LeaderBoard_Broken_Dishes"), 2);
}

TEST_F(Leaderboards, TheScreenListsTheBoardsOverTheGameAndItsButtonClosesIt) {
    Enter(false);
    log->Mark();
    qrt->Show_LeaderBoard();
    EXPECT_EQ(log->RecentCount("---- Нажали кнопку Показать Таблицу лидеров --------"), 1);
    EXPECT_EQ(TextOf("LeaderboardRow_0"), "请先登录游戏服务") << "signed out";
    ASSERT_TRUE(Press(GameServicesLocal::kCloseButtonName));
    EXPECT_EQ(rt().Find(GameServicesLocal::kOverlayName), nullptr);

    qrt->PostScoreOnLeaderBoard(-50, 107, "Level_3");
    qrt->PostScoreOnLeaderBoard(3, 0, "Level_1");
    // Both posts start signed out, so these frames cover their sign-ins as well as their reports.
    StepFrames(4);
    qrt->Show_LeaderBoard();
    qrt->Show_LeaderBoard();  // a second request replaces the screen
    // Counted in the same frame as the second request, and only among active objects.
    int overlays = 0;
    for (GameObject* o : rt().AllObjects())
        if (o->name == GameServicesLocal::kOverlayName && o->activeInHierarchy()) ++overlays;
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(TextOf("LeaderboardRow_0"), "LeaderBoard_Break_Stones  57");
    EXPECT_EQ(TextOf("LeaderboardRow_1"), "LeaderBoard_Chop_It  3");

    // The screen takes the touches: a tap in its middle reaches nothing beneath.
    GameObject* hit = rt().ui().HitTest({540, 960});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name, GameServicesLocal::kOverlayName);
    ASSERT_TRUE(Press(GameServicesLocal::kCloseButtonName));
    EXPECT_EQ(rt().Find(GameServicesLocal::kOverlayName), nullptr);
}

// The screen's picture tells its three states apart at a glance: a lock while signed out,
// the board's medal over an empty board, and rows once there are scores.
TEST_F(Leaderboards, TheScreenShowsALockAMedalOrTheRows) {
    auto emblem = [&]() -> std::string {
        GameObject* o = rt().Find("LeaderboardEmblem");
        Image* image = o ? o->GetComponent<Image>() : nullptr;
        return image && image->sprite ? image->sprite->name : "<none>";
    };
    Enter(false);
    qrt->Show_LeaderBoard();
    EXPECT_EQ(emblem(), "Icon/Lock");
    EXPECT_EQ(TextOf("LeaderboardRow_0"), "请先登录游戏服务");
    EXPECT_EQ(TextOf("LeaderboardHint"), "<none>") << "no hint while nothing can be posted";

    // Signs in without posting, which gives the middle state: signed in with no scores yet.
    qrt->AuthenticateUser();
    StepFrames(2);
    qrt->Show_LeaderBoard();
    EXPECT_EQ(emblem(), "Icon/Leaderboard");
    EXPECT_EQ(TextOf("LeaderboardRow_0"), "暂无成绩");
    EXPECT_NE(TextOf("LeaderboardHint"), "<none>");

    qrt->PostScoreOnLeaderBoard(3, 0, "Level_1");
    StepFrames(2);
    qrt->Show_LeaderBoard();
    EXPECT_EQ(emblem(), "<none>");
    EXPECT_EQ(TextOf("LeaderboardRow_0"), "LeaderBoard_Chop_It  3");
    EXPECT_NE(rt().Find("LeaderboardRow_0Star"), nullptr);
}

}  // namespace
}  // namespace bs
