/*
 * Calls the button handlers of UIController directly and checks what each press leaves behind: the
 * active scene, stored settings, audible clicks, host calls, opened pages and log lines. The
 * fixture registers its own small menu and seven mode scenes, which a test loads through Enter.
 * Enter drops the sounds, host calls and log lines of the scene's start, so the later counts
 * belong to the press alone. Game state is reached through static instances and flags, so several
 * tests set or check a flag before they press.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "ads/Deployment.h"
#include "menu/PressedSwipeDisabler.h"
#include "run/GameModesController.h"
#include "run/LogCapture.h"
#include "run/RunSceneKit.h"
#include "tools/SawController.h"

namespace bs {
namespace {

const char* const kClick = "buttonClickSound";

class Buttons : public test::RuntimeFixture {
protected:
    // Set in the constructor because gtest calls SetUp later, so the base class already sees the
    // value when it starts up.
    Buttons() { withContent = false; }

    void SetUp() override {
        RuntimeFixture::SetUp();
        log = std::make_unique<test::LogCapture>(dataDir + "/buttons.log");
        RegisterScenes();
    }
    // A relaunch over the same data folder, with this suite's scenes.
    void Relaunch() {
        Boot();
        RegisterScenes();
    }
    void RegisterScenes() {
        test::RegisterToolTemplates(rt());
        for (int m = 1; m <= 7; ++m) {
            std::string scene = "Level_" + std::to_string(m);
            // The name is captured by value: the builder runs when the scene is loaded, long after
            // this loop's string is gone.
            rt().RegisterScene(scene, [scene](Runtime& r) { test::BuildRunScene(r, scene); });
        }
        // A menu cut down to what these tests touch: the services, the button handlers, and a
        // swipe disabler that is handed both panels it has to switch.
        rt().RegisterScene("MainMenu", [](Runtime& r) {
            BuildPersistentServices(r);
            r.CreateObject("UIController")->AddComponent<UIController>();
            auto* disabler = r.CreateObject("PressedSwipeDisabler")->AddComponent<PressedSwipeDisabler>();
            for (const char* panel : {"StartPanel", "IslandsPanel"})
                disabler->swipeControllers.push_back(r.CreateObject(panel)->AddComponent<SwipeController>());
        });
    }
    void TearDown() override {
        // The capture is dropped before the base class tears down, the reverse of the order in
        // SetUp.
        log.reset();
        RuntimeFixture::TearDown();
    }

    // Enters a scene and forgets what its start did.
    void Enter(const std::string& scene) {
        LoadScene(scene);
        StepFrames(1);
        // Looked up again on each entry, since the handler belongs to the scene just loaded. A
        // test that changes scene must call Enter again before it uses ui.
        ui = rt().Find("UIController")->GetComponent<UIController>();
        h.host->TakeCalls();
        Heard();
        log->Mark();
    }
    // Writes the field directly, with no stored setting and no click, so a StartingPage found
    // afterwards was written by the button under test. Call it after Enter, once the menu's
    // services exist.
    void SelectMode(int mode) { GameModesController::Instanse->currentGameMode = mode; }
    // Reading the sounds also uses them up, so a second call counts only the clicks made since the
    // first.
    int Clicks() {
        auto heard = Heard();
        return static_cast<int>(std::count(heard.begin(), heard.end(), kClick));
    }
    std::vector<std::string> HostMethods() {
        std::vector<std::string> out;
        for (auto& c : h.host->TakeCalls()) out.push_back(c.method);
        return out;
    }

    std::unique_ptr<test::LogCapture> log;
    UIController* ui = nullptr;
};

TEST_F(Buttons, PlayLoadsTheSelectedModeAndClicksTwice) {
    struct Row {
        int mode;
        const char* scene;
    };
    // Modes count from 0 and scenes from 1, so mode 3 opens Level_4. Each row has a different
    // mode, so a StartingPage kept from the row before cannot pass the check.
    const Row rows[] = {{0, "Level_1"}, {3, "Level_4"}, {6, "Level_7"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        Relaunch();
        Enter("MainMenu");
        SelectMode(row.mode);
        ui->PlayButton();
        EXPECT_EQ(Clicks(), 2);
        EXPECT_EQ(rt().settings().GetInt("StartingPage", -1), row.mode);
        StepFrames(2);
        EXPECT_EQ(rt().activeSceneName(), row.scene);
        EXPECT_TRUE(HostMethods().empty()) << "a mode load names no advert point";
    }
}

TEST_F(Buttons, PlayOnTheComingSoonPageOnlyClicks) {
    Enter("MainMenu");
    // Mode 7 is one past the last playable mode, 6. The press is heard once instead of twice, and
    // no page is stored.
    SelectMode(7);
    ui->PlayButton();
    EXPECT_EQ(Clicks(), 1);
    EXPECT_FALSE(rt().settings().HasKey("StartingPage"));
    StepFrames(2);
    EXPECT_EQ(rt().activeSceneName(), "MainMenu");
}

TEST_F(Buttons, LeavingForTheMenuNamesShowHomeAndStoresTheMode) {
    Enter("Level_3");
    SelectMode(2);
    ui->LoadSceneButton("MainMenu");
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ShowHome"});
    EXPECT_EQ(rt().settings().GetInt("StartingPage", -1), 2);
    EXPECT_EQ(Clicks(), 1);
    StepFrames(2);
    EXPECT_EQ(rt().activeSceneName(), "MainMenu");
}

TEST_F(Buttons, RestartReplacesTheSceneWithoutStoringOrClicking) {
    Enter("Level_2");
    // The target differs from the current scene, so the name check below proves that a load took
    // place.
    ui->RestartTestButton("Level_5");
    StepFrames(2);
    EXPECT_EQ(rt().activeSceneName(), "Level_5");
    EXPECT_FALSE(rt().settings().HasKey("StartingPage"));
    EXPECT_TRUE(HostMethods().empty());
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(Buttons, ChangeGameModeStoresTheModeAndClicks) {
    Enter("MainMenu");
    ui->ChangeGameModeButton(4);
    EXPECT_EQ(GameModesController::Instanse->currentGameMode, 4);
    // The choice goes under two keys, and both must follow it.
    EXPECT_EQ(rt().settings().GetInt("GameMode"), 4);
    EXPECT_EQ(rt().settings().GetInt("StartingPage"), 4);
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(Buttons, PauseTogglesTheRunAndClicks) {
    Enter("Level_1");
    ui->PauseButton();
    EXPECT_TRUE(GameManager::Instance->isPaused);
    EXPECT_EQ(Clicks(), 1);
    ui->PauseButton();
    EXPECT_FALSE(GameManager::Instance->isPaused);
}

TEST_F(Buttons, ContinueClearsTheVideoMarkThenContinuesSilently) {
    // Stored before the scene loads, so the run starts with 40 stars. The continue takes 20 of
    // them, which leaves the 20 checked below.
    rt().settings().SetInt("Star", 40);
    Enter("Level_1");
    GameManager::Instance->ActivateHeart();
    Advance(1.1f);
    // Throws away whatever the game-over sequence played, so that the silence checked at the end
    // is the button's own.
    Heard();
    StarController::Instance->adsIsShowed = true;
    ui->ContinueButton();
    EXPECT_FALSE(StarController::Instance->adsIsShowed);
    EXPECT_FALSE(GameManager::Instance->isGameOver);
    EXPECT_EQ(rt().settings().GetInt("Star"), 20);
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(Buttons, TapRequestsAStrike) {
    Enter("Level_1");
    // The flag is static, so it is checked first; left set by something earlier, it would make the
    // test pass without a tap.
    ASSERT_FALSE(ToolController::isCut);
    ui->TapButton();
    EXPECT_TRUE(ToolController::isCut);
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(Buttons, KickReleaseClearsTheSwingButKeepsTheTutorialMark) {
    Enter("Level_1");
    ASSERT_TRUE(ToolController::toolAnim);
    ui->ToolKickButton(true);
    EXPECT_TRUE(ToolController::toolAnim->GetBool("IsKick"));
    EXPECT_TRUE(SawController::isPressed);
    EXPECT_TRUE(TutorialController::isTotorialKick);

    // Cleared by hand so that the release has to set it again; otherwise the mark left by the
    // press would satisfy the last check.
    TutorialController::isTotorialKick = false;
    ui->ToolKickButton(false);
    EXPECT_FALSE(ToolController::toolAnim->GetBool("IsKick"));
    EXPECT_FALSE(SawController::isPressed);
    EXPECT_TRUE(TutorialController::isTotorialKick) << "a release counts as a call too";
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(Buttons, SwitchButtonsFlipTheStoredSwitchShowItAndClick) {
    struct Row {
        const char* what;
        const char* key;
        int before;
        const char* picture;
        int clicksHeard;  // a click on a muted effects source is not heard
    };
    // A stored 1 means switched off. The first row goes from 0 to 1, shows sound_off and mutes its
    // own click; the second goes back to 0 and is heard. Music does not affect the click.
    const Row rows[] = {
        {"sound off", "Sounds", 0, "sound_off", 0},
        {"sound on", "Sounds", 1, "sound_on", 1},
        {"music off", "Music", 0, "music_off", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Relaunch();
        // Written before Enter, so the scene starts with the switch already in this position.
        rt().settings().SetInt(row.key, row.before);
        Enter("Level_1");
        auto* image = rt().Find("SoundImage")->GetComponent<Image>();
        if (std::string(row.key) == "Sounds")
            ui->SoundButton(image);
        else
            ui->MusicButton(image);
        EXPECT_EQ(rt().settings().GetInt(row.key), 1 - row.before);
        // A missing sprite compares as an empty name, so the row fails with a message instead of
        // crashing.
        EXPECT_EQ(image->sprite ? image->sprite->name : "", row.picture);
        EXPECT_EQ(Clicks(), row.clicksHeard);
    }
}

TEST_F(Buttons, LeaderboardButtonAsksForTheModesBoardWithoutClick) {
    Enter("Level_2");
    ui->Bt_ShowLeaderbord("Level_2");
    EXPECT_EQ(log->RecentCount("Leaderboard: показать таблицу лидеров для Level_2"), 1);
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(Buttons, EachX2PressPaysItsVideoOnceAndADuplicateEventPaysNothing) {
    rt().settings().SetInt("Star", 0);
    Enter("Level_1");
    StarController::Instance->AddStar(6);
    GameManager::Instance->ActivateHeart();
    Advance(1.1f);
    ASSERT_EQ(rt().settings().GetInt("Star"), 6);
    // The advert controller's payout in a mode scene: mark the video, show the stars.
    auto payout = [] {
        StarController::Instance->adsIsShowed = true;
        StarController::Instance->ShowStarInGameOver();
    };
    // A video is loaded for the first press; its own payout is left to `payout`.
    h.ads->video.rewardOnShow = false;
    Advance(2.0f);

    ui->GetX2starsButton();
    EXPECT_EQ(rt().Find("AdsButton0"), nullptr);
    EXPECT_EQ(rt().Find("AdsButton1"), nullptr);
    EXPECT_EQ(log->RecentCount("ShowRewardVideo"), 1);
    payout();
    Advance(2.1f);
    // The stars are paid after a delay, hence the wait: 6 earned in the run become 12. The
    // repeated event sets the mark again, but without a new press the total stays at 12.
    EXPECT_EQ(rt().settings().GetInt("Star"), 12);
    payout();  // the SDK repeats its event
    Advance(2.1f);
    EXPECT_EQ(rt().settings().GetInt("Star"), 12);

    ui->GetX2starsButton();
    payout();
    Advance(2.1f);
    EXPECT_GT(rt().settings().GetInt("Star"), 12) << "a second video after a new press pays again";
}

TEST_F(Buttons, ClosingTheDoubledStarsPanelPaysAtOnce) {
    rt().settings().SetInt("Star", 0);
    Enter("Level_1");
    StarController::Instance->AddStar(5);
    GameManager::Instance->ActivateHeart();
    Advance(1.1f);
    ui->GetX2starsButton();
    StarController::Instance->adsIsShowed = true;
    StarController::Instance->ShowStarInGameOver();
    ui->Close_Panel_double_coins();
    // No time has passed since the payout began, so closing the panel itself must have turned 5
    // into 10. The wait that follows outlasts the normal delay, and a payout still pending would
    // raise the total again.
    EXPECT_EQ(rt().settings().GetInt("Star"), 10);
    Advance(2.5f);
    EXPECT_EQ(rt().settings().GetInt("Star"), 10) << "the pending payout was cancelled";
}

TEST_F(Buttons, UrlButtonsOpenWebPagesOnly) {
    Enter("MainMenu");
    ui->OpenURLButton("https://example.org/page");
    ui->OpenURLButton("file:///etc/passwd");
    ui->OpenMoreGamesButton();
    // The whole list is compared, so the file address must leave no entry and the other two must
    // come in order of pressing.
    EXPECT_EQ(h.device->openedPages,
              (std::vector<std::string>{"https://example.org/page", deployment::kMoreGamesUrl}));
}

TEST_F(Buttons, FreeStarsButtonDoesNothing) {
    rt().settings().SetInt("Star", 3);
    Enter("MainMenu");
    ui->Get20starsButton();
    StepFrames(1);
    EXPECT_EQ(rt().settings().GetInt("Star"), 3);
    EXPECT_EQ(Clicks(), 0);
    EXPECT_TRUE(HostMethods().empty());
}

TEST_F(Buttons, ExitClicksClosesTheSessionThenQuits) {
    Enter("MainMenu");
    ui->ExitButton();
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(log->RecentCount("Аналитика: Button_Stop_Session"), 1);
    EXPECT_TRUE(h.device->quitCalled);
    EXPECT_TRUE(rt().quitRequested());
}

TEST_F(Buttons, HeldMenuButtonSwitchesSwipesOffUntilReleased) {
    PressedSwipeDisabler::isAnimated = true;  // a slide of the scene left behind
    Enter("MainMenu");
    EXPECT_FALSE(PressedSwipeDisabler::isAnimated) << "the lock is cleared when the menu starts";
    auto* disabler = rt().Find("PressedSwipeDisabler")->GetComponent<PressedSwipeDisabler>();
    auto* start = rt().Find("StartPanel")->GetComponent<SwipeController>();
    auto* islands = rt().Find("IslandsPanel")->GetComponent<SwipeController>();
    disabler->ButtonPressed(true);
    EXPECT_FALSE(start->enabled());
    EXPECT_FALSE(islands->enabled());
    // Switched back on by hand to expose a second press: if it acted again, this panel would go
    // off once more.
    islands->SetEnabled(true);  // the star store closed meanwhile
    disabler->ButtonPressed(true);
    EXPECT_TRUE(islands->enabled()) << "a second press while held changes nothing";
    disabler->ButtonPressed(false);
    EXPECT_TRUE(start->enabled());
    EXPECT_TRUE(islands->enabled());
}

TEST_F(Buttons, NamedOperationsReachTheHandlers) {
    Enter("MainMenu");
    EXPECT_TRUE(ui->CallOperation("ChangeGameModeButton", "5"));
    EXPECT_EQ(rt().settings().GetInt("GameMode"), 5);
    // The result says only that the operation was found, not that its argument was usable. "five"
    // is not a number, so the mode stays at 5 and one log line reports it.
    EXPECT_TRUE(ui->CallOperation("ChangeGameModeButton", "five"));
    EXPECT_EQ(rt().settings().GetInt("GameMode"), 5) << "a broken argument changes nothing";
    EXPECT_EQ(log->RecentCount("не число"), 1);
}

}  // namespace
}  // namespace bs
