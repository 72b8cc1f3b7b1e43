// Every screen and panel of the menu and of each mode, open and closed, with long
// numbers, at the reference screen and the narrower and wider ones: the layout check
// finds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Fixture.h"
#include "app/Driver.h"
#include "app/LayoutCheck.h"
#include "backend/fonts/FontMetricsTtf.h"
#include "run/GameManager.h"
#include "run/InitController.h"
#include "run/ScoreController.h"
#include "run/TimeController.h"
#include "services/StoredKeys.h"

namespace bs::test {
namespace {

const Vector2 kScreens[] = {{1080, 1920}, {720, 1280}, {1080, 2400}, {1440, 2560}};

std::string SizeName(Vector2 s) {
    return std::to_string(static_cast<int>(s.x)) + "x" + std::to_string(static_cast<int>(s.y));
}

class LayoutTest : public RuntimeFixture {
protected:
    // A fresh install at a screen size, with `prefs` (script lines) stored, in `scene`,
    // or through the launch into the menu when `scene` is empty.
    void Fresh(Vector2 screen, const std::string& scene, const std::string& prefs = "") {
        Reset(screen);
        Script(prefs);
        if (scene.empty()) {
            Launch();
            Script("wait 4\n");
            ASSERT_TRUE(rt().Find("StartButton")) << "the launch reaches the menu";
            return;
        }
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        InitController::isStart = false;
        LoadScene(scene);
        StepFrames(2);
    }
    // An empty data folder and a new application on a screen of `screen`.
    void Reset(Vector2 screen) {
        if (h.runtime) h.runtime->Shutdown();
        h = {};
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        std::filesystem::create_directories(dataDir);
        Boot();
        size = screen;
        rt().ui().SetScreenSize(screen);
    }
    // The game's start, from the consent scene, as the driver starts it.
    void Launch() {
        DriverOptions options;
        options.screen = size;
        ASSERT_EQ(StartGame(rt(), options), kExitOk);
    }
    // Script lines, as the driver plays them.
    void Script(const std::string& text) {
        ParsedScript parsed = ParseScript(text);
        ASSERT_FALSE(parsed.error) << parsed.error->message;
        ScriptRunner runner(h, sink);
        for (const auto& c : parsed.commands)
            ASSERT_NE(runner.Run(c), ScriptRunner::Outcome::Failed) << "line " << c.line << " of\n" << text;
    }
    // The layout check on the screen now.
    void Expect(const std::string& screen) {
        std::string found;
        for (const auto& f : check.Check(rt())) found += "  " + f.Describe() + "\n";
        EXPECT_TRUE(found.empty()) << "layout at " << SizeName(size) << ", " << screen << ":\n" << found;
    }

