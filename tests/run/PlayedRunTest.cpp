// Runs of the real mode scenes as a player meets them: what ends a run and why, the
// strike button let go when it goes away, the back key at a game over, the tutorial's
// hand-over to the normal run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "Fixture.h"
#include "app/Dump.h"
#include "content/Content.h"
#include "content/RunShell.h"
#include "platform/render.h"
#include "run/GameManager.h"
#include "run/RunRecord.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"
#include "tools/SawController.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

using Json = nlohmann::json;

class PlayedRun : public test::RuntimeFixture {
protected:
    // Enters `scene` with its tutorial done and, unless asked, no spawner, so each test
    // lays its own items.
    void Enter(const std::string& scene, bool spawner = false, bool tutorialDone = true) {
        if (tutorialDone) rt().settings().SetInt(keys::Tutorial(scene), 1);
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        LoadScene(scene);
        if (!spawner && tutorialDone) rt().Find("SpawnController")->SetActive(false);
        StepFrames(1);
        gm = GameManager::Instance.get();
        ASSERT_TRUE(gm);
    }
    // A copy of `path` dropped onto the belt at z.
    GameObject* Drop(const std::string& path, float z) {
        GameObject* o = rt().Instantiate(path, {0, run_scene::kBeltTop + 0.4f, z}, Quaternion());
        EXPECT_TRUE(o) << path;
        return o;
    }
    // The player's finger goes down on the strike button and stays there.
    Ref<Button> HoldKick() {
        Ref<Button> kick = rt().Find("KickButton")->GetComponent<Button>();
        kick->Press();
        return kick;
    }
    bool Swinging() const { return ToolController::toolAnim && ToolController::toolAnim->GetBool("IsKick"); }
    int HeardCount(const std::string& prefix) {
        int n = 0;
        for (const std::string& clip : Heard()) n += clip.rfind(prefix, 0) == 0;
        return n;
    }
    void BackKey() {
        InputSample s;
        s.backKey = true;
        rt().SetInput(s);
        StepFrames(1);
    }
    Json RunRecordKeeper() { return Json::parse(DumpState(rt(), nullptr, nullptr))["keepers"]["RunRecord"]; }

    GameManager* gm = nullptr;
};

