/*
 * Drives a whole run through the GameManager: start, pause and resume, heart recovery, game over,
 * paid continue and the timed advert. A test writes stored settings first, because the scene reads
 * them while starting, then calls Enter and moves time on with Advance. Results are read from
 * named scene objects, animator states, stored values, host calls, clips heard and log lines. Much
 * of it concerns delayed steps that come due after the state has changed, so the exact seconds
 * matter: the grace after a pause lasts 1 s, and a recovery shows its big heart for 1.3 s and
 * returns the belt at 1.5 s.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "ads/ADManager.h"
#include "menu/PressedSwipeDisabler.h"
#include "run/GameModesController.h"
#include "run/LogCapture.h"
#include "run/RunRecord.h"
#include "run/RunSceneKit.h"
#include "services/SoundController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

// Adds to the runtime fixture the log capture, the entry into a run scene and short lookups by
// object name. The raw gm pointer is taken in Enter and belongs to that scene, so it must be taken
// again after a new boot.
class Run : public test::RuntimeFixture {
protected:
    Run() { withContent = false; }

    void SetUp() override {
        // Comes first because the log's path is built from the base fixture's dataDir. TearDown
        // goes the other way round and closes the log before the base cleans up.
        RuntimeFixture::SetUp();
        log = std::make_unique<test::LogCapture>(dataDir + "/run.log");
    }
    void TearDown() override {
        log.reset();
        RuntimeFixture::TearDown();
    }

    void Enter(const std::string& scene = "Level_1", test::RunSceneOptions opt = {}) {
        test::RegisterToolTemplates(rt());
        // Captures the name and options by value, since the builder runs later, when the scene is
        // loaded, and may run again on a reload.
        rt().RegisterScene(scene, [scene, opt](Runtime& r) { test::BuildRunScene(r, scene, opt); });
        rt().RegisterScene("MainMenu", [](Runtime& r) {
            // A bare menu is enough here: the tests check that the run was left and what was
            // stored, not what the menu shows.
            BuildPersistentServices(r);
            r.CreateObject("MenuMarker");
        });
        LoadScene(scene);
        StepFrames(1);
        ASSERT_TRUE(GameManager::Instance);
        gm = GameManager::Instance.get();
        // Host calls and clips from the start of the scene are thrown away and the log is marked,
        // so a test counts just what its own actions cause. Anything a test wants to see from the
        // load itself cannot be checked through Enter.
        h.host->TakeCalls();
        Heard();
        log->Mark();
    }

    void BackKey() {
        InputSample s;
        s.backKey = true;
        rt().SetInput(s);
        StepFrames(1);
    }
    GameObject* Obj(const char* name) { return rt().Find(name); }
    bool Shown(const char* name) { return rt().Find(name) != nullptr; }
    Animator* AnimOf(const char* name) {
        GameObject* o = rt().Find(name);
        return o ? o->GetComponent<Animator>() : nullptr;
    }
    // Returns a text even without the object or its animator, so a comparison fails with a
    // readable value and not with a null pointer.
    std::string StateOf(const char* name) {
        Animator* a = AnimOf(name);
        return a ? a->currentStateName() : "<absent>";
    }
    // TakeCalls empties the host's list. A second count, even for another method, sees just the
    // calls made since the first, so a test that needs several methods should use HostMethods
    // once.
    int HostCalls(const std::string& method) {
        int n = 0;
        for (auto& c : h.host->TakeCalls())
            if (c.method == method) ++n;
        return n;
    }
    std::vector<std::string> HostMethods() {
        std::vector<std::string> out;
        for (auto& c : h.host->TakeCalls()) out.push_back(c.method);
        return out;
    }
    bool HeardClip(const std::string& clip) {
        auto heard = Heard();
        return std::find(heard.begin(), heard.end(), clip) != heard.end();
    }
    int Stored(const std::string& key) { return rt().settings().GetInt(key); }
    // Ends the run and lets the game-over screen come up.
    void LoseRun() {
        // Needs a run in play and no held heart, since a held one would be spent and the run would
        // go on. The 1.1 s cover the one-second delay before the panel.
        gm->ActivateHeart();
        Advance(1.1f);
    }
    // An item riding the belt (or lying elsewhere when parent is null).
    GameObject* Item(const char* name, const char* tag, const char* parent) {
        // Without a parent the object stands outside both conveyors, which is how the recovery
        // test tells items on the belt from the others.
        GameObject* o = rt().CreateObject(name, parent ? rt().Find(parent) : nullptr);
        o->tag = tag;
        return o;
    }

    std::unique_ptr<test::LogCapture> log;
    GameManager* gm = nullptr;
};

// ---- starting a run ---------------------------------------------------------------

TEST_F(Run, StartEquipsStoredToolUnderMountAndTakesSceneSpeedAsTarget) {
    // Stored before Enter, because the tool is chosen while the scene starts.
    rt().settings().SetInt("ToolLevel_1", 1);
    Enter();
    GameObject* tool = Obj("Axe_1(Clone)");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->transform().parent(), &Obj("ToolMount")->transform());
    EXPECT_FLOAT_EQ(tool->transform().position().z, 3.0f);
    // Checks that the stored tool replaces tool zero and does not come in addition to it.
    EXPECT_EQ(Obj("Axe_0(Clone)"), nullptr);
    EXPECT_FLOAT_EQ(gm->tempSpeed, 2.0f);
    EXPECT_FALSE(gm->isGameOver || gm->isPaused || gm->isAddHeart || gm->isGameOverZone);
}

TEST_F(Run, StoredToolWithoutTemplateFallsBackToToolZeroWithLogLine) {
    struct Row {
        const char* what;
        int stored;
    };
    const Row rows[] = {
        {"beyond the last template", 7},
        {"negative", -3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows boot again for a fresh start. Settings come after the boot and before the scene
        // is loaded, in that order.
        Boot();
        rt().settings().SetInt("ToolLevel_1", row.stored);
        // This test loads the scene by hand because the log line is written during the start.
        // Enter would mark the log after that and the count would be zero.
        log->Mark();
        test::RegisterToolTemplates(rt());
        rt().RegisterScene("Level_1", [](Runtime& r) { test::BuildRunScene(r, "Level_1"); });
        LoadScene("Level_1");
        StepFrames(1);
        EXPECT_NE(Obj("Axe_0(Clone)"), nullptr);
        EXPECT_EQ(log->RecentCount("GameManager: инструмент " + std::to_string(row.stored)), 1);
        EXPECT_EQ(Stored("ToolLevel_1"), row.stored) << "the stored choice is kept";
    }
}

TEST_F(Run, StoredBestScoreMarksTutorialDoneWithoutOverflow) {
    struct Row {
        const char* what;
        int a, b;
        int mark;  // "TutorialLevel_2" afterwards
    };
    // The score is stored as two ints whose sum is the real value, e.g. -50 + 107 = 57. INT_MAX +
    // 1 is positive but would wrap to a negative int, and INT_MIN - 1 is negative but would wrap
    // to a positive one, so the sum needs a wider type to give the right mark.
    const Row rows[] = {
        {"split parts of 57", -50, 107, 1},
        {"no score yet", 0, 0, 0},
        {"negative sum", -5, 3, 0},
        {"parts whose int sum wraps negative", INT_MAX, 1, 1},
        {"parts whose int sum wraps positive", INT_MIN, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        // Removes a mark that may already exist, so a 1 found afterwards was written by this load.
        rt().settings().DeleteKey("TutorialLevel_2");
        rt().settings().SetInt("b_qarLevel_2", row.a);
        rt().settings().SetInt("b_qar_kLevel_2", row.b);
        test::RegisterToolTemplates(rt());
        rt().RegisterScene("Level_2", [](Runtime& r) { test::BuildRunScene(r, "Level_2"); });
        LoadScene("Level_2");
        EXPECT_EQ(Stored("TutorialLevel_2"), row.mark);
    }
}

TEST_F(Run, StoredSwitchesMuteOrUnmuteAndOddValuesChangeNothing) {
    struct Row {
        const char* what;
        int sounds;
        const char* picture;  // on the pause panel's sound image
        bool effectsHeard;
    };
    // A stored 0 means sound on and 1 means off. For 5 neither branch applies: the picture stays
    // unset and effects remain audible.
    const Row rows[] = {
        {"sound on", 0, "sound_on", true},
        {"sound off", 1, "sound_off", false},
        {"out of range", 5, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        rt().settings().SetInt("Sounds", row.sounds);
        Enter();
        auto* image = Obj("SoundImage")->GetComponent<Image>();
        // An image without a sprite reads as an empty name, which is what the out-of-range row
        // expects.
        EXPECT_EQ(image->sprite ? image->sprite->name : "", row.picture);
        SoundController::Instance->PlayAudio(SoundController::Instance->errorSound);
        EXPECT_EQ(HeardClip("errorSound"), row.effectsHeard);
    }
}

// ---- back key and focus -----------------------------------------------------------

TEST_F(Run, FirstBackPressPausesSecondLeavesForMenuStoringTheMode) {
    // The two values differ on purpose: after leaving, StartingPage must have changed from 5 to
    // the mode's 2, while GameMode stays as it was.
    rt().settings().SetInt("GameMode", 2);
    rt().settings().SetInt("StartingPage", 5);
    Enter("Level_3");
    BackKey();
    EXPECT_TRUE(gm->isPaused);
    EXPECT_TRUE(Shown("PausePanel"));
    EXPECT_EQ(HostCalls("ShowPause"), 1);
    // The frames let the pause take effect in the scene and the camera's animator reach its new
    // state.
    StepFrames(2);
    EXPECT_FALSE(Shown("Spawner"));
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0.0f);
    EXPECT_EQ(StateOf("Camera"), "IsUp");

    BackKey();
    StepFrames(2);
    EXPECT_EQ(rt().activeSceneName(), "MainMenu");
    EXPECT_EQ(Stored("GameMode"), 2);
    EXPECT_EQ(Stored("StartingPage"), 2);
    EXPECT_EQ(HostCalls("ShowHome"), 1);
}

TEST_F(Run, OneBackPressLeavesTheGameOverScreen) {
    Enter();
    LoseRun();
    ASSERT_TRUE(Shown("GameOverPanel"));
    // Drops the calls made by the game-over sequence, so the zero below is about the back key.
    h.host->TakeCalls();
    BackKey();
    EXPECT_EQ(HostCalls("ShowPause"), 0) << "the game-over screen is not paused first";
    StepFrames(2);
    EXPECT_EQ(rt().activeSceneName(), "MainMenu");
}

TEST_F(Run, AfterPaidContinueTheNextBackPressPausesAgain) {
    // Enough for the price of 20, so Continue is paid and clears isGameOver.
    rt().settings().SetInt("Star", 50);
    Enter();
    LoseRun();
    gm->Continue();
    ASSERT_FALSE(gm->isGameOver);
    // Lets the restart finish. The key is then pressed in ordinary play, and it must pause as in a
    // new run instead of leaving as it did on the game-over screen.
    Advance(2.0f);
    BackKey();
    StepFrames(2);
    EXPECT_TRUE(gm->isPaused);
    EXPECT_EQ(rt().activeSceneName(), "Level_1");
}

// Losing focus pauses a run in play or in recovery. It must not undo a pause, which a plain toggle
// would do, nor act on a finished run, a tutorial or the resume grace.
TEST_F(Run, FocusLossPausesWhateverTheRunUnlessItsTutorialIsUnderWay) {
    struct Row {
        const char* what;
        int tutorialMark;
        bool tutorial;  // the scene has a tutorial
        int state;      // 0 playing, 1 over, 2 paused, 3 resume grace, 4 heart recovery
        bool pausedAfter;
    };
    const Row rows[] = {
        {"playing, tutorial done", 1, true, 0, true},
        {"the tutorial under way", 0, true, 0, false},
        // the saw, cockroach and gun modes: no tutorial, so their mark stays 0
        {"playing, a mode without a tutorial", 0, false, 0, true},
        {"playing, odd tutorial mark (no tutorial starts)", 2, true, 0, true},
        {"in a heart recovery", 1, true, 4, true},
        {"run over", 1, true, 1, false},
        {"already paused stays paused", 1, true, 2, true},
        {"in the resume grace", 1, true, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        rt().settings().SetInt("TutorialLevel_1", row.tutorialMark);
        rt().settings().SetInt("GameMode", 0);
        // Differs from GameMode's 0, so the stored page shows whether ChangeMode ran: it becomes 0
        // if it did and stays 4 if not.
        rt().settings().SetInt("StartingPage", 4);
        Enter("Level_1", {.tutorial = row.tutorial});
        if (row.state == 1) LoseRun();
        // One call pauses and a second one resumes, which leaves state 3 in the grace that follows
        // a resumption.
        if (row.state == 2 || row.state == 3) gm->Pause();
        if (row.state == 3) gm->Pause();
        if (row.state == 4) {
            gm->isAddHeart = true;
            gm->ActivateHeart();
        }
        StepFrames(1);
        h.host->TakeCalls();
        rt().QueueFocusChange(false);
        StepFrames(1);
        EXPECT_EQ(gm->isPaused, row.pausedAfter);
        // A run that was already paused ends up paused without the focus change having done it, so
        // its page must still be 4.
        bool pausedByFocus = row.state != 2 && row.pausedAfter;
        EXPECT_EQ(Stored("StartingPage"), pausedByFocus ? 0 : 4) << "ChangeMode runs with the focus pause only";
    }
}

// ---- pause and resume -------------------------------------------------------------

TEST_F(Run, ResumeBringsBeltBackAfterOneSecondOfGrace) {
    Enter();
    gm->Pause();
    StepFrames(2);
    ASSERT_FLOAT_EQ(gm->conveyorSpeed, 0.0f);
    EXPECT_FALSE(Shown("KickButton"));
    EXPECT_FALSE(Shown("GoIndecator"));

    // Pause is a toggle: this second call starts the resumption. isPaused falls at once and
    // isPauseFlag marks the grace until the belt is back.
    gm->Pause();
    EXPECT_FALSE(gm->isPaused);
    EXPECT_TRUE(gm->isPauseFlag);
    EXPECT_TRUE(Shown("GoIndecator"));
    // After 0.6 s the panel is already hidden but the belt still stands, so the two steps have
    // separate delays. At 1.1 s in total the grace is over.
    Advance(0.6f);
    EXPECT_FALSE(Shown("PausePanel"));
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0.0f);
    Advance(0.5f);
    EXPECT_FALSE(gm->isPauseFlag);
    EXPECT_TRUE(Shown("KickButton"));
    EXPECT_TRUE(Shown("Spawner"));
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 2.0f);
}

TEST_F(Run, CockroachSceneFreezesRunnersWhilePausedAndReleasesAfterGrace) {
    Enter("Level_6");
    GameObject* roach = Item("Roach", "Cockroach", nullptr);
    // The animator sits on a child of the tagged object, while the clock below carries its own.
    // The freeze has to look below the tagged object as well as on it.
    auto* legs = rt().CreateObject("Legs", roach)->AddComponent<Animator>();
    GameObject* clock = Item("Clock", "Clock", nullptr);
    auto* hands = clock->AddComponent<Animator>();
    // Neither a cockroach nor a clock, so its animator must keep running while the run is paused.
    GameObject* other = Item("Other", "Stump", nullptr);
    auto* otherAnim = other->AddComponent<Animator>();
    gm->Pause();
    EXPECT_FALSE(legs->enabled());
    EXPECT_FALSE(hands->enabled());
    EXPECT_TRUE(otherAnim->enabled());
    gm->Pause();
    Advance(0.5f);
    EXPECT_FALSE(legs->enabled()) << "frozen through the grace";
    Advance(0.6f);
    EXPECT_TRUE(legs->enabled());
    EXPECT_TRUE(hands->enabled());
}

TEST_F(Run, PauseDoesNothingWhileTheTutorialRuns) {
    rt().settings().SetInt("TutorialLevel_1", 0);
    Enter("Level_1", {.tutorial = true});
    ASSERT_FALSE(Shown("Spawner")) << "the tutorial keeps the run off";
    gm->Pause();
    EXPECT_FALSE(gm->isPaused);
    EXPECT_FALSE(Shown("PausePanel"));
    EXPECT_EQ(HostCalls("ShowPause"), 0);
    BackKey();
    EXPECT_FALSE(gm->isPaused);
    // Longer than the one-second grace. If a refused pause had still scheduled a resumption, the
    // spawner would be on by now.
    Advance(1.5f);
    EXPECT_FALSE(Shown("Spawner")) << "no resume switched the run on";
}

// ---- hearts and the fatal event ---------------------------------------------------

TEST_F(Run, HeldHeartIsSpentAndTheBeltReturnsAtTargetSpeed) {
    Enter();
    // Differs from the scene's 2.0, so the belt's return shows that the current target is used and
    // not the speed from the start.
    gm->tempSpeed = 2.5f;
    gm->isAddHeart = true;
    // Shows the heart icon. The line before sets the flag that ActivateHeart actually spends, and
    // the test needs both to see them go together.
    gm->EnableHeart(true);
    ASSERT_TRUE(Shown("Heart"));

    gm->ActivateHeart();
    EXPECT_TRUE(gm->isHeartAnim);
    EXPECT_FALSE(gm->isAddHeart);
    EXPECT_FALSE(Shown("Heart"));
    EXPECT_TRUE(Shown("BigHeart"));
    Advance(0.2f);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0.0f);
    EXPECT_FALSE(Shown("Spawner"));
    EXPECT_FLOAT_EQ(AnimOf("Axe_0(Clone)")->speed, 0.0f) << "the tool freezes during the recovery";
    // Now at 1.25 s, just before the big heart goes at 1.3 s. The next step reaches 1.35 s with
    // the heart gone and the belt still at rest, and the last one 1.55 s, after the belt's return
    // at 1.5 s.
    Advance(1.05f);
    EXPECT_TRUE(Shown("BigHeart"));
    Advance(0.1f);
    EXPECT_FALSE(Shown("BigHeart"));
    EXPECT_FALSE(gm->isHeartAnim);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0.0f);
    Advance(0.2f);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 2.5f);
    EXPECT_TRUE(Shown("Spawner"));
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_FALSE(Shown("GameOverPanel"));
    EXPECT_EQ(HostCalls("ShowWinAndLose"), 0);

    // The first event used up the heart, so this one finds none.
    gm->ActivateHeart();
    EXPECT_TRUE(gm->isGameOver) << "a second fatal event without a heart ends the run";
}

TEST_F(Run, MissWithAHeldHeartIsShownThenClearedAndTheToolReleased) {
    // The miss has to come from the tool itself, so the scene is built with its striker and the
    // test does not call ActivateHeart.
    Enter("Level_1", {.striker = true});
    gm->isAddHeart = true;
    ToolController::isCut = true;  // a swing's impact with nothing in front of the tool
    StepFrames(2);
    EXPECT_TRUE(Shown("WoodBeside"));
    EXPECT_TRUE(gm->isHeartAnim);
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_TRUE(HeardClip("axeMissSound"));
    Advance(0.2f);
    ASSERT_FLOAT_EQ(AnimOf("Axe_0(Clone)")->speed, 0.0f);
    // 1.4 s after the miss, past the end of the recovery at 1.3 s, when both the sign and the
    // freeze must be gone.
    Advance(1.2f);
    EXPECT_FALSE(Shown("WoodBeside"));
    EXPECT_FLOAT_EQ(AnimOf("Axe_0(Clone)")->speed, 1.0f);
}

TEST_F(Run, RecoveryClearsOnlyTheModesItemsStillOnTheBelt) {
    Enter();
    // A Ref turns false once its object is destroyed, so it can still be asked after the clearing,
    // where a plain pointer could not.
    Ref<GameObject> onBelt1 = Item("A", "Stump", "Conveyor1");
    Ref<GameObject> onBelt2 = Item("B", "Stump", "Conveyor2");
    Ref<GameObject> star = Item("C", "Star", "Conveyor1");
    Ref<GameObject> offBelt = Item("D", "Stump", nullptr);
    gm->isAddHeart = true;
    gm->ActivateHeart();
    // At 1.2 s the items are still there and at 1.4 s they are gone, which ties the clearing to
    // the end of the big heart and not to the fatal event.
    Advance(1.2f);
    EXPECT_TRUE(onBelt1 && onBelt2);
    Advance(0.2f);
    EXPECT_FALSE(onBelt1);
    EXPECT_FALSE(onBelt2);
    EXPECT_TRUE(star);
    EXPECT_TRUE(offBelt);
}

TEST_F(Run, FatalEventShowsGameOverOneSecondLaterAndBanksTheRun) {
    rt().settings().SetInt("Star", 5);
    Enter();
    StarController::Instance->AddStar(3);
    gm->ActivateHeart();
    EXPECT_TRUE(gm->isGameOver);
    EXPECT_FALSE(Shown("StarsInGame0"));
    EXPECT_FALSE(Shown("KickButton"));
    StepFrames(1);
    EXPECT_EQ(StateOf("Camera"), "IsBeside");
    // Still inside the one-second delay: the tool is frozen, but no panel is shown and the three
    // stars are not yet in the stored balance.
    Advance(0.6f);
    EXPECT_FLOAT_EQ(AnimOf("Axe_0(Clone)")->speed, 0.0f) << "frozen after animStopTime";
    EXPECT_FALSE(Shown("GameOverPanel"));
    EXPECT_EQ(Stored("Star"), 5);
    Advance(0.45f);
    EXPECT_TRUE(Shown("GameOverPanel"));
    // 5 stored plus 3 from the run, added together with the panel's appearance.
    EXPECT_EQ(Stored("Star"), 8);
    EXPECT_TRUE(rt().settings().HasKey("LastScoreLevel_1"));
    EXPECT_EQ(HostCalls("ShowWinAndLose"), 1);
    StepFrames(1);
    EXPECT_EQ(StateOf("GameOverSlide"), "IsUp");
    EXPECT_EQ(StateOf("Camera"), "IsUp");
}

TEST_F(Run, CockroachSceneKeepsTheCameraStillAtGameOver) {
    Enter("Level_6");
    gm->ActivateHeart();
    StepFrames(2);
    EXPECT_EQ(StateOf("Camera"), "Idle");
}

TEST_F(Run, FatalEventWhileOverDoesNotRestartTheSequence) {
    rt().settings().SetInt("Star", 5);
    Enter();
    StarController::Instance->AddStar(4);
    gm->ActivateHeart();
    Advance(0.5f);
    // Set after the run was lost. Without a check for a finished run, the next event would spend
    // it and start a recovery on the game-over screen.
    gm->isAddHeart = true;  // a heart struck as the run ended
    gm->ActivateHeart();
    EXPECT_TRUE(gm->isAddHeart) << "the late event spends nothing";
    EXPECT_FALSE(Shown("BigHeart"));
    // Long enough for a second sequence to have banked again, which would give 13 stars and a
    // second host call.
    Advance(2.0f);
    EXPECT_EQ(Stored("Star"), 9) << "the run is banked once";
    EXPECT_EQ(HostCalls("ShowWinAndLose"), 1);
    EXPECT_EQ(log->RecentCount("отклонено (over)"), 1);
}

TEST_F(Run, PendingRestartOfTheBeltDoesNothingOnceTheRunIsOver) {
    Enter();
    gm->isAddHeart = true;
    gm->ActivateHeart();
    Advance(1.4f);  // the big heart is gone, the belt comes back at 1.5 s
    ASSERT_FALSE(gm->isHeartAnim);
    // Accepted, because the heart animation is over although the belt is not back. The run ends
    // with the belt's return still pending 0.1 s away.
    gm->ActivateHeart();
    ASSERT_TRUE(gm->isGameOver);
    Advance(1.5f);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0.0f);
    EXPECT_FALSE(Shown("Spawner"));
    EXPECT_FALSE(Shown("UiPanel"));
}

TEST_F(Run, APauseWithinASecondOfResumingKeepsItsPanelAndItsStillBelt) {
    Enter();
    gm->Pause();
    StepFrames(1);
    gm->Pause();
    Advance(0.3f);
    // This third call comes 0.3 s into the grace, so the steps scheduled by the first resumption
    // are still waiting. They must notice the new pause when they come due and leave the scene
    // alone.
    gm->Pause();
    Advance(1.0f);  // the first resume's panel hide, belt start and grace end came due
    EXPECT_TRUE(gm->isPaused);
    EXPECT_FALSE(gm->isPauseFlag);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0.0f);
    EXPECT_FALSE(Shown("Spawner"));
    EXPECT_FALSE(Shown("UiPanel"));
    EXPECT_TRUE(Shown("PausePanel"));
    EXPECT_FALSE(Shown("KickButton"));
    EXPECT_TRUE(rt().physicsHeld());
    // A second resumption has to run its full delays again: the panel goes first, and the belt
    // returns after a second.
    gm->Pause();
    Advance(0.6f);
    EXPECT_FALSE(Shown("PausePanel"));
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0.0f);
    Advance(0.5f);
    EXPECT_FALSE(gm->isPauseFlag);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 2.0f);
    EXPECT_TRUE(Shown("Spawner"));
    EXPECT_TRUE(Shown("KickButton"));
}

TEST_F(Run, ARecoveryOrAContinueInterruptedByAPauseEndsAfterTheResumption) {
    // The pause falls between the scheduled steps of a recovery or restart. The steps must not
    // start the belt behind the pause panel, yet their effect must not be lost either, or the tool
    // would stay frozen after resuming.
    struct Row {
        const char* what;
        bool continued;  // a paid continue's restart, else a heart recovery
        float pauseAt;   // seconds after the fatal event or the continue
    };
    const Row rows[] = {
        {"heart recovery, paused early", false, 0.5f},
        {"heart recovery, paused between the big heart's end and the belt", false, 1.4f},
        {"continue, paused before the big heart's end", true, 1.2f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        rt().settings().SetInt("Star", 100);
        Enter("Level_1", {.striker = true});
        if (row.continued) {
            LoseRun();
            gm->Continue();
            ASSERT_FALSE(gm->isGameOver);
        } else {
            gm->isAddHeart = true;
            gm->ActivateHeart();
        }
        Advance(row.pauseAt);
        // Pauses through loss of focus, which can interrupt a run at whatever moment it has
        // reached.
        rt().QueueFocusChange(false);
        StepFrames(1);
        ASSERT_TRUE(gm->isPaused);
        Advance(2.0f);  // every step of the recovery or restart came due
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0.0f) << "the pending restart left the belt alone";
        EXPECT_FALSE(Shown("Spawner"));
        EXPECT_FALSE(Shown("KickButton"));
        EXPECT_TRUE(Shown("PausePanel"));
        EXPECT_FLOAT_EQ(AnimOf("Axe_0(Clone)")->speed, 0.0f);

        gm->Pause();
        // One grace is enough for everything left over: big heart gone, tool released, buttons and
        // belt back.
        Advance(1.1f);
        EXPECT_FALSE(Shown("BigHeart"));
        EXPECT_FALSE(gm->isHeartAnim);
        EXPECT_FLOAT_EQ(AnimOf("Axe_0(Clone)")->speed, 1.0f) << "the tool is released";
        EXPECT_TRUE(Shown("KickButton"));
        EXPECT_TRUE(Shown("StarsInGame0"));
        EXPECT_TRUE(Shown("Spawner"));
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, 2.0f);
        // No heart is held, so ending the run proves that no flag of the recovery or restart still
        // blocks fatal events.
        gm->ActivateHeart();
        EXPECT_TRUE(gm->isGameOver) << "the run is in play again";
    }
}

TEST_F(Run, FatalEventsOutsidePlayAreRefusedAndRecorded) {
    struct Row {
        // Serves both as the recipe for reaching the state and as the name RunRecord is expected
        // to store, so the two must be spelled alike.
        const char* state;
    };
    const Row rows[] = {{"paused"}, {"resuming"}, {"recovering"}, {"restarting"}, {"over"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        Boot();
        rt().settings().SetInt("Star", 100);
        Enter();
        const std::string state = row.state;
        if (state == "paused" || state == "resuming") gm->Pause();
        if (state == "resuming") gm->Pause();
        if (state == "recovering") {
            gm->isAddHeart = true;
            gm->ActivateHeart();
        }
        // "restarting" goes through a lost run as well, and the paid continue on the next line
        // takes it out of "over".
        if (state == "restarting" || state == "over") LoseRun();
        if (state == "restarting") gm->Continue();
        StepFrames(2);
        // Counted after the set-up, since the record may already hold refusals. Just the late
        // event may add to it.
        const int before = RunRecord::Get().Count(FatalOutcome::Refused);
        // True for "over" and false for the other four, so the same check covers both a run that
        // stays lost and one that goes on.
        const bool wasOver = gm->isGameOver;
        // Given after the set-up, because "recovering" has just spent its own heart. A refused
        // event must leave this one untouched.
        gm->isAddHeart = true;
        gm->ActivateHeart();
        EXPECT_EQ(gm->isGameOver, wasOver);
        EXPECT_TRUE(gm->isAddHeart) << "no heart is spent";
        ASSERT_EQ(RunRecord::Get().Count(FatalOutcome::Refused), before + 1);
        EXPECT_EQ(RunRecord::Get().events().back().state, state);
    }
}

TEST_F(Run, PauseHoldsTheToolAndThePhysicsAndResumingGivesBackTheToolsOwnSpeed) {
    Enter("Level_1", {.striker = true});
    Animator* tool = AnimOf("Axe_0(Clone)");
    ASSERT_NE(tool, nullptr);
    gm->Pause();
    EXPECT_FLOAT_EQ(tool->speed, 0.0f);
    EXPECT_TRUE(rt().physicsHeld());
    // Physics and the tool are held by themselves. Stopping the clock would also stop timers that
    // have to go on during a pause.
    EXPECT_FLOAT_EQ(rt().time.timeScale, 1.0f) << "the clock is left alone";
    gm->Pause();
    // At 0.9 s the grace still holds tool and physics, and at 1.1 s both are free, in step with
    // the belt.
    Advance(0.9f);
    EXPECT_FLOAT_EQ(tool->speed, 0.0f) << "held through the grace";
    EXPECT_TRUE(rt().physicsHeld());
    Advance(0.2f);
    EXPECT_FLOAT_EQ(tool->speed, 1.0f) << "released with the belt";
    EXPECT_FALSE(rt().physicsHeld());

    // A recovery freezes the tool 0.05 s after the fatal event: here inside the pause.
    gm->isAddHeart = true;
    gm->ActivateHeart();
    rt().QueueFocusChange(false);
    StepFrames(1);
    ASSERT_TRUE(gm->isPaused);
    Advance(0.2f);
    gm->Pause();
    // The window is narrow: the grace needs 1 s, and with the 0.2 s before it and the frame
    // stepped above the time is a little over 1.23 s, still short of 1.3 s. A longer step would
    // pass the recovery's end and test nothing.
    Advance(1.03f);  // the grace is over, the recovery not yet (it ends 1.3 s after the event)
    ASSERT_FALSE(gm->isPauseFlag);
    EXPECT_FLOAT_EQ(tool->speed, 0.0f) << "the run's own freeze is what the grace's end gives back";
    Advance(0.3f);
    EXPECT_FLOAT_EQ(tool->speed, 1.0f) << "released by the end of the recovery";

    // Leaving the scene paused leaves no hold behind.
    gm->Pause();
    ASSERT_TRUE(rt().physicsHeld());
    // The hold lives in the runtime, which outlasts the scene, so leaving has to release it or the
    // next run would start with still physics.
    LoadScene("Level_1");
    EXPECT_FALSE(rt().physicsHeld());
}

// ---- the periodic advert ----------------------------------------------------------

TEST_F(Run, AdvertTimerRunsOnGameTimeThroughPausesAndGameOver) {
    struct Row {
        const char* what;
        float timeScale;
        float seconds;  // unscaled
        int adverts;
    };
    // Advance counts unscaled seconds and the timer scaled ones: 59 s at half speed make 29.5 s
    // and no advert, 60.2 s make 30.1 s and one.
    const Row rows[] = {
        {"29 s of play", 1.0f, 29.0f, 0},
        {"30 s of play", 1.0f, 30.1f, 1},
        {"half speed needs twice as long", 0.5f, 59.0f, 0},
        {"half speed after 60 s", 0.5f, 60.2f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        Enter();
        rt().time.timeScale = row.timeScale;
        Advance(row.seconds);
        EXPECT_EQ(HostCalls("Show30sYS"), row.adverts);
    }
    Boot();
    Enter();
    // The parts add up to 20 + 2 + 1.1 + 8 = 31.1 s. Leaving out either the pause or the time
    // after the loss would keep the sum below 30, so the single advert shows that both count.
    gm->Pause();
    Advance(20.0f);
    gm->Pause();
    Advance(2.0f);
    LoseRun();
    Advance(8.0f);
    EXPECT_EQ(HostCalls("Show30sYS"), 1) << "paused and game-over time counts";
}

// ---- continue ---------------------------------------------------------------------

TEST_F(Run, RefusedContinueOpensStarStoreAndChargesNothing) {
    rt().settings().SetInt("Star", 10);
    Enter();
    StarController::Instance->AddStar(5);  // price 20, balance 15 after banking
    LoseRun();
    h.host->TakeCalls();
    gm->Continue();
    EXPECT_TRUE(gm->isGameOver);
    EXPECT_EQ(Stored("Star"), 15);
    EXPECT_TRUE(Shown("StarStore"));
    // Swiping the islands is switched off while the store lies over them, and closing the store
    // turns it on again.
    EXPECT_FALSE(Obj("IslandsPanel")->GetComponent<SwipeController>()->enabled());
    EXPECT_TRUE(HeardClip("errorSound"));
    // Compares the complete list, so an extra call such as a second game-over notice would fail
    // too.
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ShowStarPage"});
    StepFrames(1);
    EXPECT_EQ(StateOf("NoMoney0"), "NoMoney");
    EXPECT_EQ(StateOf("NoMoney1"), "NoMoney");
    EXPECT_EQ(StateOf("Islands"), "IsUp2");
    EXPECT_TRUE(Shown("GameOverPanel"));
    // Covers the time a paid continue takes to restart the belt. A refused one must not have
    // scheduled it.
    Advance(2.0f);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0.0f);
}

TEST_F(Run, ClosingTheStarStoreHidesItAfterTheSlideAndRestoresSwipes) {
    Enter();
    LoseRun();
    // No stars are stored or earned, so the continue is refused and opens the store.
    gm->Continue();
    Advance(0.8f);  // the opening slide's lock is over
    auto* store = Obj("StorePanelController")->GetComponent<StorePanelController>();
    h.host->TakeCalls();
    store->CloseStarsStoreButton();
    EXPECT_TRUE(Obj("IslandsPanel")->GetComponent<SwipeController>()->enabled());
    // The lock set while a panel slides. It makes the second close below a no-op and falls when
    // the slide has ended, between 0.6 and 0.8 s.
    EXPECT_TRUE(PressedSwipeDisabler::isAnimated);
    store->CloseStarsStoreButton();  // refused by the lock: no second advert point
    EXPECT_EQ(HostCalls("ShowBack"), 1);
    Advance(0.6f);
    EXPECT_TRUE(Shown("StarStore"));
    Advance(0.2f);
    EXPECT_FALSE(Shown("StarStore"));
    EXPECT_FALSE(PressedSwipeDisabler::isAnimated);
}

TEST_F(Run, ContinuePricedAtTheWholeBalanceIsPaidAndTheBeltReturns) {
    // Exactly the price, so the comparison must accept an equal balance. 20 - 20 leaves 0 and the
    // store stays shut.
    rt().settings().SetInt("Star", 20);
    Enter();
    LoseRun();  // no stars this run: price 20
    gm->Continue();
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_EQ(Stored("Star"), 0);
    EXPECT_FALSE(Shown("StarStore"));
    Advance(1.05f);
    EXPECT_FALSE(Shown("GameOverPanel"));
    Advance(0.5f);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 2.0f);
    EXPECT_TRUE(Shown("Spawner"));
    EXPECT_TRUE(Shown("KickButton"));
    EXPECT_TRUE(Shown("StarsInGame1"));
}

TEST_F(Run, StarsCreditedDuringTheRunSurviveTheContinueCharge) {
    rt().settings().SetInt("Star", 0);
    Enter();
    // Written behind the GameManager's back after the start. Banking must add to the balance as
    // stored now: 100 + 2 - 20 = 82. Using the 0 read at the start would lose the credit.
    rt().settings().SetInt("Star", 100);  // a cloud credit while playing
    StarController::Instance->AddStar(2);
    LoseRun();
    gm->Continue();
    EXPECT_EQ(Stored("Star"), 82);
}

TEST_F(Run, BalanceAtTheIntLimitBanksAndPaysWithoutWrapping) {
    rt().settings().SetInt("Star", INT_MAX);
    Enter();
    StarController::Instance->AddStar(5);
    LoseRun();
    // INT_MAX + 5 does not fit, so banking stops at the limit. Wrapping would leave a negative
    // balance and the continue would be refused.
    EXPECT_EQ(Stored("Star"), INT_MAX);
    gm->Continue();
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_EQ(Stored("Star"), INT_MAX - 20);
}

TEST_F(Run, ContinueDoesNothingWhileTheRunIsOn) {
    rt().settings().SetInt("Star", 100);
    Enter();
    // The run is in play, so there is nothing to continue: no charge, no store, no host call and
    // no camera move, although the balance would cover the price.
    gm->Continue();
    EXPECT_EQ(Stored("Star"), 100);
    EXPECT_FALSE(Shown("StarStore"));
    EXPECT_TRUE(h.host->TakeCalls().empty());
    StepFrames(1);
    EXPECT_EQ(StateOf("Camera"), "Idle");
}

TEST_F(Run, ContinueBranchesByMode) {
    struct Row {
        const char* scene;
        // Names the tag cleared by the continue, empty if nothing is. Stumps have their own column
        // because the saw row checks them together with the log placed instead.
        const char* removedTag;  // objects of this tag are gone after the continue
        bool stumpsRemain;
        bool logPlaced;
        bool slowMoAfter;        // slow motion left running
        bool spawnerAtOnce;      // the spawner is active in the same frame
        float toolSpeedAfter;    // 0.1 s later
        // The cockroach row expects 1 where the others expect 2, and it is also the one whose slow
        // motion keeps running.
        float speedAfter;        // belt speed once the belt is back
    };
    const Row rows[] = {
        // the saw: logs replaced, the tool released at once
        {"Level_4", "Stump", false, true, false, false, 1.0f, 2.0f},
        // cockroaches: slow motion untouched, the spawner back at once
        {"Level_6", "Cockroach", true, false, true, true, 0.0f, 1.0f},
        // the gun: rocks cleared
        {"Level_7", "Rock", true, false, false, false, 0.0f, 2.0f},
        // an ordinary hand-tool mode: nothing cleared at once
        {"Level_2", "", true, false, false, false, 0.0f, 2.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        Boot();
        rt().settings().SetInt("Star", 100);
        Enter(row.scene);
        Ref<GameObject> stump = Item("Log", "Stump", nullptr);
        Ref<GameObject> roach = Item("Roach", "Cockroach", nullptr);
        Ref<GameObject> rock = Item("Rock", "Rock", nullptr);
        Ref<GameObject> broken = Item("Broken", "Broken", nullptr);
        // Set before the loss, with two frames to take effect, so the continue meets a slow motion
        // that is really under way.
        TimeController::Instance->isSlowMo = true;  // slow motion running when the run is lost
        StepFrames(2);
        LoseRun();
        gm->Continue();
        ASSERT_FALSE(gm->isGameOver);
        EXPECT_EQ(TimeController::Instance->isSlowMo, row.slowMoAfter);
        EXPECT_EQ(Shown("SlowMoSlider"), row.slowMoAfter);
        // Checked before another frame is stepped, which separates the mode that switches the
        // spawner on at once from those that wait for the belt.
        EXPECT_EQ(Shown("Spawner"), row.spawnerAtOnce);
        // Objects removed by the continue may last until the end of the frame, so the refs are
        // read one frame later.
        StepFrames(1);
        EXPECT_EQ(static_cast<bool>(stump), row.stumpsRemain);
        EXPECT_EQ(static_cast<bool>(roach), std::string(row.removedTag) != "Cockroach");
        EXPECT_EQ(static_cast<bool>(rock), std::string(row.removedTag) != "Rock");
        // In the cockroach scene the object may be either destroyed or just inactive. Testing the
        // ref first keeps activeSelf from being called on a destroyed one.
        EXPECT_EQ(broken && broken->activeSelf(), std::string(row.scene) != "Level_6");
        GameObject* log = Obj("FullLog(Clone)");
        EXPECT_EQ(log != nullptr, row.logPlaced);
        if (log) {
            Vector3 p = log->transform().position();
            EXPECT_NEAR(p.y, 1.85f, 1e-4f);
            EXPECT_NEAR(p.z, -3.5f, 1e-4f);
            Vector3 forward = log->transform().forward();
            // The log lies tipped by 90 degrees about x. Comparing forward vectors avoids Euler
            // angles, where several triples describe the same pose.
            Vector3 tipped = Quaternion::Euler({90, 0, 0}) * Vector3::Forward();
            EXPECT_NEAR(forward.y, tipped.y, 1e-4f);
            EXPECT_NEAR(forward.z, tipped.z, 1e-4f);
            EXPECT_TRUE(Shown("GoIndecator"));
        }
        Advance(0.1f);
        // At 0.1 s the saw already runs at 1, while the other tools are still frozen and wait for
        // the restart to release them.
        EXPECT_FLOAT_EQ(AnimOf("Axe_0(Clone)")->speed, row.toolSpeedAfter);
        Advance(1.5f);
        EXPECT_TRUE(Shown("Spawner"));
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, row.speedAfter);
    }
}

// ---- the lose clip ----------------------------------------------------------------

TEST_F(Run, LoseClipFollowsTheMode) {
    struct Row {
        const char* scene;
        const char* clip;  // empty: nothing plays
    };
    // In the rows with a clip the index is the level's number less one, e.g. Level_6 plays entry
    // 5. Level_7 has to stay silent.
    const Row rows[] = {
        {"Level_1", "loseSoungs[0]"}, {"Level_3", "loseSoungs[2]"}, {"Level_6", "loseSoungs[5]"},
        {"Level_7", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        Boot();
        Enter(row.scene);
        // Called by name, the way an outside trigger would reach it, and the result shows that the
        // component knows the operation. No run is lost here, so no other clip mixes in.
        EXPECT_TRUE(Obj("GameManager")->GetComponent<GameManager>()->CallOperation("PlayLoseSong", ""));
        auto heard = Heard();
        // Tests the first character, so an empty string selects the check for silence.
        if (*row.clip)
            EXPECT_EQ(heard, std::vector<std::string>{row.clip});
        else
            EXPECT_TRUE(heard.empty());
    }
}

}  // namespace
}  // namespace bs
