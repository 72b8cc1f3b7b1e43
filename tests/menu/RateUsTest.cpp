/*
 * Tests the exit menu's choice between its ordinary content and a rating prompt, and the list of
 * games that can be marked as pressed. BuildExitMenu wires a bare menu whose buttons call the
 * controllers, and the ExitMenu fixture registers it as a scene next to the launch scene. Tests
 * either go through the launch scene, which moves the launch counter, or load the menu directly
 * and write the counter themselves. Relaunch replaces the runtime while the stored settings stay,
 * which is how answers are shown to last.
 */
#include "menu/RateUsController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "content/Content.h"
#include "menu/ButtonsObjects.h"
#include "menu/UIController.h"
#include "run/InitController.h"
#include "run/LogCapture.h"

namespace bs {
namespace {

// The two lists are matched by index, so both need the same length for the prompt to replace the
// ordinary content part by part.
const char* const kExitParts[] = {"ExitTitle", "ExitButtons"};
const char* const kRateUsParts[] = {"RateUsTitle", "RateUsStars"};
constexpr int kGames = 3;
// The scene's choice of store page for the prompt's rate button.
constexpr const char* kStorePage = "https://example.com/beltsmash/store";

// The exit menu with both contents and a games list whose buttons record presses.
void BuildExitMenu(Runtime& r, int rateUsParts) {
    auto* rate = r.CreateObject("RateUsController")->AddComponent<RateUsController>();
    for (const char* name : kExitParts) rate->exitObjects.push_back(r.CreateObject(name));
    for (int i = 0; i < rateUsParts; ++i) rate->rateUsObjects.push_back(r.CreateObject(kRateUsParts[i]));
    for (int i = 0; i < kGames; ++i) {
        GameObject* o = r.CreateObject("Game" + std::to_string(i));
        auto* entry = o->AddComponent<ButtonsObjects>();
        entry->Obj = o;
        entry->IsActive = true;
        // The index is captured by value, so each button keeps its own number: pressing Game2
        // calls RemoveGameInList(2).
        o->AddComponent<Button>()->onClick.AddListener([rate, i] { rate->RemoveGameInList(i); });
        rate->gamesList.push_back(entry);
    }
    // Both Later and Rate count as an answer to the prompt, since each calls RateUsIsShow. Rate
    // also opens the store page.
    GameObject* later = r.CreateObject("RateUsLater");
    later->AddComponent<Button>()->onClick.AddListener([rate] { rate->RateUsIsShow(); });

    auto* ui = r.CreateObject("UIController")->AddComponent<UIController>();
    r.CreateObject("RateUsRate")->AddComponent<Button>()->onClick.AddListener([rate, ui] {
        rate->RateUsIsShow();
        ui->OpenURLButton(kStorePage);
    });
    r.CreateObject("ExitYes")->AddComponent<Button>()->onClick.AddListener([ui] { ui->ExitButton(); });
}

class ExitMenu : public test::RuntimeFixture {
protected:
    ExitMenu() { withContent = false; }

    void SetUp() override {
        // The base class goes first because the log path needs its data directory and the scenes
        // need its runtime. TearDown runs in the opposite order, so the log is released before the
        // base cleans up.
        RuntimeFixture::SetUp();
        log = std::make_unique<test::LogCapture>(dataDir + "/rateus.log");
        RegisterScenes();
    }
    void TearDown() override {
        log.reset();
        RuntimeFixture::TearDown();
    }
    // A new runtime knows no scenes, so they are registered again. Objects and references from
    // before the call must not be used after it.
    void Relaunch() {
        Boot();
        RegisterScenes();
    }
    void RegisterScenes() {
        rt().RegisterScene("InitScene", [](Runtime& r) { r.CreateObject("Init")->AddComponent<InitController>(); });
        // The fields are read when the scene loads, not when it is registered. A test can
        // therefore change rateUsParts or withServices after SetUp and still affect the menu.
        rt().RegisterScene("MainMenu", [this](Runtime& r) {
            if (withServices) BuildPersistentServices(r);
            BuildExitMenu(r, rateUsParts);
        });
    }
    // A launch as the player has it: the launch scene, then the menu it brings up.
    void LaunchToMenu() {
        LoadScene("InitScene");
        Advance(3.0f);
        ASSERT_NE(rt().Find("RateUsController"), nullptr) << "the main menu did not come up";
    }
    RateUsController& rate() { return *rt().Find("RateUsController")->GetComponent<RateUsController>(); }
    void OpenExitMenu() { rate().ChangeUIinExitMenu(); }
    // Find skips hidden objects, so the parts are reached through the controller.
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }
    // True when the prompt shows in place of the ordinary content, checked part by part.
    bool PromptShown() {
        RateUsController& r = rate();
        bool prompt = Shown(r.rateUsObjects[0]);
        for (size_t i = 0; i < r.exitObjects.size(); ++i) {
            EXPECT_EQ(Shown(r.rateUsObjects[i]), prompt) << kRateUsParts[i];
            EXPECT_EQ(Shown(r.exitObjects[i]), !prompt) << kExitParts[i];
        }
        return prompt;
    }