    LayoutCheck check{MakeFontMetrics()};
    Vector2 size;
    std::ostringstream sink;
};

// Long numbers everywhere they show: the balance, and the best and last scores.
std::string LongNumbers() {
    std::string s = "pref set Star int 999999\n";
    for (int m = 0; m < kModeCount; ++m) {
        const std::string scene = SceneForMode(m);
        s += "pref set " + keys::BestScoreA(scene) + " int 499999\n";
        s += "pref set " + keys::BestScoreB(scene) + " int 499999\n";
        s += "pref set " + keys::LastScore(scene) + " int 999999\n";
    }
    return s;
}

TEST_F(LayoutTest, MenuScreensAndPanels) {
    struct Screen {
        const char* name;
        const char* script;  // from the menu's start panel
        const char* shows;   // a button that tells the screen is there
    };
    const Screen screens[] = {
        {"the start panel", "", "StartButton"},
        {"the settings panel", "press SettingsButton\nwait 1\n", "CloseSettingsButton"},
        {"the settings panel closed again", "press SettingsButton\nwait 1\npress CloseSettingsButton\nwait 1\n",
         "StartButton"},
        {"the leaderboard", "press SettingsButton\nwait 1\npress LeaderboardButton\nwait 1\n",
         "CloseLeaderboardButton"},
        {"the exit menu", "press ExitMenuButton\nwait 1\n", "StayButton"},
        {"the rate-us prompt", "pref set Launch int 3\npress ExitMenuButton\nwait 1\n", "RateButton"},
        {"the free-stars panels", "press GetStarsButton\nwait 1\npress WatchVideoButton\nwait 1\n",
         "CloseFreeCoinsButton"},
        {"the star store", "press StarShopButton\nwait 1\n", "CloseStarStoreButton"},
        {"the star store closed again", "press StarShopButton\nwait 1\npress CloseStarStoreButton\nwait 1\n",
         "StartButton"},
    };
    for (Vector2 screen : kScreens) {
        for (const auto& s : screens) {
            SCOPED_TRACE(SizeName(screen) + ", " + s.name);
            Fresh(screen, "", LongNumbers());
            Script(s.script);
            ASSERT_TRUE(rt().Find(s.shows)) << s.shows;
            Expect(s.name);
        }
    }
}

// On a screen taller than 9:16 a dialog sits in the middle of what the balance bar leaves,
// not at its top with the lower part of the screen empty.
TEST_F(LayoutTest, DialogsKeepToTheMiddleOfTallScreens) {
    struct Dialog {
        const char* name;
        const char* script;
        const char* top;     // its highest part
        const char* bottom;  // and its lowest
    };
    const Dialog dialogs[] = {
        {"the settings panel", "press SettingsButton\nwait 1\n", "SettingsTitle", "CloseSettingsButton"},
        {"the star store", "press StarShopButton\nwait 1\n", "StarStoreTitle", "CloseStarStoreButton"},
        {"the exit menu", "press ExitMenuButton\nwait 1\n", "ExitBox", "ExitBox"},
    };
    for (Vector2 screen : {Vector2{1080, 1920}, Vector2{1080, 2400}}) {
        for (const auto& d : dialogs) {
            SCOPED_TRACE(SizeName(screen) + ", " + d.name);
            Fresh(screen, "");
            Script(d.script);
            GameObject* top = rt().Find(d.top);
            GameObject* bottom = rt().Find(d.bottom);
            GameObject* bar = rt().Find("TopBar");
            ASSERT_TRUE(top && bottom && bar);
            const Rect t = top->GetComponent<RectTransform>()->ScreenRect();
            const Rect b = bottom->GetComponent<RectTransform>()->ScreenRect();
            const Rect r = bar->GetComponent<RectTransform>()->ScreenRect();
            // Screen pixels run upwards from the bottom.
            const float above = r.y - (t.y + t.height), below = b.y;
            ASSERT_GT(above, 0) << "under the balance bar";
            ASSERT_GT(below, 0) << "off the bottom";
            // The design's own 9:16 spacing stands; on a taller screen the room below stays
            // within about twice the room above.
            if (screen.y == 1920) continue;
            EXPECT_LT(below / above, 2.2f) << above << " px above, " << below << " px below";
        }
    }
    // The tool store's pager keeps between its header and the hint under it.
    Fresh({1080, 2400}, "");
    Script("press StartButton\nwait 1\npress ToolStoreButton\nwait 1\n");
    GameObject* shop = rt().Find("StoreParent_0");
    ASSERT_TRUE(shop && shop->transform().childCount() == 1);
    Transform& root = *shop->transform().GetChild(0);
    auto at = [&](std::string_view path) { Transform* t = root.Find(path); return t ? &t->gameObject() : nullptr; };
    GameObject* header = at("Header");
    GameObject* page = at("ToolScroll/ToolContent/ToolPage_0");
    GameObject* hint = at("ScrollHint");
    ASSERT_TRUE(header && page && hint);
    const Rect h = header->GetComponent<RectTransform>()->ScreenRect();
    const Rect p = page->GetComponent<RectTransform>()->ScreenRect();
    const Rect k = hint->GetComponent<RectTransform>()->ScreenRect();
    const float above = h.y - (p.y + p.height), below = p.y - (k.y + k.height);
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    EXPECT_LT(std::max(above, below) / std::min(above, below), 2.2f) << above << " px above, " << below << " px below";
}

TEST_F(LayoutTest, EveryIslandAndToolStorePage) {
    for (Vector2 screen : kScreens) {
        for (bool rich : {true, false}) {  // every island owned and a full balance, or a fresh install
            SCOPED_TRACE(SizeName(screen) + (rich ? ", rich" : ", fresh"));
            std::string owned;
            for (int m = 0; m < kModeCount; ++m) owned += "pref set " + keys::IslandBought(m) + " int 1\n";
            Fresh(screen, "", rich ? LongNumbers() + owned : "");
            Script("press StartButton\nwait 1\n");
            for (int page = 0; page <= kComingSoonPage; ++page) {
                const std::string island = "island page " + std::to_string(page);
                Expect(island);
                if (rich && page < kModeCount) {
                    ASSERT_TRUE(rt().Find("ToolStoreButton")) << island;
                }
                if (rt().Find("ToolStoreButton")) {  // a locked island offers no store
                    Script("press ToolStoreButton\nwait 1\n");
                    for (int tool = 0; tool < kToolCounts[page]; ++tool) {
                        Expect(island + ", tool store page " + std::to_string(tool));
                        if (tool + 1 < kToolCounts[page]) Script("press NextToolButton\nwait 1\n");
                    }
                    Script("press CloseStoreButton\nwait 1\n");
                }
                if (page < kComingSoonPage) Script("press NextIslandButton\nwait 1\n");
            }
        }
    }
}

TEST_F(LayoutTest, EveryModeFromTutorialToGameOver) {
    for (Vector2 screen : kScreens) {
        for (int m = 0; m < kModeCount; ++m) {
            const std::string scene = SceneForMode(m);
            SCOPED_TRACE(SizeName(screen) + ", " + scene);
            auto at = [&](const char* what) { return scene + " " + what; };

            // A fresh install opens with the tutorial (the hand-tool modes have one).
            Fresh(screen, scene, LongNumbers());
            Script("wait 3.5\n");
            Expect(at("at its start"));

            Fresh(screen, scene, LongNumbers() + "pref set " + keys::Tutorial(scene) + " int 1\n");
            Script("wait 2\n");
            ASSERT_TRUE(GameManager::Instance && ScoreController::Instance);
            ScoreController::Instance->AddPoint(999999);
            StepFrames(2);
            Expect(at("mid-play with a long score"));
            GameManager::Instance->isAddHeart = true;
            if (TimeController::Instance) TimeController::Instance->isSlowMo = true;
            StepFrames(30);
            Expect(at("with a heart held and in slow motion"));
            Script("press PauseButton\nwait 1\n");
            ASSERT_TRUE(rt().Find("ResumeButton"));
            Expect(at("paused"));
            Script("press ResumeButton\nwait 2\n");
            Expect(at("after the pause"));
            GameManager::Instance->isAddHeart = false;
            GameManager::Instance->ActivateHeart();
            Script("wait 2.5\n");
            ASSERT_TRUE(rt().Find("ContinueButton"));
            Expect(at("game over with the continue"));
            Script("press X2StarsButton\nwait 1\n");
            ASSERT_TRUE(rt().Find("CloseDoubleCoinsButton"));
            Expect(at("doubled stars"));
            Script("press CloseDoubleCoinsButton\nwait 1\n");
            Expect(at("doubled stars closed"));

            // Too few stars: the continue is out of reach, and pressing it opens the store.
            Fresh(screen, scene, "pref set " + keys::Tutorial(scene) + " int 1\n");
            Script("wait 2\n");
            ScoreController::Instance->AddPoint(11);
            GameManager::Instance->ActivateHeart();
            Script("wait 2.5\n");
            ASSERT_TRUE(rt().Find("ContinueButton"));
            Expect(at("game over, the continue out of reach"));
            Script("press ContinueButton\nwait 1\n");
            ASSERT_TRUE(rt().Find("CloseStarStoreButton"));
            Expect(at("the star store after a refused continue"));
            Script("press CloseStarStoreButton\nwait 1\n");

            // A short run: no continue on offer.
            Fresh(screen, scene, "pref set " + keys::Tutorial(scene) + " int 1\n");
            Script("wait 2\n");
            GameManager::Instance->ActivateHeart();
            Script("wait 2.5\n");
            ASSERT_TRUE(rt().Find("RestartButton"));
            ASSERT_FALSE(rt().Find("ContinueButton"));
            Expect(at("game over without the continue"));
        }
    }
}

TEST_F(LayoutTest, LaunchScreens) {
    for (Vector2 screen : kScreens) {
        SCOPED_TRACE(SizeName(screen));
        Reset(screen);
        Launch();
        StepFrames(1);
        Expect("the consent screen");
        Script("wait 1\n");
        Expect("the launch");
        Script("wait 3\n");
        Expect("the menu after the launch");
    }
}

}  // namespace
}  // namespace bs::test
