// The fairness checks on the real scenes: each one quiet on fair play and catching its
// fault as a player would meet it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "app/FairPlayChecks.h"
#include "menu/PressedSwipeDisabler.h"
#include "platform/animation.h"
#include "run/GameManager.h"
#include "run/ModeScenes.h"
#include "run/RunRecord.h"
#include "run/ScoreController.h"
#include "run/SpawnController.h"
#include "run/StarController.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"
#include "tools/SawController.h"
#include "tools/ToolController.h"

namespace bs::test {
namespace {

using Kind = Violation::Kind;

// Each test starts a scene, acts on it and steps frames with the checker looking after each one.
// The violations pile up in the checker, so a test that wants a clean list makes a new checker or
// calls StartIn again.
class FairPlay : public RuntimeFixture {
protected:
    // Straight into a scene with the application-wide components; modes without their tutorial.
    void StartIn(const std::string& scene) {
        // Stored before the scene loads, so that the scene already finds its tutorial marked as
        // done.
        rt().settings().SetInt(keys::Tutorial(scene), 1);
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        LoadScene(scene);
        // Made last, so its findings start empty and it first looks at the scene just loaded.
        checks = std::make_unique<FairPlayChecks>(rt());
    }
    // Frames with the checks after each.
    void Checked(int frames) {
        for (int i = 0; i < frames; ++i) {
            // One frame at a time: a change that came and went within a longer step would pass
            // between two looks.
            StepFrames(1);
            checks->AfterFrame();
        }
    }
    // Counts 60 frames to the second and drops any fraction of a frame, so 3 seconds are 180
    // frames.
    void CheckedFor(float seconds) { Checked(static_cast<int>(seconds * 60)); }
    // Keeps the order and the repeats, so comparing with an exact list also catches a fault
    // reported twice.
    std::vector<Kind> Found() const {
        std::vector<Kind> out;
        for (auto& v : checks->violations()) out.push_back(v.kind);
        return out;
    }
    std::string All() const {
        std::string out;
        for (auto& v : checks->violations()) out += "\n  " + v.Message();
        return out;
    }
    // Gives null for a missing object as well as for one without a Button. Find passes over hidden
    // objects, so a test that hides a button must fetch it first and keep the pointer.
    Button* ButtonOf(const std::string& name) {
        GameObject* o = rt().Find(name);
        return o ? o->GetComponent<Button>() : nullptr;
    }

