/*
 * Plays short runs in a small hand-built mode scene and checks the score texts, the stored keys
 * and the log lines that follow. The best score is kept as two integers whose sum is the score,
 * the second being the negative split drawn for the run that set it. Enter boots a fresh
 * application over the same settings, so a test seeds its keys first, then enters, adds points and
 * loses. Because the store outlives a boot, the table-driven tests that depend on a given best
 * rewrite or delete its keys before entering again.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "Fixture.h"
#include "content/Content.h"
#include "menu/UIController.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "run/LogCapture.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "services/Leaderboard.h"

namespace bs {
namespace {

Ref<Text> AddText(Runtime& r, const char* name) { return r.CreateObject(name)->AddComponent<Text>(); }

// A mode scene with what the game-over screen needs: run controller, score and star
// keepers, the buttons' handler and the leaderboard entry point.
void BuildScoreScene(Runtime& r, const std::string& scene) {
    BuildPersistentServices(r);
    r.CreateObject("Leaderboard")->AddComponent<Leaderboard>();
    GameObject* panel = r.CreateObject("GameOverPanel");
    // Hidden from the start, so finding the panel shown later proves that losing opened it.
    panel->SetActive(false);
    auto* gm = r.CreateObject("GameManager")->AddComponent<GameManager>();
    gm->sceneName = scene;
    gm->conveyorSpeed = 1;
    // This is a prefix; the one tool template that Enter registers is "Tools/Axe_0".
    gm->toolTemplatePath = "Tools/Axe_";
    gm->gameOverPanel = panel;
    gm->uiController = r.CreateObject("UIController")->AddComponent<UIController>();

    auto* sc = r.CreateObject("ScoreController")->AddComponent<ScoreController>();
    sc->scoreTextInGame = AddText(r, "ScoreText");
    sc->scoreTextInGameOver = AddText(r, "FinalScoreText");
    sc->bestScoreText = AddText(r, "BestScoreText");
    sc->highScoreObject = r.CreateObject("HighScore");
    sc->highScoreObject->SetActive(false);
    sc->continueButton = r.CreateObject("ContinueButton");
    sc->continueButton->SetActive(false);

    r.CreateObject("StarController")->AddComponent<StarController>();
}

class Score : public test::RuntimeFixture {
protected:
    // Set in the constructor because SetUp runs after it; without the game's own content, Enter
    // can register its own version of a mode scene.
    Score() { withContent = false; }

    // A fresh application over the same store, in the scene; keys written before it are kept.
    void Enter(const std::string& scene = "Level_1", uint64_t seed = 1) {
        // Templates and scenes are registered after Boot because they belong to the runtime it
        // creates. The seed fixes the random draws, the score split among them.
        Boot(seed);
        rt().RegisterTemplate("Tools/Axe_0", [](Runtime& r) { return r.CreateObject("Axe"); });
        rt().RegisterScene(scene, [scene](Runtime& r) { BuildScoreScene(r, scene); });
        LoadScene(scene);
        StepFrames(1);
        sc = ScoreController::Instance.get();
        gm = GameManager::Instance.get();
        ASSERT_TRUE(sc);
        ASSERT_TRUE(gm);
        // Discards host calls made while loading, so a later HostCalled sees what the run itself
        // caused.
        h.host->TakeCalls();
    }
    // Ends the run and leaves 0.2 s of margin after the delay, so the panel, texts and stored keys
    // are settled when the caller checks them.
    void Lose() {
        gm->ActivateHeart();
        Advance(1.2f);  // the game-over screen comes 1 s after the fatal event
    }
    // Needs a shown game-over screen and enough stars in the store; the wait lets the run resume
    // before more points are added.
    void PayContinue() {
        rt().Find("UIController")->GetComponent<UIController>()->ContinueButton();
        Advance(2.0f);
    }
    std::string TextOf(const char* name) { return rt().Find(name)->GetComponent<Text>()->text; }
    // Searches the full object list, which includes inactive objects. A hidden object and a
    // missing one both give false, so a false result doesn't prove that the object exists.
    bool Shown(const char* name) {
        for (GameObject* o : rt().AllObjects())
            if (o->name == name) return o->activeInHierarchy();
        return false;
    }
    int Stored(const std::string& key) { return rt().settings().GetInt(key); }
    // Takes the recorded calls as it looks, so a second question about the same stretch of play
    // would find them gone.
    bool HostCalled(const std::string& method) {
        for (auto& c : h.host->TakeCalls())
            if (c.method == method) return true;
        return false;
    }

    Ref<ScoreController> sc;
    Ref<GameManager> gm;
};

TEST_F(Score, AFreshModeShowsZeroFromARandomSplitAndStoresAZeroBest) {
    std::set<int> splits;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The previous seed's start stored a zero best, so both keys are removed to make the mode
        // fresh again.
        rt().settings().DeleteKey("b_qarLevel_1");
        rt().settings().DeleteKey("b_qar_kLevel_1");
        Enter("Level_1", seed);
        EXPECT_EQ(TextOf("ScoreText"), "0");
        // The shown zero is a sum: the other part of the score starts out cancelling the negative
        // split.
        EXPECT_EQ(sc->scoreValue, 0);
        EXPECT_GE(sc->qar_k, -ScoreController::kSplitMax);
        EXPECT_LE(sc->qar_k, -ScoreController::kSplitMin);
        splits.insert(sc->qar_k);
        // Checking for the key separately shows that the zero was really written, whatever an
        // absent key reads as.
        EXPECT_TRUE(rt().settings().HasKey("b_qarLevel_1"));
        EXPECT_TRUE(rt().settings().HasKey("b_qar_kLevel_1"));
        EXPECT_EQ(Stored("b_qarLevel_1"), 0);
        EXPECT_EQ(Stored("b_qar_kLevel_1"), 0);
    }
    // Five different values out of eight starts leave room for a few chance repeats.
    EXPECT_GT(splits.size(), 4u) << "the split is drawn anew at each start";
}

TEST_F(Score, GameOverShowsTheRunAndStoresLastAndBestInTheRunsOwnSplit) {
    test::LogCapture log(dataDir + "/log.txt");
    Enter("Level_3");
    for (int i = 0; i < 3; ++i) sc->AddPoint();
    // Three single points and this four make the 7 expected below.
    sc->AddPoint(4);
    EXPECT_EQ(TextOf("ScoreText"), "7");
    EXPECT_EQ(sc->scoreValue, 7);
    const int split = sc->qar_k;

    log.Mark();
    Lose();
    EXPECT_TRUE(HostCalled("ShowWinAndLose"));
    EXPECT_TRUE(Shown("GameOverPanel"));
    EXPECT_EQ(TextOf("FinalScoreText"), "你的得分: 7");
    EXPECT_EQ(TextOf("BestScoreText"), "最高记录: 7");
    EXPECT_TRUE(Shown("HighScore"));
    EXPECT_EQ(Stored("LastScoreLevel_3"), 7);
    EXPECT_EQ(Stored("b_qar_kLevel_3"), split) << "the best keeps the run's split";
    // With a split of -4, for example, the pair would be 11 and -4, which sum to 7.
    EXPECT_EQ(Stored("b_qarLevel_3"), 7 - split);
    EXPECT_EQ(log.RecentCount("Leaderboard: новый рекорд 7 для Level_3"), 1);
    EXPECT_EQ(log.RecentCount("Аналитика: Send_Score 7 Level_3"), 1);
}

TEST_F(Score, OnlyARunAboveTheStoredBestReplacesItAndReachesTheLeaderboard) {
    test::LogCapture log(dataDir + "/log.txt");
    struct Case {
        const char* why;
        int points;
        bool newBest;
    } cases[] = {{"below the best", 5, false}, {"a tie", 6, false}, {"above the best", 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Written again for each case, because the last case replaces the pair.
        rt().settings().SetInt("b_qarLevel_1", 10);  // best 6, stored as 10 and -4
        rt().settings().SetInt("b_qar_kLevel_1", -4);
        Enter();
        sc->AddPoint(c.points);
        log.Mark();
        Lose();
        // A tie at 6 is not a new best; the run has to be strictly higher.
        EXPECT_EQ(Shown("HighScore"), c.newBest);
        EXPECT_EQ(TextOf("BestScoreText"), "最高记录: " + std::to_string(c.newBest ? c.points : 6));
        EXPECT_EQ(Stored("b_qarLevel_1") + Stored("b_qar_kLevel_1"), c.newBest ? c.points : 6);
        // The sum alone would also be 6 after a rewrite with another split, so the parts are
        // checked to prove that they were left alone.
        if (!c.newBest) {
            EXPECT_EQ(Stored("b_qarLevel_1"), 10);
            EXPECT_EQ(Stored("b_qar_kLevel_1"), -4);
        }
        EXPECT_EQ(log.RecentCount("Leaderboard: новый рекорд"), c.newBest ? 1 : 0);
        EXPECT_EQ(Stored("LastScoreLevel_1"), c.points);
    }
}

TEST_F(Score, ContinueIsOfferedFromElevenPointsOncePerVisitAndTheRunCarriesOn) {
    struct Case {
        int points;
        bool offered;
    } cases[] = {{10, false}, {11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points");
        Enter();
        sc->AddPoint(c.points);
        Lose();
        EXPECT_EQ(Shown("ContinueButton"), c.offered);
    }

    // Second visit after the 11-point run: pay, score on, lose again.
    rt().settings().SetInt("Star", 1000);
    Enter();
    const int split = sc->qar_k;
    sc->AddPoint(11);
    Lose();
    ASSERT_TRUE(Shown("ContinueButton"));
    PayContinue();
    ASSERT_FALSE(gm->isGameOver);
    // 11 + 20 = 31 is well over the 11-point threshold, so the missing button on the second loss
    // comes from the continue already used, not from the score.
    sc->AddPoint(20);
    EXPECT_EQ(TextOf("ScoreText"), "31");
    Lose();
    EXPECT_FALSE(Shown("ContinueButton")) << "one continue per visit";
    EXPECT_EQ(Stored("LastScoreLevel_1"), 31) << "the whole run, across the continue";
    EXPECT_EQ(TextOf("FinalScoreText"), "你的得分: 31");
    EXPECT_EQ(sc->qar_k, split) << "the split holds through the continue";

    // Loading the scene again offers it again.
    Enter();
    sc->AddPoint(11);
    Lose();
    EXPECT_TRUE(Shown("ContinueButton"));
}

TEST_F(Score, AnOldSingleBestScoreMovesToTheTwoPartKeysOnce) {
    test::LogCapture log(dataDir + "/log.txt");
    struct Case {
        const char* why;
        bool hasOld, hasParts;
        int shownBest;      // after a 3-point run
        bool oldKeyRemains;
        int handedOn;       // leaderboard reports at the start
    } cases[] = {
        {"old key only: migrated and reported", true, false, 25, false, 1},
        {"two-part keys present: old key left alone", true, true, 8, true, 0},
        {"nothing stored: a zero best", false, false, 3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // This reference belongs to the current runtime and must not be used after Enter boots
        // another; the checks below ask rt() again.
        Settings& s = rt().settings();
        for (const char* k : {"best_scoreLevel_2", "b_qarLevel_2", "b_qar_kLevel_2"}) s.DeleteKey(k);
        if (c.hasOld) s.SetInt("best_scoreLevel_2", 25);
        if (c.hasParts) {
            // The parts give a best of 5 + 3 = 8, which differs from the old key's 25, so the
            // shown value tells which source was used.
            s.SetInt("b_qarLevel_2", 5);
            s.SetInt("b_qar_kLevel_2", 3);
        }
        log.Mark();
        Enter("Level_2");
        EXPECT_EQ(log.RecentCount("Leaderboard: новый рекорд 25 для Level_2"), c.handedOn);
        EXPECT_EQ(rt().settings().HasKey("best_scoreLevel_2"), c.oldKeyRemains);
        if (c.hasOld && !c.hasParts) {
            // The old value moves over whole, as 25 and 0, without a random split.
            EXPECT_EQ(Stored("b_qarLevel_2"), 25);
            EXPECT_EQ(Stored("b_qar_kLevel_2"), 0);
        }
        sc->AddPoint(3);
        Lose();
        EXPECT_EQ(TextOf("BestScoreText"), "最高记录: " + std::to_string(c.shownBest));
        // The next start finds the two-part keys and migrates nothing again.
        log.Mark();
        Enter("Level_2");
        // In the second case the old key still exists here, and still must not be reported.
        EXPECT_EQ(log.RecentCount("Leaderboard: новый рекорд"), 0);
    }
}

TEST_F(Score, SumsStopAtTheThirtyTwoBitLimitsWhateverTheStoreHolds) {
    struct Case {
        const char* why;
        int a, b;      // stored parts
        int points;    // added twice
        int shownRun;  // on the game-over panel
        bool newBest;
    } cases[] = {
        {"both parts at the top", INT_MAX, INT_MAX, INT_MAX, INT_MAX, false},
        {"both parts at the bottom", INT_MIN, INT_MIN, 2, 4, true},
        {"a huge run over a zero best", 0, 0, INT_MAX, INT_MAX, true},
    };
    // INT_MAX twice stays at INT_MAX both as a best and as a run, so the first case is a tie and
    // no record. INT_MIN twice stays at INT_MIN, which a run of 2 + 2 = 4 beats.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        rt().settings().SetInt("b_qarLevel_1", c.a);
        rt().settings().SetInt("b_qar_kLevel_1", c.b);
        Enter();
        sc->AddPoint(c.points);
        sc->AddPoint(c.points);
        EXPECT_EQ(sc->scoreValue, c.shownRun);
        EXPECT_EQ(TextOf("ScoreText"), std::to_string(c.shownRun));
        Lose();
        EXPECT_EQ(TextOf("FinalScoreText"), "你的得分: " + std::to_string(c.shownRun));
        EXPECT_EQ(Shown("HighScore"), c.newBest);
        EXPECT_EQ(Stored("LastScoreLevel_1"), c.shownRun);
        // In the third case INT_MAX minus a negative split doesn't fit an int, yet the best must
        // still come out as INT_MAX. The fixed INT_MAX for runs without a record suits just the
        // first case; another such case would need its own expected value.
        EXPECT_EQ(sc->BestScore(), c.newBest ? c.shownRun : INT_MAX);
    }
}

}  // namespace
}  // namespace bs