TEST_F(PlayedRun, EveryFatalEventIsRecordedWithItsCauseAndOutcome) {
    struct Row {
        const char* what;
        const char* scene;
        const char* item;  // dropped under the tool ("" none), or at the belt's start when riding
        bool rides;        // left to ride into the game-over zone instead of struck
        bool heartHeld;
        const char* cause;
        const char* outcome;
    };
    const Row rows[] = {
        {"a nail rides past the hammer", "Level_2", "Items/Nail", true, false, "ItemPassed", "RunLost"},
        {"the axe strikes the bare belt", "Level_1", "", false, false, "StrikeOnNothing", "RunLost"},
        {"the pickaxe strikes dynamite", "Level_3", "Items/Dynamite", false, false, "StruckDynamite", "RunLost"},
        {"the axe strikes a splinter", "Level_1", "Items/Splinter", false, false, "StrikeOnSplinter", "RunLost"},
        {"a held heart pays for the miss", "Level_5", "", false, true, "StrikeOnNothing", "HeartSpent"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        Enter(row.scene);
        ScoreController::Instance->AddPoint(3);
        if (*row.item) {
            Drop(row.item, row.rides ? run_scene::kSpawnZ : 0);
            if (!row.rides) gm->conveyorSpeed = 0;  // it waits under the tool
            Advance(0.5f);
        }
        if (row.heartHeld) gm->GiveHeart();
        if (!row.rides) {
            ASSERT_TRUE(Press("KickButton"));
        }
        Advance(row.rides ? 6.0f : 0.5f);

        ASSERT_EQ(RunRecord::Get().events().size(), 1u);
        const FatalEvent& e = RunRecord::Get().events().back();
        EXPECT_EQ(e.scene, row.scene);
        EXPECT_EQ(e.score, 3);
        EXPECT_EQ(gm->isGameOver, std::string(row.outcome) == "RunLost");
        Json keeper = RunRecordKeeper();
        EXPECT_EQ(keeper["lastCause"], row.cause);
        EXPECT_EQ(keeper["lastOutcome"], row.outcome);
        EXPECT_EQ(keeper["lastScene"], row.scene);
    }
}

TEST_F(PlayedRun, AFatalEventOnALostRunIsRefusedAndRecordedAsSuch) {
    Enter("Level_1");
    ASSERT_TRUE(Press("KickButton"));
    Advance(0.5f);
    ASSERT_TRUE(gm->isGameOver);
    // The game-over zone reports an item that rode on while the run ended.
    gm->ActivateHeart(LossCause::ItemPassed);
    ASSERT_EQ(RunRecord::Get().events().size(), 2u);
    EXPECT_EQ(RunRecord::Get().events().back().outcome, FatalOutcome::Refused);
    EXPECT_EQ(RunRecord::Get().events().back().state, "over");
    Json keeper = RunRecordKeeper();
    EXPECT_EQ(keeper["runsLost"], 1);
    EXPECT_EQ(keeper["refused"], 1);
    EXPECT_EQ(keeper["lost.StrikeOnNothing"], 1);
}

// ---- the strike button let go when it goes away -----------------------------------

TEST_F(PlayedRun, AStrikeButtonHeldThroughTheGameOverDoesNotSwingThePaidContinueAway) {
    rt().settings().SetInt(keys::kStar, 500);
    Enter("Level_1");
    ScoreController::Instance->AddPoint(11);  // enough for the continue offer
    Ref<Button> kick = HoldKick();
    Advance(0.5f);  // the swing lands on the bare belt
    ASSERT_TRUE(gm->isGameOver);
    EXPECT_FALSE(kick->gameObject().activeInHierarchy());
    EXPECT_FALSE(Swinging()) << "the hidden button let go";
    Advance(1.0f);
    ASSERT_TRUE(Press("ContinueButton"));
    Advance(3.0f);
    EXPECT_FALSE(gm->isGameOver) << "no swing without a finger on the button";
    EXPECT_EQ(RunRecord::Get().Count(FatalOutcome::RunLost), 1);
    EXPECT_TRUE(kick->gameObject().activeInHierarchy());
    kick->Release(true);  // the finger lifts at last: nothing more to let go
    EXPECT_FALSE(Swinging());
}

TEST_F(PlayedRun, TheGunStopsFiringWhenThePauseHidesItsButton) {
    Enter("Level_7");
    gm->conveyorSpeed = 0;
    Ref<Button> kick = HoldKick();
    Advance(0.5f);
    ASSERT_GT(HeardCount("shootSong"), 0);
    ASSERT_TRUE(Press("PauseButton"));
    Advance(0.3f);  // a volley already under way may still land
    Heard();
    Advance(2.0f);
    EXPECT_EQ(HeardCount("shootSong"), 0) << "no shots through the pause";
    ASSERT_TRUE(Press("ResumeButton"));
    Advance(2.0f);
    EXPECT_TRUE(kick->gameObject().activeInHierarchy());
    EXPECT_EQ(HeardCount("shootSong"), 0) << "nor after resuming";
    EXPECT_FALSE(Swinging());
}

TEST_F(PlayedRun, ASawPressHeldAsTheRunIsLeftDoesNotLoseTheNextSawRun) {
    struct Row {
        const char* what;
        bool pausedFirst;  // the pause takes the press's frame and hides the button
        bool stale;        // no finger: the press and a cut request are left over however the scene ended
    };
    const Row rows[] = {{"paused as it was pressed, then left", true, false},
                        {"left as it was pressed", false, false},
                        {"a press and a cut left over", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        Enter("Level_4");
        if (!row.stale) HoldKick();
        if (row.pausedFirst) {
            gm->Pause();
            StepFrames(2);
        }
        if (row.stale) {
            SawController::isPressed = true;
            ToolController::isCut = true;
        }
        LoadScene("Level_4");  // the restart or home button, then the saw again
        gm = GameManager::Instance.get();
        Advance(1.0f);
        EXPECT_FALSE(gm->isGameOver);
        EXPECT_EQ(RunRecord::Get().events().size(), 0u);
    }
}

// ---- the back key at a game over ------------------------------------------------------

TEST_F(PlayedRun, TheBackKeyLeavesAGameOverOnlyOnceTheRunIsBanked) {
    rt().settings().SetInt(keys::kStar, 4);
    Enter("Level_1");
    ScoreController::Instance->AddPoint(6);
    StarController::Instance->AddStar(3);
    ASSERT_TRUE(Press("KickButton"));  // a blow on the bare belt
    Advance(0.3f);
    ASSERT_TRUE(gm->isGameOver);
    BackKey();  // in the second before the game-over screen
    Advance(2.0f);
    ASSERT_EQ(rt().activeSceneName(), "Level_1") << "the back key waits for the screen";
    EXPECT_EQ(rt().settings().GetInt(keys::kStar), 7);
    EXPECT_TRUE(rt().settings().HasKey(keys::LastScore("Level_1")));
    EXPECT_EQ(ScoreController::Instance->BestScore(), 6);

    BackKey();  // one press leaves the screen
    Advance(3.0f);
    EXPECT_EQ(rt().activeSceneName(), "MainMenu");
    EXPECT_EQ(rt().settings().GetInt(keys::kStar), 7);
}

// ---- the continue and the rewards on the stored balance --------------------------------

TEST_F(PlayedRun, TheContinueIsCheckedAndChargedOnTheStoredBalance) {
    struct Row {
        const char* what;
        int storedAtContinue;  // the stored balance when the continue is pressed
        bool paid;
    };
    const Row rows[] = {
        {"the stored balance covers the price exactly", 20, true},
        {"the stored balance fell below the price under the screen", 12, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        rt().settings().SetInt(keys::kStar, 15);
        Enter("Level_1");
        ScoreController::Instance->AddPoint(11);
        StarController::Instance->AddStar(5);  // banked to 20; the price is 20
        ASSERT_TRUE(Press("KickButton"));
        Advance(1.5f);
        ASSERT_EQ(StarController::Instance->allStarValue, 20);
        EXPECT_TRUE(StarBank::Balanced(rt()));
        // Another writer of the store, not a flow of the run.
        rt().settings().SetInt(keys::kStar, row.storedAtContinue);
        StarBank::Reopen(rt());

        ASSERT_TRUE(Press("ContinueButton"));
        EXPECT_EQ(gm->isGameOver, !row.paid);
        const int after = row.paid ? row.storedAtContinue - 20 : row.storedAtContinue;
        EXPECT_EQ(rt().settings().GetInt(keys::kStar), after);
        EXPECT_EQ(StarController::Instance->allStarValue, after);
        EXPECT_EQ(rt().Find("StarStore") != nullptr, !row.paid) << "a refused continue opens the star store";
        EXPECT_TRUE(StarBank::Balanced(rt()));
        EXPECT_EQ(StarBank::Get().spent, row.paid ? 20 : 0);
    }
}

TEST_F(PlayedRun, ADoubledStarsVideoPaysTheRunOnceHoweverItsEventsArrive) {
    struct Row {
        const char* what;
        bool twice;
        float late;
    };
    const Row rows[] = {{"at once", false, 0}, {"twice", true, 0}, {"late and twice", true, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        rt().settings().SetInt(keys::kStar, 40);
        Enter("Level_1");
        Advance(2.6f);  // the first video is asked for and loaded
        h.ads->video.answerTwice = row.twice;
        h.ads->video.lateSeconds = row.late;
        StarController::Instance->AddStar(6);
        ASSERT_TRUE(Press("KickButton"));
        Advance(1.5f);
        ASSERT_EQ(rt().settings().GetInt(keys::kStar), 46);
        ASSERT_TRUE(Press("X2StarsButton"));
        Advance(row.late + 8.0f);
        EXPECT_EQ(rt().settings().GetInt(keys::kStar), 52);
        EXPECT_EQ(StarBank::Get().banked, 6);
        EXPECT_EQ(StarBank::Get().rewarded, 6);
        EXPECT_TRUE(StarBank::Balanced(rt()));
        EXPECT_EQ(StarController::Instance->allStarValue, 52);
    }
}

// ---- the tutorial's hand-over to the normal run -----------------------------------------

TEST_F(PlayedRun, AQuickDoubleTapEndsTheTutorialWithoutItsLateStepsReachingTheNormalRun) {
    for (const char* scene : {"Level_1", "Level_2", "Level_3", "Level_5"}) {
        SCOPED_TRACE(scene);
        Boot();
        // Finishing one tutorial marks them all: each row starts as a fresh install.
        for (int m = 1; m <= 6; ++m) rt().settings().DeleteKey("TutorialLevel_" + std::to_string(m));
        Enter(scene, true, false);
        EXPECT_FALSE(rt().Find("PauseButton")) << "no pause button while the tutorial runs";
        Advance(3.2f);
        ASSERT_FLOAT_EQ(gm->conveyorSpeed, 0) << "the belt waits under the first item";
        ASSERT_TRUE(Press("KickButton"));
        ASSERT_TRUE(Press("KickButton"));  // its press is the third call: the tutorial is over
        ASSERT_EQ(rt().settings().GetInt(keys::Tutorial(scene)), 1);
        EXPECT_TRUE(rt().Find("PauseButton")) << "the normal run can be paused";

        // The first tap's second item and stop were due 0.5 s and 3.5 s after it; the
        // normal run's first item cannot have ridden past the tool yet.
        int stoppedFrames = 0;
        for (int i = 0; i < 4.4 * 60; ++i) {
            StepFrames(1);
            if (i > 30 && gm->conveyorSpeed == 0) ++stoppedFrames;
        }
        EXPECT_EQ(stoppedFrames, 0) << "the belt keeps running";
        EXPECT_FALSE(rt().Find("TutorialImage"));
        EXPECT_FALSE(gm->isGameOver);
        ASSERT_TRUE(Press("PauseButton"));
        EXPECT_TRUE(gm->isPaused);
    }
}

// ---- the lose clip ----------------------------------------------------------------------

TEST_F(PlayedRun, EveryModeWithALoseClipPlaysItOnceAtItsGameOver) {
    struct Row {
        const char* scene;
        const char* clip;
    };
    const Row rows[] = {{"Level_1", "loseSoungs[0]"}, {"Level_6", "loseSoungs[5]"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        Boot();
        Enter(row.scene);
        Heard();
        if (row.scene == std::string("Level_6")) {
            // A touch on the empty belt: the sneaker stamps on nothing.
            Vector3 at = Camera::main(rt())->WorldToScreenPoint({0.2f, 1.0f, -2.0f});
            rt().SetInput(InputSample{true, {at.x, at.y}});
            StepFrames(1);
            rt().SetInput(InputSample{false, {at.x, at.y}});
        } else {
            ASSERT_TRUE(Press("KickButton"));
        }
        Advance(0.5f);
        ASSERT_TRUE(gm->isGameOver);
        gm->ActivateHeart(LossCause::ItemPassed);  // a second report of the lost run
        Advance(3.0f);
        int n = 0;
        for (const std::string& clip : Heard()) n += clip == row.clip;
        EXPECT_EQ(n, 1);
    }
}

}  // namespace
}  // namespace bs