    int rateUsParts = 2;
    bool withServices = false;
    std::unique_ptr<test::LogCapture> log;
};

TEST_F(ExitMenu, PromptFromTheThirdLaunchUntilMarkedThenNeverAgain) {
    struct Row {
        int launch;
        bool prompt;
        bool markIt;  // the player answers the prompt on this launch
    };
    const Row rows[] = {
        {1, false, false},  // first launch
        {2, false, false},  // second launch
        {3, true, false},   // counter reaches 3, prompt ignored
        {4, true, true},    // counter stays at 3, prompt answered
        {5, false, false},  // marked: ordinary content for ever
        {6, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("launch " + std::to_string(row.launch));
        // SetUp has already booted the runtime for the first launch, so only later rows start a
        // new one.
        if (row.launch > 1) Relaunch();
        LaunchToMenu();
        OpenExitMenu();
        EXPECT_EQ(PromptShown(), row.prompt);
        // Opening the menu again changes nothing.
        OpenExitMenu();
        EXPECT_EQ(PromptShown(), row.prompt);
        if (row.markIt) {
            ASSERT_TRUE(Press("RateUsLater"));
            // The default of -1 tells a missing key apart from a stored 0.
            EXPECT_EQ(rt().settings().GetInt("RateUs", -1), 1);
        }
        // The counter stops at 3, so the six launches store 1, 2, 3, 3, 3 and 3.
        EXPECT_EQ(rt().settings().GetInt("Launch", -1), std::min(row.launch, 3));
    }
}

TEST_F(ExitMenu, OddStoredValuesGiveTheOrdinaryMenuAndStayStored) {
    struct Row {
        const char* what;
        int launch;
        int rateUs;
        bool prompt;
    };
    // The prompt needs exactly 3 launches and exactly 0 for the answer. A launch value of 4 is not
    // treated as past due, and an answer of 2 hides the prompt just as 1 does.
    const Row rows[] = {
        {"due", 3, 0, true},
        {"launch past the cap", 4, 0, false},
        {"negative launch", -3, 0, false},
        {"rate-us neither 0 nor 1", 3, 2, false},
    };
    // Loading the menu directly leaves out the launch scene, so the values under test are just
    // those written in the loop.
    LoadScene("MainMenu");
    StepFrames(1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rt().settings().SetInt("Launch", row.launch);
        rt().settings().SetInt("RateUs", row.rateUs);
        OpenExitMenu();
        EXPECT_EQ(PromptShown(), row.prompt);
        EXPECT_EQ(rt().settings().GetInt("Launch", 99), row.launch);
        EXPECT_EQ(rt().settings().GetInt("RateUs", 99), row.rateUs);
    }
    // A counter stored as text reads as absent: not due.
    rt().settings().SetString("Launch", "3");
    rt().settings().SetInt("RateUs", 0);
    OpenExitMenu();
    EXPECT_FALSE(PromptShown());
    EXPECT_EQ(rt().settings().GetString("Launch"), "3");
}

TEST_F(ExitMenu, PromptMissingPartsLeavesTheOrdinaryMenu) {
    // One prompt part against two exit parts. The test checks parts directly, because PromptShown
    // would index past the end of the shorter list.
    rateUsParts = 1;
    LoadScene("MainMenu");
    StepFrames(1);
    rt().settings().SetInt("Launch", 3);
    // Hiding one ordinary part first shows that the controller really switches it back on and does
    // not merely leave it as it was.
    rate().exitObjects[0]->SetActive(false);
    log->Mark();
    OpenExitMenu();
    for (auto& part : rate().exitObjects) EXPECT_TRUE(Shown(part)) << part->name;
    EXPECT_FALSE(Shown(rate().rateUsObjects[0]));
    // The message says that rateUsObjects is shorter than exitObjects, and it must appear once
    // after the mark.
    EXPECT_EQ(log->RecentCount("rateUsObjects короче exitObjects"), 1);
    EXPECT_FALSE(rt().settings().HasKey("RateUs"));
}

TEST_F(ExitMenu, PressedGamesAreMarkedAndStored) {
    LoadScene("MainMenu");
    StepFrames(1);
    ASSERT_TRUE(Press("Game2"));
    ASSERT_TRUE(Press("Game0"));
    std::vector<bool> pressed;
    // The marks are copied before Relaunch, which discards these entries. The stored keys are then
    // checked in the new runtime.
    for (auto& entry : rate().gamesList) pressed.push_back(entry->IsPressed);
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, true}));
    Relaunch();
    EXPECT_EQ(rt().settings().GetInt("Game_0", 0), 1);
    EXPECT_FALSE(rt().settings().HasKey("Game_1"));
    EXPECT_EQ(rt().settings().GetInt("Game_2", 0), 1);
}