    std::unique_ptr<FairPlayChecks> checks;
};

TEST_F(FairPlay, EveryFatalEventHasACauseAndOnlyAnOverRunRefusesOne) {
    struct Case {
        LossCause cause;
        FatalOutcome outcome;
        const char* state;
        std::vector<Kind> found;
    };
    // The state decides whether a refusal is fair: "over" is accepted, while "paused",
    // "recovering" and "restarting" are not. An unknown cause is a fault of its own, so the last
    // row yields two findings, the cause first.
    const Case cases[] = {
        {LossCause::ItemPassed, FatalOutcome::HeartSpent, "", {}},
        {LossCause::StrikeOnNothing, FatalOutcome::Refused, "over", {}},  // a second report of a lost run
        {LossCause::Unknown, FatalOutcome::HeartSpent, "", {Kind::UnknownCause}},
        {LossCause::StampOnNothing, FatalOutcome::Refused, "paused", {Kind::RefusedOutsideOver}},
        {LossCause::SawOnBareLog, FatalOutcome::Refused, "recovering", {Kind::RefusedOutsideOver}},
        {LossCause::Unknown, FatalOutcome::Refused, "restarting", {Kind::UnknownCause, Kind::RefusedOutsideOver}},
    };
    StartIn("Level_1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(LossCauseName(c.cause)) + " " + FatalOutcomeName(c.outcome) + " " + c.state);
        // The record is emptied before the new checker is made and the event added after it, so
        // this case's event is the only one the checker can judge.
        RunRecord::Get().Clear();
        checks = std::make_unique<FairPlayChecks>(rt());
        RunRecord::Get().Add({"Level_1", rt().time.unscaledTime, c.cause, c.outcome, c.state, 3});
        // The second frame shows that an event already judged isn't reported again, since the list
        // must match exactly.
        Checked(2);
        EXPECT_EQ(Found(), c.found) << All();
    }
}

TEST_F(FairPlay, ARunThatEndsNeedsALostRunInTheRecord) {
    StartIn("Level_1");
    Checked(30);
    GameManager::Instance->isGameOver = true;
    Checked(1);
    EXPECT_EQ(Found(), std::vector<Kind>{Kind::UnrecordedLoss}) << All();

    // Starting again replaces the checker, so the violation found above doesn't count in this
    // half.
    StartIn("Level_1");
    Checked(30);
    GameManager::Instance->isGameOver = true;
    // Added before the next checked frame, so the checker meets the ended run and its lost-run
    // event together. The 60 frames that follow must still count as one game over.
    RunRecord::Get().Add({"Level_1", rt().time.unscaledTime, LossCause::ItemPassed, FatalOutcome::RunLost, "", 0});
    Checked(60);
    EXPECT_TRUE(checks->violations().empty()) << All();
    EXPECT_EQ(checks->gameOversSeen(), 1);
}

TEST_F(FairPlay, APausedRunThatChangesIsCaught) {
    StartIn("Level_1");
    Advance(3.5f);
    ASSERT_TRUE(Press("PauseButton"));
    ASSERT_TRUE(GameManager::Instance->isPaused);
    Advance(1.5f);  // the pause's own steps are done
    // A new checker takes the settled pause as its starting point. The three quiet seconds then
    // prove that whatever is found later comes from the changes made below.
    checks = std::make_unique<FairPlayChecks>(rt());
    CheckedFor(3);
    ASSERT_TRUE(checks->violations().empty()) << "a still pause" << All();

    GameObject* belt = rt().Find("Conveyor1");
    ASSERT_TRUE(belt);
    GameObject* item = nullptr;
    // A stump with a parent is taken to be riding the belt; one without is passed over. If several
    // match, the last one is used.
    for (GameObject* o : rt().FindGameObjectsWithTag("Stump"))
        if (o->transform().parent()) item = o;
    ASSERT_TRUE(item) << "a stump rides the belt";
    std::string itemTemplate;
    for (GameObject* o : rt().AllObjects())
        if (auto* spawner = o->GetComponent<SpawnController>()) itemTemplate = spawner->itemTemplates.at(0);
    struct Change {
        const char* seen;
        std::function<void()> make;
    };
    // The changes are made one after another in the same paused run and are not undone. One change
    // may show up in several messages, so each row looks only for its own text.
    const Change changes[] = {
        {"item(s) on the belt moved", [&] { item->transform().Translate({0, 0, 0.1f}, true); }},
        {"the belt moved", [&] { belt->transform().Translate({0, 0, 0.1f}, true); }},
        {"the run's score changed", [] { ScoreController::Instance->AddPoint(); }},
        {"the run's stars changed", [] { StarController::Instance->AddStar(10); }},
        {"the stored balance \"Star\" changed", [&] { StarBank::Add(rt(), 5, StarFlow::Credited); }},
        {"the run record's event count changed",
         [&] { RunRecord::Get().Add({"Level_1", 0, LossCause::ItemPassed, FatalOutcome::Refused, "paused", 0}); }},
        {"appeared while paused",
         [&] { ASSERT_TRUE(rt().Instantiate(itemTemplate, &belt->transform())) << itemTemplate; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.seen);
        // Earlier findings stay in the list, so the search starts where this change's findings
        // begin. With 2 violations already there, it looks from index 2 on.
        const size_t before = checks->violations().size();
        // A failed ASSERT inside a change leaves only that lambda, so the frames and the search
        // below still run.
        c.make();
        Checked(2);
        bool seen = false;
        for (size_t i = before; i < checks->violations().size(); ++i)
            seen = seen || (checks->violations()[i].kind == Kind::PausedRunChanged &&
                            checks->violations()[i].what.find(c.seen) != std::string::npos);
        EXPECT_TRUE(seen) << All();
    }
}

TEST_F(FairPlay, EveryStarGoesThroughTheLedger) {
    StartIn("MainMenu");
    Checked(10);
    // A credit of 50 and a spend of 20, each followed by a look, so that a rise and a fall are
    // both matched with the ledger on their own.
    StarBank::Add(rt(), 50, StarFlow::Credited);
    Checked(1);
    ASSERT_TRUE(StarBank::Spend(rt(), 20));
    Checked(1);
    EXPECT_TRUE(checks->violations().empty()) << All();

    // A writer that goes round the ledger: found once, with what it added.
    rt().settings().SetInt(keys::kStar, StarBank::Balance(rt()) + 7);
    // Five frames but one finding: after reporting the difference the checker goes on from the new
    // balance.
    Checked(5);
    ASSERT_EQ(Found(), std::vector<Kind>{Kind::StarLedger}) << All();
    EXPECT_NE(checks->violations()[0].what.find("+7 outside the ledger"), std::string::npos) << All();

    // The list still holds the first finding. This one write adds two more: a change outside the
    // ledger and a balance below zero.
    rt().settings().SetInt(keys::kStar, -3);
    Checked(1);
    EXPECT_EQ(Found(), (std::vector<Kind>{Kind::StarLedger, Kind::StarLedger, Kind::NegativeBalance})) << All();
}

TEST_F(FairPlay, AStrikeLeftSetUnderAHiddenStrikeButtonIsCaught) {
    enum class Left { Nothing, Kick, Saw };
    struct Case {
        const char* scene;
        Left left;  // what stays set after the button went, as a release that never came leaves it
        std::vector<Kind> found;
    };
    const Case cases[] = {
        {"Level_1", Left::Nothing, {}},  // the run ends under the finger: the button lets go
        {"Level_4", Left::Nothing, {}},
        {"Level_7", Left::Nothing, {}},
        {"Level_1", Left::Kick, {Kind::StrikeStuck}},  // the axe would swing on
        {"Level_4", Left::Saw, {Kind::StrikeStuck}},   // the saw would stay down
        {"Level_7", Left::Kick, {Kind::StrikeStuck}},  // the gun would fire on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " left " + std::to_string(static_cast<int>(c.left)));
        Boot();
        StartIn(c.scene);
        Advance(1);
        Button* kick = ButtonOf("KickButton");
        ASSERT_TRUE(kick);
        // A real press, so the button knows it is held and lets go when it is hidden.
        kick->Press();
        Checked(2);
        // (The saw may meet the bare log at once and end the run, which lets go too.)
        if (!scenes::IsSaw(c.scene)) {
            ASSERT_TRUE(ToolController::toolAnim && ToolController::toolAnim->GetBool("IsKick")) << "the strike is down";
        }
        // What the game does when a run ends under the finger.
        kick->gameObject().SetActive(false);
        // Set only after the button is hidden. Hiding it brings the release, which would clear a
        // flag set earlier and leave nothing to catch.
        if (c.left == Left::Kick) ToolController::toolAnim->SetBool("IsKick", true);
        if (c.left == Left::Saw) SawController::isPressed = true;
        Checked(2);
        EXPECT_EQ(Found(), c.found) << All();
    }
}

TEST_F(FairPlay, TheSneakersStampUnderItsHiddenButtonIsFairPlay) {
    StartIn("Level_6");
    Advance(1);
    Checked(1);
    // The finger goes down in one frame and lifts in the next at the same point, with a checked
    // frame between so that both are seen.
    rt().SetInput(InputSample{true, {540, 600}, 1});
    Checked(1);
    rt().SetInput(InputSample{false, {540, 600}, 0});
    Checked(1);
    // A strike set under a hidden button is what the test above expects to be caught; here the
    // same picture must pass.
    ASSERT_FALSE(rt().Find("KickButton")) << "the stamp hides the tap area";
    ASSERT_TRUE(ToolController::toolAnim && ToolController::toolAnim->GetBool("IsKick"));
    // The stamp lands on nothing and loses the run, which is the player's doing.
    CheckedFor(1);
    // The lost run may bring other findings, so only a stuck strike fails the test.
    for (Kind k : Found()) EXPECT_NE(k, Kind::StrikeStuck) << All();
}

TEST_F(FairPlay, AMenuButtonHiddenWhileHeldIsCaught) {
    for (bool releasedFirst : {false, true}) {
        SCOPED_TRACE(releasedFirst ? "released first" : "held");
        Boot();
        StartIn("MainMenu");
        Advance(3);
        Checked(1);
        Button* start = ButtonOf("StartButton");
        ASSERT_TRUE(start);
        // The press hooks run with no press the button itself knows of, so hiding it
        // brings no release: a release that never comes.
        start->onPress.Invoke();
        Checked(2);
        // The release closes the hold, so the same hiding must then bring no finding.
        if (releasedFirst) start->onRelease.Invoke();
        start->gameObject().SetActive(false);
        Checked(2);
        EXPECT_EQ(Found(), releasedFirst ? std::vector<Kind>{} : std::vector<Kind>{Kind::HeldWhileHidden}) << All();
    }
}

TEST_F(FairPlay, AScreenWithNoWayOutIsATrapAfterAFewSeconds) {
    struct Case {
        const char* name;
        const char* scene;
        std::function<void(Runtime&)> spoil;  // run every frame
        const char* seen;                     // empty: no trap
    };
    const Case cases[] = {
        {"the islands over the start panel", "MainMenu", [](Runtime&) {}, ""},
        {"the islands without their back button, the start panel without its exit", "MainMenu",
         [](Runtime& rt) {
             // Find returns null once a button is hidden, so later frames skip it unless the game
             // has shown it again.
             for (const char* name : {"ExitMenuButton", "BackButton"})
                 if (GameObject* o = rt.Find(name)) o->SetActive(false);
         },
         "no way-out button is shown"},
        {"a dim panel over the exit, its own close hidden", "MainMenu",
         [](Runtime& rt) {
             // Goes through all objects because Find would miss the panel while it is hidden.
             for (GameObject* o : rt.AllObjects()) {
                 if (o->name == "FreeCoinsPanel") o->SetActive(true);
                 if (o->name == "CloseFreeCoinsButton") o->SetActive(false);
             }
         },
         "BackButton covered by"},
        {"the panel lock never let go", "MainMenu", [](Runtime&) { PressedSwipeDisabler::isAnimated = true; },
         "the panel lock is held"},
        {"a run whose back key goes nowhere, its pause button hidden", "Level_2",
         [](Runtime& rt) {
             // Needs a running game: Instance is used without a null check, so this fits run
             // scenes only.
             GameManager::Instance->uiController = nullptr;
             if (GameObject* o = rt.Find("PauseButton")) o->SetActive(false);
         },
         "no run controller takes the back key"},
        {"a run whose back key goes nowhere, with its pause button", "Level_2",
         [](Runtime&) { GameManager::Instance->uiController = nullptr; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        StartIn(c.scene);
        Advance(1.5f);
        auto spoiled = [&](float seconds) {
            for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
                // Spoiled anew before every checked frame, so the game can't restore the way out
                // between two looks.
                c.spoil(rt());
                Checked(1);
            }
        };
        // An unplayed run may end meanwhile; only traps count here.
        auto traps = [&] {
            std::vector<Violation> out;
            for (auto& v : checks->violations())
                if (v.kind == Kind::Trapped) out.push_back(v);
            return out;
        };
        // Stops half a second short of the grace. The two seconds after it end 1.5 seconds past
        // it, so the trap must appear in that second stretch.
        spoiled(FairPlayChecks::kTrapGrace - 0.5f);
        EXPECT_TRUE(traps().empty()) << "within the grace" << All();
        spoiled(2);
        if (*c.seen == 0) {
            EXPECT_TRUE(traps().empty()) << All();
            continue;
        }
        // Exactly one, though the player stays trapped for many more frames: a lasting trap is
        // reported once. It is an ASSERT because the next line reads the first entry.
        ASSERT_EQ(traps().size(), 1u) << All();
        EXPECT_NE(traps()[0].what.find(c.seen), std::string::npos) << All();
    }
}

}  // namespace
}  // namespace bs::test
