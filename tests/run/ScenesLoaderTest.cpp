/*
 * Drives the scene loader from a launched main menu and reads the outcome from what it leaves
 * behind: whether the old Canvas was destroyed, which lines the log gained, and the name and
 * first-entry flag in the shared status object. The fixture starts at the consent scene and waits
 * until the menu is active. A load request then goes through a helper that marks the log, calls
 * the loader and ends the frame, so log counts cover that one request. The last test turns to the
 * game mode and follows it through the settings store into a second launch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Fixture.h"
#include "ads/Start_Admob.h"
#include "ads/Status_Scene.h"
#include "run/GameModesController.h"
#include "run/LogCapture.h"
#include "run/QRT_ScenesLoader.h"

namespace bs {
namespace {

constexpr const char* kLoadSceneLine = " >>>>>>>---------- РАБОТАЕТ  Load_Scene  --------<<<<<<<<< ";
constexpr const char* kTimedHandOff = "Дал запрос на интер 1-";
constexpr const char* kFirstMenuHandOff = "Дал запрос на интер 3-";

// Launched into the main menu, with an interstitial so both hand-offs leave their line.
class ScenesLoader : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        log = std::make_unique<test::LogCapture>(dataDir + "/log.txt");
        LoadScene(kConsentSceneName);
        Advance(3);
        ASSERT_EQ(rt().activeSceneName(), "MainMenu");
        ASSERT_TRUE(QRT_ScenesLoader::Instance);
        ASSERT_TRUE(Start_Admob::Instance);
        Start_Admob::Instance->interstitial = rt().ads().CreateInterstitial("test-unit");
        menu = rt().Find("Canvas");
        ASSERT_TRUE(menu);
    }
    void TearDown() override {
        // The capture was given a file under dataDir, so it is released before the base fixture
        // tears down.
        log.reset();
        RuntimeFixture::TearDown();
    }
    Status_Scene& status() { return Status_Scene::Inst(rt()); }
    // Loads through the loader and lets the frame end; true when the menu was rebuilt.
    bool LoadAndSeeMenuRebuilt(const std::string& name, bool statusShowInter) {
        log->Mark();
        QRT_ScenesLoader::Instance->Load_Scene(name, statusShowInter);
        StepFrames(1);
        // The reference turns empty once its object is destroyed, so a reloaded menu counts as
        // rebuilt even though the new Canvas has the same name.
        bool rebuilt = !menu;
        menu = rt().Find("Canvas");
        return rebuilt;
    }

    std::unique_ptr<test::LogCapture> log;
    Ref<GameObject> menu;
};

TEST_F(ScenesLoader, LevelNamesGoThroughTheTimedHandOff) {
    for (int n = 1; n <= 8; ++n) {
        const std::string name = "Level_" + std::to_string(n);
        SCOPED_TRACE(name);
        const bool built = rt().HasScene(name);
        EXPECT_EQ(LoadAndSeeMenuRebuilt(name, true), built);
        // The requested name is recorded even when the runtime has no such scene.
        EXPECT_EQ(status().scene_forLoad, name);
        EXPECT_EQ(log->RecentCount(kTimedHandOff), 1);
        EXPECT_EQ(log->RecentCount(kFirstMenuHandOff), 0);
        EXPECT_TRUE(status().ADS_first_enter);
        if (built) {
            EXPECT_EQ(rt().activeSceneName(), name);
            // Going back without the loader leaves the first-entry flag set for the next name. The
            // Canvas must be looked up again too: a dead reference would make the next unbuilt
            // level look like a rebuild.
            LoadScene("MainMenu");
            menu = rt().Find("Canvas");
        } else {
            // The forced load reached the runtime, which has no such scene.
            EXPECT_EQ(rt().activeSceneName(), "MainMenu");
            EXPECT_EQ(log->RecentCount("'" + name + "'"), 1);
        }
    }
    EXPECT_FALSE(rt().HasScene("Level_8")) << "known to the loader only";
}

TEST_F(ScenesLoader, OnlyTheFirstMenuReturnGoesThroughTheFirstEntryHandOff) {
    ASSERT_TRUE(status().ADS_first_enter);
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE("return " + std::to_string(visit));
        EXPECT_TRUE(LoadAndSeeMenuRebuilt("MainMenu", true));
        EXPECT_EQ(rt().activeSceneName(), "MainMenu");
        EXPECT_FALSE(status().ADS_first_enter);
        // Visit 1 finds the flag set, takes the first-entry path and clears it; visits 2 and 3
        // therefore take the timed path.
        EXPECT_EQ(log->RecentCount(kFirstMenuHandOff), visit == 1 ? 1 : 0);
        EXPECT_EQ(log->RecentCount(kTimedHandOff), visit == 1 ? 0 : 1);
        auto recent = log->Recent();
        // Compares whole lines, so the leading and trailing spaces of the constant count.
        EXPECT_EQ(std::count(recent.begin(), recent.end(), std::string(kLoadSceneLine)), 1);
    }
}

TEST_F(ScenesLoader, OtherNamesWithTheHandOffLoadNothing) {
    // The names sit at the edges of the accepted ones: numbers just outside 1 to 8, a longer name
    // beginning with "Level_1", wrong case, a trailing space and an empty string.
    const char* names[] = {
        "InitScene",  // a real scene, but not one the hand-off serves
        "Level_0", "Level_9", "Level_10", "level_1", "Level_1 ", "Shop", "",
    };
    for (const char* name : names) {
        SCOPED_TRACE(std::string("'") + name + "'");
        EXPECT_FALSE(LoadAndSeeMenuRebuilt(name, true));
        // A second frame gives a late load the chance to show itself.
        StepFrames(1);
        EXPECT_TRUE(menu);
        EXPECT_EQ(rt().activeSceneName(), "MainMenu");
        EXPECT_EQ(log->RecentCount(kTimedHandOff) + log->RecentCount(kFirstMenuHandOff), 0);
        EXPECT_EQ(log->RecentCount("LoadScene"), 0) << "something was handed to the runtime";
        EXPECT_TRUE(status().ADS_first_enter);
    }
}

TEST_F(ScenesLoader, WithoutTheHandOffTheSceneLoadsAtOnce) {
    // The first-entry flag belongs to the hand-off: a direct load leaves it.
    EXPECT_TRUE(LoadAndSeeMenuRebuilt("MainMenu", false));
    EXPECT_TRUE(status().ADS_first_enter);
    EXPECT_EQ(log->RecentCount("Дал запрос на интер"), 0);

    EXPECT_FALSE(LoadAndSeeMenuRebuilt("Nowhere", false));
    EXPECT_EQ(rt().activeSceneName(), "MainMenu");
    EXPECT_EQ(log->RecentCount("'Nowhere'"), 1);

    EXPECT_TRUE(LoadAndSeeMenuRebuilt("InitScene", false));
    EXPECT_EQ(rt().activeSceneName(), "InitScene");
}

TEST_F(ScenesLoader, HandOffWithoutAnAdvertControllerStillLoadsTheScene) {
    rt().DestroyImmediate(&Start_Admob::Instance->gameObject());
    ASSERT_FALSE(Start_Admob::Instance);
    EXPECT_TRUE(LoadAndSeeMenuRebuilt("MainMenu", true));
    EXPECT_EQ(log->RecentCount("нет Start_Admob"), 1);
    EXPECT_TRUE(LoadAndSeeMenuRebuilt("MainMenu", true));
    EXPECT_EQ(rt().activeSceneName(), "MainMenu");
}

TEST_F(ScenesLoader, ChangeModeStoresTheModeAndTheStartingPageForTheNextLaunch) {
    auto* modes = GameModesController::Instanse.get();
    ASSERT_NE(modes, nullptr);
    for (int mode : {4, 7, 0, 6}) {
        SCOPED_TRACE(mode);
        modes->ChangeMode(mode);
        EXPECT_EQ(modes->currentGameMode, mode);
        EXPECT_EQ(rt().settings().GetInt("GameMode"), mode);
        EXPECT_EQ(rt().settings().GetInt("StartingPage"), mode);
    }
    // The loop ended on 6, so reading 5 after the restart shows that this last write was kept.
    modes->ChangeMode(5);
    StepFrames(1);
    Boot();
    LoadScene(kConsentSceneName);
    StepFrames(3);
    // Boot replaced the application, so the controller is fetched anew instead of going through
    // the old modes pointer.
    ASSERT_TRUE(GameModesController::Instanse);
    EXPECT_EQ(GameModesController::Instanse->currentGameMode, 5);
}

}  // namespace
}  // namespace bs