TEST_F(ExitMenu, GameNumbersOutsideTheListAreRefusedWithALogLine) {
    LoadScene("MainMenu");
    StepFrames(1);
    // Valid numbers are 0 to 2, so 3 is the first one past the end. The call returns true even for
    // a refused argument, so the single log line is the sign of refusal.
    for (const char* arg : {"3", "-1", "two", ""}) {
        SCOPED_TRACE(arg);
        log->Mark();
        EXPECT_TRUE(rate().CallOperation("RemoveGameInList", arg));
        EXPECT_EQ(log->Recent().size(), 1u);
    }
    for (auto& entry : rate().gamesList) EXPECT_FALSE(entry->IsPressed);
    // Game_0 is included to show that text such as "two" was not taken for the number 0.
    for (const char* key : {"Game_3", "Game_-1", "Game_0"}) EXPECT_FALSE(rt().settings().HasKey(key)) << key;
    // A number in the list goes through the same operation.
    EXPECT_TRUE(rate().CallOperation("RemoveGameInList", "1"));
    EXPECT_TRUE(rate().gamesList[1]->IsPressed);
    EXPECT_EQ(rt().settings().GetInt("Game_1", 0), 1);
}

TEST_F(ExitMenu, RatingThenLeavingKeepsTheAnswerForTheNextLaunch) {
    withServices = true;
    Relaunch();
    rt().settings().SetInt("Launch", 3);
    LoadScene("MainMenu");
    StepFrames(1);
    OpenExitMenu();
    ASSERT_TRUE(PromptShown());
    // The result is dropped on purpose: sounds from building and opening the menu must not count
    // towards the check after the presses.
    Heard();
    log->Mark();

    ASSERT_TRUE(Press("RateUsRate"));
    EXPECT_EQ(h.device->openedPages, (std::vector<std::string>{kStorePage}));
    EXPECT_FALSE(rt().quitRequested());
    ASSERT_TRUE(Press("ExitYes"));
    EXPECT_TRUE(rt().quitRequested());
    auto heard = Heard();
    // Pressing Rate and then Yes gives one click sound in total, not one for each press.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "buttonClickSound"), 1);
    EXPECT_EQ(log->RecentCount("Аналитика: Button_Stop_Session"), 1);

    Relaunch();
    // The counter is still at 3 after the relaunch, so the stored answer alone keeps the prompt
    // away.
    EXPECT_EQ(rt().settings().GetInt("RateUs", 0), 1);
    LoadScene("MainMenu");
    StepFrames(1);
    OpenExitMenu();
    EXPECT_FALSE(PromptShown());
}

}  // namespace
}  // namespace bs
