// The headless driver: its script language, its runner against a small scene, its dump,
// and the whole program run as a player's bot would run it.
#include <gmock/gmock.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Fixture.h"
#include "app/Driver.h"
#include "app/Dump.h"
#include "platform/audio.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "services/DateCode.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

using Json = nlohmann::json;
using CommandKind = ScriptCommand::Kind;

// ---- the script language -----------------------------------------------------

TEST(ScriptParser, ReadsEachCommandWithItsArguments) {
    // The frames field holds the duration already turned into frames at 60 a second, so "wait 1.5"
    // expects 90. Commands that take no time expect 0, and those without a name or points expect
    // them empty.
    struct Case {
        const char* line;
        CommandKind kind;
        int64_t frames;
        std::vector<float> points;
        const char* name;
    };
    // Durations round up to whole frames, but a tiny excess from floating point must not cost an
    // extra one: 0.02 s is 1.2 frames and gives 2, while 0.1 s gives 6 and not 7. For savedgames
    // the delay lands in frames, so "late 2" is 120, and the mode word lands in name.
    const Case cases[] = {
        {"wait 1.5", CommandKind::Wait, 90, {}, ""},
        {"wait 0.1", CommandKind::Wait, 6, {}, ""},            // 0.1 * 60 is 6.000000000000001 in doubles
        {"wait 0.0166666667", CommandKind::Wait, 1, {}, ""},   // one frame, not two
        {"wait 0.02", CommandKind::Wait, 2, {}, ""},           // part of a frame is a whole frame
        {"wait 0", CommandKind::Wait, 0, {}, ""},
        {"frames 10", CommandKind::Frames, 10, {}, ""},
        {"press PlayButton", CommandKind::Press, 0, {}, "PlayButton"},
        {"press Button (1)  # the second one", CommandKind::Press, 0, {}, "Button (1)"},  // names may hold spaces
        {"hold Kick", CommandKind::Hold, 0, {}, "Kick"},
        {"release Kick", CommandKind::Release, 0, {}, "Kick"},
        {"tap 0.5 0.25", CommandKind::Tap, 0, {0.5f, 0.25f}, ""},
        {"drag 0.1 0.5 0.9 0.5 0.5", CommandKind::Drag, 30, {0.1f, 0.5f, 0.9f, 0.5f}, ""},
        {"drag 0 0 1 1 0", CommandKind::Drag, 1, {0, 0, 1, 1}, ""},  // the release frame still moves it
        {"key back", CommandKind::KeyBack, 0, {}, ""},
        {"focus lost", CommandKind::FocusLost, 0, {}, ""},
        {"focus gained", CommandKind::FocusGained, 0, {}, ""},
        {"load Level_1", CommandKind::Load, 0, {}, "Level_1"},
        {"pref delete Star", CommandKind::PrefDelete, 0, {}, "Star"},
        {"savedgames read late 2", CommandKind::SavedGames, 120, {}, "late"},
        {"keychain write fail", CommandKind::Keychain, 0, {}, "fail"},
        {"\tdump\r", CommandKind::Dump, 0, {}, ""},  // tabs and a CRLF ending
        {"quit # done", CommandKind::Quit, 0, {}, ""},
        {"screenshot shots/menu.png", CommandKind::Screenshot, 0, {}, "shots/menu.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ParsedLine p = ParseScriptLine(c.line, 7);
        ASSERT_FALSE(p.error) << p.error->message;
        // A blank or comment line gives neither an error nor a command, so the absence of an error
        // alone does not prove that something was parsed.
        ASSERT_TRUE(p.command);
        EXPECT_EQ(p.command->kind, c.kind);
        EXPECT_EQ(p.command->line, 7);
        EXPECT_EQ(p.command->frames, c.frames);
        EXPECT_EQ(p.command->points, c.points);
        EXPECT_EQ(p.command->name, c.name);
    }
}

TEST(ScriptParser, PrefValuesKeepTheirTypeAndStringsTakeTheRestOfTheLine) {
    struct Case {
        const char* line;
        SettingValue value;
    };
    // The lowest 32-bit value is written as -2147483647 - 1 because -2147483648 is a minus sign
    // applied to a literal that is too big for int.
    const Case cases[] = {
        {"pref set Star int 250", int32_t{250}},
        {"pref set Star int -2147483648", int32_t{-2147483647 - 1}},
        {"pref set Volume float 0.75", 0.75f},
        {"pref set Volume float 1e-3", 0.001f},
        {"pref set Name string 小明 的 #1 island", std::string("小明 的 #1 island")},  // '#' is data here
        {"pref set Empty string", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ParsedLine p = ParseScriptLine(c.line, 1);
        ASSERT_FALSE(p.error) << p.error->message;
        // Both optionals are checked before the lines below dereference them. A command other than
        // a pref one could parse well and still carry no pref value.
        ASSERT_TRUE(p.command && p.command->pref);
        EXPECT_EQ(p.command->kind, CommandKind::PrefSet);
        EXPECT_EQ(*p.command->pref, c.value);
    }
}

TEST(ScriptParser, HostCallbackValueIsOptionalAndTakesTheRestOfTheLine) {
    // The words after the method are one value with their inner spaces kept, so "-1 or so" stays
    // whole and is not cut after "-1".
    ParsedLine with = ParseScriptLine("host callback Policy setPolicy -1 or so", 1);
    ASSERT_TRUE(with.command);
    EXPECT_EQ(with.command->name, "Policy");
    EXPECT_EQ(with.command->method, "setPolicy");
    EXPECT_EQ(with.command->value, "-1 or so");

    ParsedLine without = ParseScriptLine("host callback ADManager Video_CallBack", 1);
    ASSERT_TRUE(without.command);
    EXPECT_EQ(without.command->method, "Video_CallBack");
    // A callback with no value gets an empty string, so the receiver cannot tell "no value" from
    // an empty one.
    EXPECT_EQ(without.command->value, "");
}

TEST(ScriptParser, BadLinesAreRejectedWithTheirLineNumber) {
    struct Case {
        const char* line;
        const char* says;  // part of the message
    };
    // A wrong number of arguments is answered with the command's usage, and a bad argument with
    // what is wrong about it. The numeric limits are real ones: 4294967296 is 2 to the 32nd and
    // does not fit an int, 1e39 is above the largest float, and 1e300 seconds is more frames than
    // int64_t can count.
    const Case cases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"wait", "wait SECONDS"},
        {"wait 1 2", "wait SECONDS"},
        {"wait soon", "is not a number"},
        {"wait -1", "must not be negative"},
        {"wait nan", "is not a number"},
        {"wait 1e300", "too long"},
        {"autoplay", "autoplay SECONDS"},
        {"autoplay -2", "must not be negative"},
        {"frames 2.5", "whole number"},
        {"frames -3", "whole number"},
        {"press", "press NAME"},
        {"tap 0.5", "tap X Y"},
        {"tap 540 960", "fraction of the screen"},  // pixels where fractions belong
        {"drag 0 0 1 1", "drag X1 Y1 X2 Y2 SECONDS"},
        {"drag 0 0 1 x 1", "is not a number"},
        {"key home", "unknown key"},
        {"focus maybe", "unknown focus change"},
        {"load", "load SCENE"},
        {"pref set Star int 2.5", "32-bit whole number"},
        {"pref set Star int 4294967296", "32-bit whole number"},
        {"pref set Star long 3", "unknown pref type"},
        {"pref set Star int", "pref set KEY"},
        {"pref set Volume float 1e39", "is not a number"},
        {"pref delete", "pref delete KEY"},
        {"pref get Star", "pref set KEY"},
        {"host callback ADManager", "host callback OBJECT METHOD"},
        {"host ring", "host callback OBJECT METHOD"},
        {"dump now", "dump"},
        {"quit 0", "quit"},
        {"screenshot", "screenshot FILE"},
        {"savedgames copy fail", "savedgames open|read|write"},
        {"savedgames read soon", "savedgames open|read|write"},
        {"keychain read twice", "keychain read|write ok|fail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ParsedLine p = ParseScriptLine(c.line, 12);
        // A rejected line gives an error and no command, so a caller that looks only at the
        // command cannot run half of a bad line.
        EXPECT_FALSE(p.command);
        ASSERT_TRUE(p.error);
        EXPECT_EQ(p.error->line, 12);
        EXPECT_THAT(p.error->message, ::testing::StartsWith("line 12: "));
        // Only a part of the message is compared, so the wording around it may change without
        // touching the table.
        EXPECT_THAT(p.error->message, ::testing::HasSubstr(c.says));
    }
}

TEST(ScriptParser, CountsCommentAndBlankLinesAndStopsAtTheFirstBadOne) {
    ParsedScript ok = ParseScript("# launch\n\nwait 3\n   # menu\ndump\nquit");
    ASSERT_FALSE(ok.error);
    ASSERT_EQ(ok.commands.size(), 3u);
    EXPECT_EQ(ok.commands[0].line, 3);
    EXPECT_EQ(ok.commands[1].line, 5);
    EXPECT_EQ(ok.commands[2].line, 6);

    ParsedScript bad = ParseScript("# launch\r\n\r\nwait 3\r\ndump\r\nfly away\r\nnonsense\r\n");
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->line, 5);
    EXPECT_TRUE(bad.commands.empty());  // nothing of a bad script runs
}

// ---- the runner against a small scene ----------------------------------------

// Records what the game sees of the input on every frame.
class InputProbe : public Component {
public:
    // One frame's input as a component's Update sees it. The values are copied out because the
    // live Input changes with the next frame.
    struct Seen {
        bool held, down, up, back;
        Vector2 position;
        int touches;
    };
    // Gets one entry per Update, so an index counted from a remembered size is a frame offset
    // within a command.
    std::vector<Seen> seen;
    // Gets an entry only when the focus callback arrives, not once per frame, so its length counts
    // the changes.
    std::vector<bool> focus;
    // A negative value means the probe does not ask to quit.
    int quitAtFrame = -1;

    void Update() override {
        Input& in = runtime().input();
        seen.push_back({in.GetMouseButton(), in.GetMouseButtonDown(), in.GetMouseButtonUp(), in.GetBackKeyDown(),
                        in.mousePosition(), in.touchCount()});
        if (quitAtFrame >= 0 && runtime().time.frameCount >= quitAtFrame) runtime().RequestQuit();
    }
    void OnApplicationFocus(bool hasFocus) override { focus.push_back(hasFocus); }
};

// A keeper as the game's keepers are: a class-wide slot and its plain fields.
class DumpKeeper : public Component {
public:
    // The slot is static and so shared by all tests in the program. Awake points it at the keeper
    // of the scene just built, and tests read the keeper through it after loading Bench.
    static inline InstanceSlot<DumpKeeper> Instance{"DumpKeeper"};
    bool isGameOver = false;
    int Money = 42;
    float conveyorSpeed = 2.5f;
    std::string title = "木工";
    // The byte 0xff cannot occur in UTF-8, which makes this string a test of the dump's escaping.
    // The space after \xff also ends the hex escape, which would otherwise swallow a following hex
    // digit.
    std::string caption = "bad \xff byte";

    void Awake() override {
        Instance = this;
        // The last argument, true, offers the operation to host callbacks. "Internal" below leaves
        // it out and must stay out of reach. The view is copied into a string because it does not
        // own its bytes.
        DefineOperation("setPolicy", [this](std::string_view v) { title = std::string(v); }, true);
        DefineOperation("Internal", [this](std::string_view) { Money = 0; });
    }
    // The names given here are the keys under keepers.DumpKeeper in the dump, so the tests that
    // read the dump depend on their spelling.
    void Fields(FieldVisitor& v) override {
        v.Field("isGameOver", isGameOver);
        v.Field("Money", Money);
        v.Field("conveyorSpeed", conveyorSpeed);
        v.Field("title", title);
        v.Field("caption", caption);
    }
};

// Runs single script lines against a scene built by hand, so frame numbers and positions can be
// worked out exactly. One runner serves the whole test, which is what lets a "hold" in one Run
// call be ended by a "release" in a later one.
class DriverRunner : public test::RuntimeFixture {
protected:
    // Set in the constructor because the test framework calls it before SetUp, so the base class's
    // SetUp already finds the flag false.
    DriverRunner() { withContent = false; }

    void SetUp() override {
        test::RuntimeFixture::SetUp();
        // Both scenes are registered before the load, which looks Bench up by name. "Other" exists
        // only as a place to go to, and its one object proves that the switch took place.
        rt().RegisterScene("Bench", [this](Runtime& r) { BuildBench(r); });
        rt().RegisterScene("Other", [](Runtime& r) { r.CreateObject("OtherFloor"); });
        LoadScene("Bench");
    }

    void BuildBench(Runtime& r) {
        GameObject* canvas = r.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>()->Stretch();

        GameObject* go = r.CreateObject("Go Button", canvas);
        auto* rect = go->AddComponent<RectTransform>();
        rect->anchoredPosition = {0, -300};
        rect->sizeDelta = {400, 120};
        auto* button = go->AddComponent<Button>();
        // Each hook is recorded with the frame count at the moment it fires, so a test can check
        // order and timing in one comparison, such as "press@1" before "release@2".
        button->onPress.AddListener([this, &r] { hooks.push_back("press@" + std::to_string(r.time.frameCount)); });
        button->onRelease.AddListener([this, &r] { hooks.push_back("release@" + std::to_string(r.time.frameCount)); });
        button->onClick.AddListener([this, &r] { hooks.push_back("click@" + std::to_string(r.time.frameCount)); });
        go->AddComponent<Text>()->text = "开始游戏";

        // Its press leaves the scene, as a menu button does.
        GameObject* leave = r.CreateObject("Leave", canvas);
        leave->AddComponent<RectTransform>();
        auto* leaveButton = leave->AddComponent<Button>();
        leaveButton->onPress.AddListener([&r] { r.LoadScene("Other"); });
        // This hook must not fire. The press has already replaced the scene by the time the
        // release is due, and a "leave-click" in the list would mean that a removed button was
        // still clicked.
        leaveButton->onClick.AddListener([this] { hooks.push_back("leave-click"); });

        r.CreateObject("Plain")->transform().localPosition = {1, 2, 3};
        probe = r.CreateObject("Probe")->AddComponent<InputProbe>();
        r.CreateObject("Keeper")->AddComponent<DumpKeeper>();
    }

    // Parses one line and runs it. A line that does not parse is a test failure as well as Failed,
    // so a misspelled command cannot satisfy a test that expects Failed. The early return is
    // needed because EXPECT does not stop the function and the optional would be empty.
    ScriptRunner::Outcome Run(const std::string& line) {
        ParsedLine p = ParseScriptLine(line, 1);
        EXPECT_TRUE(p.command) << line << ": " << (p.error ? p.error->message : "blank");
        if (!p.command) return ScriptRunner::Outcome::Failed;
        return runner.Run(*p.command);
    }
    // Needs at least one dump in the output. The final newline is dropped first, so that rfind
    // finds the one before the last line. With a single dump rfind gives npos, and npos + 1 wraps
    // to 0, which takes the whole text.
    Json LastDump() {
        std::string text = out.str();
        EXPECT_FALSE(text.empty());
        text.pop_back();
        return Json::parse(text.substr(text.rfind('\n') + 1));
    }
    std::vector<InputProbe::Seen> SeenSince(size_t from) {
        return {probe->seen.begin() + static_cast<std::ptrdiff_t>(from), probe->seen.end()};
    }

    std::vector<std::string> hooks;
    // Points into the Bench scene, so use it only while that scene is loaded. Tests that leave for
    // Other do not read it afterwards.
    InputProbe* probe = nullptr;
    std::ostringstream out;
    // Members are built in the order they are declared, so out has to stay above the runner that
    // writes to it.
    ScriptRunner runner{h, out};
};

// The simple player inside a script, in a real mode scene.
class ScriptAutoplay : public test::RuntimeFixture {};

TEST_F(ScriptAutoplay, PlaysMidScriptAndLetsGoAtItsEnd) {
    // The services that outlive a scene are built first, between the two construction calls, so
    // that the level loaded below finds them in place.
    rt().BeginConstruction();
    BuildPersistentServices(rt());
    rt().EndConstruction();
    // Stored before the load, so the level starts with this key already set.
    rt().settings().SetInt(keys::Tutorial("Level_1"), 1);
    LoadScene("Level_1");
    std::ostringstream sink;
    ScriptRunner runner(h, sink);
    auto run = [&](const char* line) {
        ParsedLine p = ParseScriptLine(line, 1);
        return p.command ? runner.Run(*p.command) : ScriptRunner::Outcome::Failed;
    };
    ASSERT_EQ(run("autoplay 40"), ScriptRunner::Outcome::Continue);
    ASSERT_TRUE(GameManager::Instance && ScoreController::Instance);
    EXPECT_GE(ScoreController::Instance->scoreValue, 11) << "a run long enough to be offered a continue";
    // The game is still going when autoplay ends, so the game over seen further down must have
    // come within the 8 seconds in which nobody played.
    EXPECT_FALSE(GameManager::Instance->isGameOver);
    // Nobody plays any more: the next item rides past.
    ASSERT_EQ(run("wait 8"), ScriptRunner::Outcome::Continue);
    EXPECT_TRUE(GameManager::Instance->isGameOver);
}

TEST_F(DriverRunner, PressGivesPressThenReleaseAndClickOneFrameApart) {
    // One frame has passed, so the count stands at 1. The press frame is then 1, the release and
    // click frame is 2, and the command ends with the count at 3.
    StepFrames(1);
    ASSERT_EQ(Run("press Go Button"), ScriptRunner::Outcome::Continue);
    EXPECT_EQ(hooks, (std::vector<std::string>{"press@1", "release@2", "click@2"}));
    EXPECT_EQ(rt().time.frameCount, 3);
}

TEST_F(DriverRunner, HoldKeepsTheButtonDownUntilReleased) {
    ASSERT_EQ(Run("hold Go Button"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(Run("frames 5"), ScriptRunner::Outcome::Continue);
    EXPECT_EQ(hooks, (std::vector<std::string>{"press@0"}));
    // The hold itself used frame 0 and "frames 5" used frames 1 to 5, so the release falls on
    // frame 6. The hook list showed no release in between.
    ASSERT_EQ(Run("release Go Button"), ScriptRunner::Outcome::Continue);
    EXPECT_EQ(hooks, (std::vector<std::string>{"press@0", "release@6", "click@6"}));
    // Released now: a second release has nothing to let go of.
    EXPECT_EQ(Run("release Go Button"), ScriptRunner::Outcome::Failed);
}

TEST_F(DriverRunner, ServiceSwitchesReachTheLocalBackends) {
    ASSERT_TRUE(h.savedGames && h.keychain);
    // Each switch acts on one operation of one service. Writes are made to fail and reads late,
    // and the checks below show that opening is left alone, and that a failing keychain read does
    // not affect keychain writes.
    ASSERT_EQ(Run("savedgames write fail"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(Run("savedgames read late 1.5"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(Run("keychain read fail"), ScriptRunner::Outcome::Continue);
    EXPECT_TRUE(h.savedGames->write.fail);
    EXPECT_NEAR(h.savedGames->read.lateSeconds, 1.5, 1e-6);  // whole frames of 1/60 s
    EXPECT_FALSE(h.savedGames->open.fail);
    EXPECT_TRUE(h.keychain->failReads);
    EXPECT_FALSE(h.keychain->failWrites);
    ASSERT_EQ(Run("savedgames write ok"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(Run("keychain read ok"), ScriptRunner::Outcome::Continue);
    EXPECT_FALSE(h.savedGames->write.fail);
    EXPECT_FALSE(h.keychain->failReads);
}

TEST_F(DriverRunner, CommandsOnThingsThatDoNotExistFail) {
    const char* lines[] = {
        "press Missing",        // no such object
        "press Plain",          // an object without a button
        "hold Nowhere",
        "release Go Button",    // never held
        "load Level_99",        // no such scene
        "host callback Nobody setPolicy 1",
        "host callback Keeper Internal 1",  // not offered to the host
        "host callback Keeper noSuchMethod",
        "screenshot menu.png",  // no renderer headless
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(line), ScriptRunner::Outcome::Failed);
    }
    // A command that fails must leave nothing behind: no hook fired, the refused load kept Bench
    // active, and Internal, which would have set Money to 0, did not run.
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(rt().activeSceneName(), "Bench");
    EXPECT_EQ(DumpKeeper::Instance->Money, 42);
}

TEST_F(DriverRunner, PressThatLeavesTheSceneDoesNotReleaseTheRemovedButton) {
    // The press frame switches the scene, so the release half of the command has no button left to
    // act on. The command still counts as done and the script goes on.
    ASSERT_EQ(Run("press Leave"), ScriptRunner::Outcome::Continue);
    EXPECT_EQ(rt().activeSceneName(), "Other");
    EXPECT_TRUE(hooks.empty());  // the button is gone: no click reaches it
    EXPECT_NE(rt().Find("OtherFloor"), nullptr);
}

TEST_F(DriverRunner, TapIsDownForOneFrameThenUpAtTheSamePixel) {
    // The tap is given in fractions of the screen, so the size is changed first to prove that it
    // is used: half of 540 is 270 and a quarter of 960 is 240.
    rt().ui().SetScreenSize({540, 960});
    StepFrames(1);
    // Frames run before the command are skipped by remembering the current size, so seen[0] below
    // is the first frame of the tap.
    size_t from = probe->seen.size();
    ASSERT_EQ(Run("tap 0.5 0.25"), ScriptRunner::Outcome::Continue);
    auto seen = SeenSince(from);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].held && seen[0].down);
    EXPECT_EQ(seen[0].touches, 1);
    EXPECT_TRUE(!seen[1].held && seen[1].up);
    // The touch is gone on the release frame, yet the position must still be that of the press.
    // The loop below checks it for both frames.
    EXPECT_EQ(seen[1].touches, 0);
    for (auto& s : seen) {
        EXPECT_FLOAT_EQ(s.position.x, 270);
        EXPECT_FLOAT_EQ(s.position.y, 240);
    }
}

TEST_F(DriverRunner, DragMovesLinearlyAndReleasesExactlyAtTheEnd) {
    StepFrames(1);
    size_t from = probe->seen.size();
    // The screen is 1080 by 1920 here, so the drag goes from (108, 960) to (972, 480). At 60
    // frames a second 0.1 s is 6 frames of motion, each moving 144 right and 80 down in value:
    // frame 1 is at (252, 880).
    ASSERT_EQ(Run("drag 0.1 0.5 0.9 0.25 0.1"), ScriptRunner::Outcome::Continue);
    auto seen = SeenSince(from);
    // The press frame, then six frames of motion whose last is the release.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_TRUE(seen[0].down);
    EXPECT_FLOAT_EQ(seen[0].position.x, 108);
    EXPECT_FLOAT_EQ(seen[0].position.y, 960);
    // Frames 1 to 5 are in between and still held. They allow a small tolerance for interpolation,
    // while the end point is compared as a float, since a release slightly off the target could
    // miss what lies there.
    for (size_t k = 1; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(seen[k].held);
        double t = static_cast<double>(k) / 6.0;
        EXPECT_NEAR(seen[k].position.x, 108 + (972 - 108) * t, 1e-3);
        EXPECT_NEAR(seen[k].position.y, 960 + (480 - 960) * t, 1e-3);
    }
    EXPECT_TRUE(seen[6].up);
    EXPECT_FLOAT_EQ(seen[6].position.x, 972);
    EXPECT_FLOAT_EQ(seen[6].position.y, 480);
}

TEST_F(DriverRunner, BackKeyAndFocusChangesLastOneFrame) {
    StepFrames(1);
    size_t from = probe->seen.size();
    ASSERT_EQ(Run("key back"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(Run("frames 2"), ScriptRunner::Outcome::Continue);
    auto seen = SeenSince(from);
    // The key command takes one frame and "frames 2" two more. The key may show only in the first,
    // or the game would handle a single press again on the next frame.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].back);
    EXPECT_FALSE(seen[1].back);
    EXPECT_FALSE(seen[2].back);

    ASSERT_EQ(Run("focus lost"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(Run("frames 3"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(Run("focus gained"), ScriptRunner::Outcome::Continue);
    // Three frames passed without focus but gave no further entries: the callback comes once per
    // change.
    EXPECT_EQ(probe->focus, (std::vector<bool>{false, true}));
}

TEST_F(DriverRunner, LoadReplacesTheSceneWithinOneFrame) {
    // The command runs the frame in which the switch takes place, so the next script line already
    // sees the new scene and needs no wait in between.
    ASSERT_EQ(Run("load Other"), ScriptRunner::Outcome::Continue);
    EXPECT_EQ(rt().activeSceneName(), "Other");
    EXPECT_EQ(rt().Find("Probe"), nullptr);
}

TEST_F(DriverRunner, HostCallbackReachesAnOfferedOperationWithItsValue) {
    ASSERT_EQ(Run("host callback Keeper setPolicy 隐藏 it"), ScriptRunner::Outcome::Continue);
    EXPECT_EQ(DumpKeeper::Instance->title, "隐藏 it");
}

TEST_F(DriverRunner, FixedClockWalksWithUnscaledTime) {
    auto start = std::chrono::sys_days{std::chrono::year{2026} / 12 / 18};
    // Fixing the clock sets where it starts and does not stop it. "wait 2" runs 120 frames and the
    // clock moves on with them. The small tolerance covers the rounding of that many added steps.
    rt().clock().SetFixed(start);
    ASSERT_EQ(Run("wait 2"), ScriptRunner::Outcome::Continue);
    auto elapsed = std::chrono::duration<double>(rt().clock().Now() - start).count();
    EXPECT_NEAR(elapsed, 2.0, 1e-3);
}

TEST_F(DriverRunner, QuitStopsAndSoDoesTheGameAskingToQuit) {
    EXPECT_EQ(Run("quit"), ScriptRunner::Outcome::Stop);

    probe->quitAtFrame = 4;
    // The wait asks for 600 frames but must end as soon as the game wants to quit. The probe asks
    // during frame 4 and the count stays at 4, so the asking frame is not counted as finished.
    EXPECT_EQ(Run("wait 10"), ScriptRunner::Outcome::Stop);
    EXPECT_EQ(rt().time.frameCount, 4);  // no frame after the request
    EXPECT_TRUE(runner.gameQuit());
}

// A balance a script sets is where the ledger opens, not a change it cannot account for.
TEST_F(DriverRunner, ABalanceSetByTheScriptOpensTheLedger) {
    // A credit of 5 is put in the ledger first. If setting the balance merely changed the number,
    // this credit would remain, and the check for credited being 0 would fail.
    StarBank::Add(rt(), 5, StarFlow::Credited);
    // The three lines cover a whole number, a missing key and a stored float, since each of them
    // gives the ledger an opening balance in its own way.
    for (const char* line : {"pref set Star int 250", "pref delete Star", "pref set Star float 12.5"}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(Run(line), ScriptRunner::Outcome::Continue);
        EXPECT_TRUE(StarBank::Balanced(rt()));
        ASSERT_EQ(Run("dump"), ScriptRunner::Outcome::Continue);
        Json bank = LastDump()["keepers"]["StarBank"];
        // The default 0 stands in for the deleted key. As the default is an int, the stored 12.5
        // is read as 12, so the ledger is expected to open with the whole part.
        EXPECT_EQ(bank["expected"], LastDump()["prefs"].value("Star", 0));
        EXPECT_EQ(bank["credited"], 0);
    }
}

TEST_F(DriverRunner, DumpShowsTheLiveStateWithJsonTypes) {
    rt().settings().SetInt("Star", 250);
    rt().settings().SetFloat("Volume", 0.1f);
    rt().settings().SetString("Name", "小明");
    StepFrames(3);
    ASSERT_EQ(Run("dump"), ScriptRunner::Outcome::Continue);
    Json d = LastDump();

    EXPECT_EQ(d["scene"], "Bench");
    EXPECT_EQ(d["frame"], 3);
    EXPECT_TRUE(d["time"].is_number_float());
    // Three frames of 1/60 s make 0.05 s.
    EXPECT_NEAR(d["time"].get<double>(), 0.05, 1e-6);

    // The type is asserted apart from the value because the JSON library compares numbers across
    // types: 250.0 would equal 250 and hide a wrong type.
    ASSERT_TRUE(d["prefs"]["Star"].is_number_integer());
    EXPECT_EQ(d["prefs"]["Star"], 250);
    ASSERT_TRUE(d["prefs"]["Volume"].is_number_float());
    EXPECT_EQ(d["prefs"]["Volume"].get<double>(), 0.1);  // the float as written, not 0.10000000149
    EXPECT_EQ(d["prefs"]["Name"], "小明");

    // Indexes the objects by name. A later object of the same name would replace an earlier one,
    // so the lookups rely on the names in Bench being unique.
    std::map<std::string, Json> byName;
    for (auto& o : d["objects"]) byName[o["name"]] = o;
    ASSERT_TRUE(byName.count("Plain"));
    EXPECT_EQ(byName["Plain"]["position"], Json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(byName["Plain"]["tag"], "Untagged");
    EXPECT_EQ(byName["Plain"]["layer"], 0);
    EXPECT_EQ(byName["Plain"]["active"], true);
    EXPECT_FALSE(byName["Plain"].contains("text"));
    // A rect transform reports its screen pixels: 300 canvas units below the centre.
    ASSERT_TRUE(byName.count("Go Button"));
    // The centre of the 1080 by 1920 screen is (540, 960), and the button's anchored position
    // takes 300 off the height, which leaves 660.
    EXPECT_EQ(byName["Go Button"]["position"], Json::array({540.0, 660.0, 0.0}));
    EXPECT_EQ(byName["Go Button"]["text"], "开始游戏");

    Json& keeper = d["keepers"]["DumpKeeper"];
    EXPECT_EQ(keeper["isGameOver"], false);
    ASSERT_TRUE(keeper["Money"].is_number_integer());
    EXPECT_EQ(keeper["Money"], 42);
    EXPECT_EQ(keeper["conveyorSpeed"].get<double>(), 2.5);
    EXPECT_EQ(keeper["title"], "木工");
    // A byte that is not UTF-8 comes out as U+FFFD, and the document still parses.
    EXPECT_EQ(keeper["caption"], "bad \xEF\xBF\xBD byte");
}

TEST_F(DriverRunner, DumpShowsInactiveObjectsAndOnlyTheSoundsAndCallsSinceTheLastDump) {
    rt().Find("Plain")->SetActive(false);
    auto* voice = rt().Find("Probe")->AddComponent<AudioSource>();
    voice->PlayOneShot(MakeClip("chopSoungs[2]"));
    rt().host().Call("ShowPause", {});
    rt().host().Call("SetPolicy", {"Policy", "setPolicy", "-1"});
    ASSERT_EQ(Run("dump"), ScriptRunner::Outcome::Continue);
    Json first = LastDump();
    EXPECT_EQ(first["sounds"], Json::array({"chopSoungs[2]"}));
    // The arguments are listed in the order of the call, and a call without arguments has an empty
    // list and not a missing key.
    EXPECT_EQ(first["host"], Json::parse(R"([{"method":"ShowPause","args":[]},
                                               {"method":"SetPolicy","args":["Policy","setPolicy","-1"]}])"));
    bool plainShown = false;
    for (auto& o : first["objects"])
        if (o["name"] == "Plain") plainShown = o["active"] == false;
    EXPECT_TRUE(plainShown);

    // Nothing has happened since the first dump, so both lists must be empty. The first dump took
    // what it listed.
    ASSERT_EQ(Run("dump"), ScriptRunner::Outcome::Continue);
    Json second = LastDump();
    EXPECT_TRUE(second["sounds"].empty());
    EXPECT_TRUE(second["host"].empty());
    std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);  // one line per dump
}

// A sound and a host call every frame, as a long run makes them.
class Chirp : public Component {
public:
    void Update() override {
        // Looks for the source on its own object and does not check the result, so an object with
        // this component needs an AudioSource as well.
        gameObject().GetComponent<AudioSource>()->PlayOneShot(MakeClip("chopSoungs[0]"));
        runtime().host().Call("ShowPause", {});
    }
};

TEST_F(DriverRunner, PastTheScriptsLastDumpTheRecordersKeepNothing) {
    // What is checked is that a recorder keeps sounds and calls only while some later dump will
    // list them, so that a long run after the last dump does not pile them up.
    struct Case {
        const char* script;
        bool dumpAtEnd;
        size_t heldAtEnd;  // sounds and calls left for a dump at the end
    };
    // In the first case the dump takes the records of 5 frames and the 50 later ones are dropped,
    // as nothing will list them. In the second a dump at the end is announced, so those 50 are
    // held for it. In the third there is no dump at all and nothing is held from the start.
    const Case cases[] = {
        {"frames 5\ndump\nframes 50\n", false, 0},
        {"frames 5\ndump\nframes 50\n", true, 50},
        {"frames 50\n", false, 0},
    };
    GameObject* chirper = rt().CreateObject("Chirper");
    chirper->AddComponent<AudioSource>();
    chirper->AddComponent<Chirp>();
    // As the driver keeps them: only what the next dump lists.
    h.audio->SetKeep(RecorderKeep::SinceTake);
    h.host->SetKeep(RecorderKeep::SinceTake);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case begins with empty recorders and empty output, so the sizes checked below
        // belong to its own script.
        h.audio->TakeHeard();
        h.host->TakeCalls();
        out.str({});
        ParsedScript script = ParseScript(c.script);
        ASSERT_FALSE(script.error);
        // PlayScript is told that a dump will follow but does not write it. That is why the 50
        // records of the second case are still there to be taken below.
        ASSERT_EQ(PlayScript(runner, script.commands, c.dumpAtEnd), kExitOk);
        // The script without a dump prints nothing, and LastDump needs a line to read.
        if (!out.str().empty()) {
            Json dump = LastDump();
            EXPECT_EQ(dump["sounds"].size(), 5u);
            EXPECT_EQ(dump["host"].size(), 5u);
        }
        EXPECT_EQ(h.audio->TakeHeard().size(), c.heldAtEnd);
        EXPECT_EQ(h.host->TakeCalls().size(), c.heldAtEnd);
        // A script past its last dump leaves the recorders keeping nothing, so the mode is set
        // again for the next case.
        h.audio->SetKeep(RecorderKeep::SinceTake);
        h.host->SetKeep(RecorderKeep::SinceTake);
    }
}

TEST_F(DriverRunner, DumpListsEveryKeyOfABigStoreInOrderWithItsType) {
    constexpr int kKeys = 40000;
    // The number is padded with zeros to five digits so that the order of the text is the order of
    // the numbers: k00009 comes before k00010, which would not hold for k9 and k10.
    auto key = [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "k%05d", i);
        return std::string(name);
    };
    // Written in reverse, so the dump's order is its own doing.
    for (int i = kKeys - 1; i >= 0; --i) {
        // The type follows from the remainder of i by 3, so neighbouring keys differ in type and
        // the check below can work out what each should be. The halves added to the floats are
        // exact in this range and can be compared without a tolerance.
        if (i % 3 == 0) rt().settings().SetInt(key(i), i);
        else if (i % 3 == 1) rt().settings().SetFloat(key(i), i + 0.5f);
        else rt().settings().SetString(key(i), "值" + std::to_string(i));
    }
    ASSERT_EQ(Run("dump"), ScriptRunner::Outcome::Continue);
    const std::string text = out.str();
    const Json prefs = Json::parse(text)["prefs"];
    ASSERT_EQ(prefs.size(), static_cast<size_t>(kKeys));
    // The parsed document cannot show the order, because the JSON library sorts an object's keys
    // itself. The raw text is searched instead, each time from where the last key was found, so a
    // key out of order is not found and ends the test.
    size_t at = 0;
    for (int i = 0; i < kKeys; ++i) {
        SCOPED_TRACE(key(i));
        // Sorted in the text as well.
        const size_t next = text.find("\"" + key(i) + "\":", at);
        ASSERT_NE(next, std::string::npos);
        at = next;
        const Json& value = prefs.at(key(i));
        if (i % 3 == 0) {
            EXPECT_TRUE(value.is_number_integer() && value == i);
        } else if (i % 3 == 1) {
            EXPECT_TRUE(value.is_number_float() && value == i + 0.5);
        } else {
            EXPECT_EQ(value, "值" + std::to_string(i));
        }
    }
}

TEST_F(DriverRunner, PrefCommandsWriteTheStore) {
    ASSERT_EQ(Run("pref set Star int 7"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(Run("pref set Speed float 1.25"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(Run("pref set Name string 岛 one"), ScriptRunner::Outcome::Continue);
    EXPECT_EQ(rt().settings().GetInt("Star"), 7);
    EXPECT_EQ(rt().settings().GetFloat("Speed"), 1.25f);
    EXPECT_EQ(rt().settings().GetString("Name"), "岛 one");
    ASSERT_EQ(Run("pref delete Star"), ScriptRunner::Outcome::Continue);
    // Asking for the key tells a deleted entry from one that is merely 0.
    EXPECT_FALSE(rt().settings().HasKey("Star"));
}

// ---- the whole program ---------------------------------------------------------

struct Finished {
    int code = -1;
    std::string out, err;
    // Takes each line of the output as one JSON document and throws on any other text, so use it
    // only for runs that print nothing but dumps.
    std::vector<Json> dumps() const {
        std::vector<Json> docs;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) docs.push_back(Json::parse(line));
        return docs;
    }
};

// Runs the game as a process with pipes on its standard input and output, so a test can write a
// line, read the answer and go on. Errors go to a file and not to a third pipe, which could fill
// up and block the program while the test reads only the output.
class Child {
public:
    using Env = std::vector<std::pair<std::string, std::string>>;  // an empty value unsets
    explicit Child(const std::vector<std::string>& args, const std::string& errFile, const Env& env = {}) {
        int in[2], out[2];
        // When the pipes cannot be made pid_ stays -1, which is what started() reports.
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) dup2(err, 2);
            // The child must not keep its copy of the writing end, or it would not see the end of
            // its input when the test closes its own.
            close(in[1]);
            close(out[0]);
            for (auto& [name, value] : env) {
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            std::vector<char*> argv;
            std::string bin = BELTSMASH_BINARY;
            argv.push_back(bin.data());
            // execv wants pointers to writable characters, so the arguments are copied. The
            // pointers in argv point into these strings, so they must not be moved or changed
            // before the call.
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            // Reached only when execv failed. _exit leaves without running the exit handlers or
            // flushing the buffers that the fork copied from the test program. 127 is what shells
            // return for a command they cannot run.
            _exit(127);
        }
        // The parent gives up the child's two ends. If it kept the writing end of the output,
        // ReadRest would wait for an end of file that could not come.
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    // Kills the program if Wait has not been called, so a test that stops early leaves no process
    // behind. waitpid then collects it. One test uses this on purpose, as an outright kill.
    ~Child() {
        CloseInput();
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    void Write(const std::string& s) {
        // A write that takes only part of the text is reported as a failure too, since the program
        // would otherwise get a cut script.
        if (::write(in_, s.data(), s.size()) != static_cast<ssize_t>(s.size())) ADD_FAILURE() << "write failed";
    }
    // May be called twice: the -1 keeps the destructor from closing a number that the system may
    // since have given to another file.
    void CloseInput() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }
    // One line of output, or empty after the timeout (which only guards a hang).
    std::string ReadLine(int timeoutMs = 60000) {
        while (true) {
            // Lines already received are served first. One read can bring several lines or only
            // part of one, so the loop reads on until a newline is in the buffer.
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{out_, POLLIN, 0};
            // The timeout applies to each wait for more bytes and not to the whole line. A
            // timeout, an error and the end of the output all give an empty line, and a partial
            // line stays in the buffer for ReadRest.
            if (poll(&p, 1, timeoutMs) <= 0) return {};
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // Starts with what ReadLine had read ahead, then reads until the program closes its output.
    // There is no timeout, so call it once the program has been told to finish.
    std::string ReadRest() {
        std::string all = std::move(buffer_);
        char chunk[4096];
        for (ssize_t n; (n = read(out_, chunk, sizeof chunk)) > 0;) all.append(chunk, static_cast<size_t>(n));
        return all;
    }
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Once collected, the process number may be reused by the system. Clearing it keeps the
        // destructor from killing a stranger.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    // Bytes read past the last line that was handed out.
    std::string buffer_;
};

// Gives each test a fresh temporary folder and starts the real program in it. The runs of one test
// share the data folder, so what one run stores is there for the next.
class GameBinary : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::MakeTempDir();
        ASSERT_FALSE(dir.empty());
        // Only the name is chosen here. The folder is not created, so a test can tell whether the
        // program has made anything in it.
        data = dir + "/data";
    }
    void TearDown() override {
        std::error_code ec;
        // With an error code the call reports trouble through it and does not throw out of the
        // teardown.
        std::filesystem::remove_all(dir, ec);
    }

    std::string Script(const std::string& text) {
        std::string path = dir + "/script" + std::to_string(++scripts) + ".txt";
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before the program is started.
        std::ofstream(path) << text;
        return path;
    }
    // Runs the program from start to exit. The output is read to its end before waiting, because a
    // program blocked on a full pipe would not exit. The error file is read last, when nothing
    // writes to it any more.
    Finished Run(std::vector<std::string> args, const std::string& input = {}, const Child::Env& env = {}) {
        Child child(args, dir + "/stderr.txt", env);
        Finished f;
        if (!child.started()) return f;
        child.Write(input);
        child.CloseInput();
        f.out = child.ReadRest();
        f.code = child.Wait();
        std::ifstream err(dir + "/stderr.txt");
        f.err.assign(std::istreambuf_iterator<char>(err), {});
        return f;
    }
    Finished RunScript(const std::string& text, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--headless", "--data-dir", data, "--seed", "7", "--script", Script(text)};
        // Extra options go after the fixed ones. The seed is fixed so that the random choices do
        // not differ between runs.
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }

    std::string dir, data;
    int scripts = 0;
};

TEST_F(GameBinary, TwoDumpsAroundAPrefShowItWithItsType) {
    Finished f = RunScript(
        "dump\n"
        "pref set Star int 250\n"
        "pref set Volume float 0.5\n"
        "pref set Name string 小明\n"
        "dump\n"
        "quit\n"
        "dump\n");  // after quit nothing runs
    ASSERT_EQ(f.code, 0) << f.err;
    // The dump after quit is missing from the count, and the first dump has no Star yet, which
    // shows that each dump reports the state at its own place in the script.
    auto dumps = f.dumps();
    ASSERT_EQ(dumps.size(), 2u) << f.out;
    EXPECT_FALSE(dumps[0]["prefs"].contains("Star"));
    EXPECT_TRUE(dumps[1]["prefs"]["Star"].is_number_integer());
    EXPECT_EQ(dumps[1]["prefs"]["Star"], 250);
    EXPECT_TRUE(dumps[1]["prefs"]["Volume"].is_number_float());
    EXPECT_EQ(dumps[1]["prefs"]["Name"], "小明");
    for (auto& d : dumps)
        for (const char* key : {"scene", "time", "frame", "prefs", "objects", "keepers", "sounds", "host"})
            EXPECT_TRUE(d.contains(key)) << key;
}

TEST_F(GameBinary, LaunchReachesTheMainMenu) {
    Finished f = RunScript("wait 3\ndump\n");
    ASSERT_EQ(f.code, 0) << f.err;
    auto dumps = f.dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0]["scene"], "MainMenu");
    // 3 seconds at 60 frames each make 180.
    EXPECT_EQ(dumps[0]["frame"], 180);
    // The debug log goes to the data folder as well.
    EXPECT_TRUE(std::filesystem::exists(data + "/beltsmash.log"));
}

TEST_F(GameBinary, ExploreSaysWhereItWentAndExitsOneOnAViolation) {
    Finished f = Run({"--headless", "--data-dir", data, "--seed", "3", "--explore", "20"});
    // Either code is accepted because this test checks the report and not whether the game has
    // violations. The lines below tie the code to the reported number.
    ASSERT_TRUE(f.code == 0 || f.code == 1) << f.err;
    EXPECT_THAT(f.out, ::testing::HasSubstr("explore: seed 3\n"));
    EXPECT_THAT(f.out, ::testing::HasSubstr("explore: MainMenu "));
    // The exit code says whether anything was found, and every finding is listed.
    const std::string counted = "explore: violations ";
    const size_t at = f.out.find(counted);
    ASSERT_NE(at, std::string::npos) << f.out;
    const int found = std::atoi(f.out.c_str() + at + counted.size());
    EXPECT_EQ(f.code, found > 0 ? 1 : 0) << f.out;
    std::istringstream lines(f.out);
    int listed = 0;
    for (std::string line; std::getline(lines, line);) listed += line.starts_with("violation: ");
    // The list stops at 100 entries and then has one more line in the same form. With 7 found
    // there are 7 lines, and with 130 there are 101.
    EXPECT_EQ(listed, std::min(found, 100) + (found > 100 ? 1 : 0)) << f.out;

    EXPECT_EQ(Run({"--headless", "--data-dir", data, "--explore", "soon"}).code, 2);
    EXPECT_EQ(Run({"--headless", "--data-dir", data, "--explore", "5", "--scene", "Nowhere"}).code, 2);
}

TEST_F(GameBinary, SceneOptionStartsThereAndDumpOptionDumpsOnceAtTheEnd) {
    Finished f = Run({"--headless", "--data-dir", data, "--seed", "1", "--scene", "MainMenu", "--dump"});
    ASSERT_EQ(f.code, 0) << f.err;
    auto dumps = f.dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0]["scene"], "MainMenu");
    // Without a script no frame is run, so the dump shows the scene as it is just after loading.
    EXPECT_EQ(dumps[0]["frame"], 0);
    EXPECT_FALSE(dumps[0]["objects"].empty());

    Finished scripted = RunScript("frames 4\n", {"--dump"});
    ASSERT_EQ(scripted.code, 0) << scripted.err;
    ASSERT_EQ(scripted.dumps().size(), 1u);
    EXPECT_EQ(scripted.dumps()[0]["frame"], 4);
}

TEST_F(GameBinary, StoredPrefsSurviveToTheNextRunWhateverTheEnding) {
    struct Case {
        const char* script;
        int code;
    };
    // Each ending stores a key of its own in the same data folder, so the one dump afterwards
    // shows which endings saved. The picture cannot be written because /dev/null is not a folder,
    // which holds whatever rights the test runs with.
    const Case endings[] = {
        {"pref set A int 1\n", 0},                         // the script runs out
        {"pref set B int 2\nquit\n", 0},                   // quit
        {"pref set C int 3\npress NoSuchButton\n", 1},     // a failed command
        {"pref set D int 4\nscreenshot /dev/null/s.png\n", 1},  // a picture that cannot be written
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.script);
        EXPECT_EQ(RunScript(e.script).code, e.code);
    }
    Finished f = RunScript("dump\n");
    ASSERT_EQ(f.code, 0) << f.err;
    Json prefs = f.dumps().at(0)["prefs"];
    for (const char* key : {"A", "B", "C", "D"}) EXPECT_TRUE(prefs.contains(key)) << key;
}

TEST_F(GameBinary, FailedCommandsExitOneWithAClearMessage) {
    struct Case {
        const char* script;
        const char* says;
    };
    const Case cases[] = {
        {"dump\npress NoSuchButton\ndump\n", "line 2: press: no active object named \"NoSuchButton\""},
        {"load Level_99\n", "line 1: load: no scene named \"Level_99\""},
        {"host callback Nobody Video_CallBack\n", "line 1: host callback: nothing took"},
        {"screenshot /dev/null/menu.png\n", "line 1: screenshot \"/dev/null/menu.png\": not written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Finished f = RunScript(c.script);
        EXPECT_EQ(f.code, 1);
        EXPECT_THAT(f.err, ::testing::HasSubstr(c.says));
    }
    // The message searched for came from the first of four runs, so the log has to keep its text
    // across launches.
    std::ifstream log(data + "/beltsmash.log");
    std::string logged(std::istreambuf_iterator<char>(log), {});
    EXPECT_THAT(logged, ::testing::HasSubstr("no active object named \"NoSuchButton\""));
}

TEST_F(GameBinary, BadScriptExitsTwoNamingTheLineBeforeAnythingRuns) {
    Finished f = RunScript("dump\npref set Star int 5\n\n# fine so far\nwiat 3\n");
    EXPECT_EQ(f.code, 2);
    EXPECT_TRUE(f.out.empty()) << f.out;  // not even the first dump
    EXPECT_THAT(f.err, ::testing::HasSubstr("line 5: unknown command \"wiat\""));
    EXPECT_FALSE(std::filesystem::exists(data + "/settings.db"));
}

TEST_F(GameBinary, BadCommandLinesExitTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The cases cover unknown names, missing values, values that are no number, dates that do not
    // exist or lie out of range, and files that cannot be read. In "0x1920" the width is 0 and the
    // height 1920, and it is not a hexadecimal number. The list is built at run time because one
    // case uses the test's own folder.
    const std::vector<Case> cases = {
        {{"--headless", "--frobnicate"}, "unknown option --frobnicate"},
        {{"--headless", "--autoplay", "soon"}, "--autoplay soon"},
        {{"--headless", "--seed"}, "--seed needs a value"},
        {{"--headless", "--seed", "-1"}, "--seed -1"},
        {{"--headless", "--seed", "12abc"}, "--seed 12abc"},
        {{"--headless", "--now", "yesterday"}, "--now yesterday"},
        {{"--headless", "--now", "2026-02-31T00:00:00Z"}, "--now 2026-02-31T00:00:00Z names a day the calendar does not have"},
        {{"--headless", "--now", "2262-04-11T00:00:00Z"}, "--now 2262-04-11T00:00:00Z is outside the clock's range"},
        {{"--headless", "--now", "1600-01-01T00:00:00Z"}, "--now 1600-01-01T00:00:00Z is outside the clock's range"},
        {{"--headless", "--screen", "1080"}, "--screen 1080"},
        {{"--headless", "--screen", "0x1920"}, "--screen 0x1920"},
        {{"--headless", "--dump=yes"}, "--dump takes no value"},
        {{"--headless", "--scene", "Level_99"}, "no scene named \"Level_99\""},
        {{"--headless", "--script", "/nonexistent/script.txt"}, "cannot read"},
        {{"--headless", "--script", dir}, "it is a folder"},
        {{"--headless", "stray"}, "unknown option stray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = {"--data-dir", data};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Finished f = Run(args);
        EXPECT_EQ(f.code, 2);
        EXPECT_THAT(f.err, ::testing::HasSubstr(c.says));
        // Complaints go to the error output only, so a bot that parses the standard output does
        // not meet text that is not a dump.
        EXPECT_TRUE(f.out.empty());
    }
}

TEST_F(GameBinary, ClockAtTheEndOfItsRangeStillDatesTheNextDownloadADayOn) {
    using namespace std::chrono_literals;
    // The last second that the test gives the clock. A due time one day later falls in the year
    // 2200, so the date code must still be able to express moments past this one.
    const Clock::TimePoint last = *ParseIsoMoment("2199-12-31T23:59:59Z");
    Finished f = Run({"--headless", "--data-dir", data, "--seed", "1", "--now", "2199-12-31T23:59:59Z", "--script",
                      Script("wait 3\ndump\n")});
    ASSERT_EQ(f.code, 0) << f.err;
    const Json prefs = f.dumps().at(0)["prefs"];
    ASSERT_TRUE(prefs.contains("DateCheckValue")) << prefs.dump();
    // The stored text is turned back into a moment in two steps, text to code and code to time.
    // Either can fail, so each result is checked before it is used.
    auto code = ParseDateCodeText(prefs["DateCheckValue"].get<std::string>());
    ASSERT_TRUE(code);
    auto due = DecodeDateCode(*code);
    ASSERT_TRUE(due);
    // Downloaded within the first seconds of play, due again a day later.
    EXPECT_GE(*due, last + 24h);
    // The script plays 3 seconds, so the download happened between 0 and 3 seconds after the
    // start. The due time therefore lies between 2200-01-01T23:59:59Z and 2200-01-02T00:00:02Z.
    EXPECT_LE(*due, last + 24h + 3s);
}

TEST_F(GameBinary, GoodOptionsInBothSpellingsAreAccepted) {
    Finished f = Run({"--headless", "--data-dir=" + data, "--seed=3", "--now=2026-12-18T00:00:00Z",
                      "--screen=720x1280", "--scene=MainMenu", "--dump"});
    ASSERT_EQ(f.code, 0) << f.err;
    EXPECT_EQ(f.dumps().size(), 1u);
}

TEST_F(GameBinary, DataFolderDefaultsToTheUsersDataHome) {
    struct Case {
        Child::Env env;
        std::string folder;
    };
    // No data folder is passed, so the environment decides: XDG_DATA_HOME first, then .local/share
    // under HOME. Each case has its own home folder, so files left by one cannot satisfy another.
    const std::vector<Case> cases = {
        {{{"XDG_DATA_HOME", dir + "/xdg"}, {"HOME", dir + "/home1"}}, dir + "/xdg/beltsmash"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", dir + "/home2"}}, dir + "/home2/.local/share/beltsmash"},
        // A relative XDG_DATA_HOME is not a place to write to.
        {{{"XDG_DATA_HOME", "relative/xdg"}, {"HOME", dir + "/home3"}}, dir + "/home3/.local/share/beltsmash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Finished f = Run({"--headless", "--seed", "1", "--script", Script("pref set Star int 1\n")}, {}, c.env);
        ASSERT_EQ(f.code, 0) << f.err;
        EXPECT_TRUE(std::filesystem::exists(c.folder + "/settings.db"));
        EXPECT_TRUE(std::filesystem::exists(c.folder + "/beltsmash.log"));
    }
}

TEST_F(GameBinary, WithoutHeadlessOrADisplayItSaysSoAndPlaysTheScriptOffscreen) {
    // The empty values remove the display variables from the child's environment, so the result
    // does not depend on whether the tests run on a desktop.
    Finished f = Run({"--data-dir", data, "--seed", "1", "--dump", "--script", Script("wait 1\n")}, {},
                     {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
    ASSERT_EQ(f.code, 0) << f.err;
    EXPECT_THAT(f.err, ::testing::HasSubstr("no display"));
    EXPECT_EQ(f.dumps().size(), 1u);
}

TEST_F(GameBinary, StandardInputScriptAnswersEachDumpBeforeTheNextLine) {
    Child child({"--headless", "--data-dir", data, "--seed", "5", "--script", "-"}, dir + "/stderr.txt");
    ASSERT_TRUE(child.started());
    child.Write("# a bot\nframes 2\ndump\n");
    // The input is still open and no further line has been sent, so this returns only if the
    // program acts on lines as they come and sends each dump out at once.
    Json first = Json::parse(child.ReadLine());
    EXPECT_EQ(first["frame"], 2);
    child.Write("pref set Star int 9\nframes 1\ndump\n");
    Json second = Json::parse(child.ReadLine());
    EXPECT_EQ(second["frame"], 3);
    EXPECT_EQ(second["prefs"]["Star"], 9);
    child.Write("quit\n");
    // The input was not closed, so it is the quit command that ends the program, and it prints
    // nothing more.
    EXPECT_EQ(child.ReadRest(), "");
    EXPECT_EQ(child.Wait(), 0);
}

// A second copy would write its own cached balance over the first one's purchases.
TEST_F(GameBinary, ASecondCopyOnTheSameDataFolderSaysSoAndTouchesNothing) {
    {
        Child first({"--headless", "--data-dir", data, "--seed", "5", "--script", "-"}, dir + "/stderr-first.txt");
        ASSERT_TRUE(first.started());
        first.Write("pref set Star int 100\nframes 1\ndump\n");
        // Waiting for this answer is what orders the two programs: the second starts only when the
        // first is surely running.
        ASSERT_FALSE(first.ReadLine().empty()) << "the first copy runs and holds the folder";

        Finished second = RunScript("pref set Star int 7\n");
        EXPECT_EQ(second.code, 1);
        const std::string says = "another copy of the game is using the data folder";
        EXPECT_THAT(second.err, ::testing::HasSubstr(says));
        std::ifstream log(data + "/beltsmash.log");
        EXPECT_THAT(std::string(std::istreambuf_iterator<char>(log), {}), ::testing::HasSubstr(says));

        // The first copy goes on as before and still has its 100, not the 7 that the second copy
        // was told to store.
        first.Write("frames 1\ndump\n");
        Json later = Json::parse(first.ReadLine());
        EXPECT_EQ(later["prefs"]["Star"], 100);
        first.Write("quit\n");
        EXPECT_EQ(first.Wait(), 0);
    }
    // This third run reads the folder after the first has ended, so it shows what was really
    // stored and not what a running copy had in memory.
    Finished after = RunScript("dump\n");
    ASSERT_EQ(after.code, 0) << after.err;
    ASSERT_EQ(after.dumps().size(), 1u);
    EXPECT_EQ(after.dumps()[0]["prefs"]["Star"], 100) << "the second copy's write never landed";

    // A copy killed outright frees the folder at once.
    {
        Child killed({"--headless", "--data-dir", data, "--seed", "5", "--script", "-"}, dir + "/stderr-killed.txt");
        ASSERT_TRUE(killed.started());
        killed.Write("dump\n");
        // The answer proves that the copy was up and running before the end of the block kills it.
        ASSERT_FALSE(killed.ReadLine().empty());
    }  // SIGKILL
    // Code 0 means that the hold on the folder went away with the process and needs no cleaning up
    // by the next launch.
    EXPECT_EQ(RunScript("dump\n").code, 0);
}

TEST_F(GameBinary, LaunchLeavesTheDataFolderTheUsersOnlyAndFreeOfLeftovers) {
    namespace fs = std::filesystem;
    fs::create_directories(data + "/savedgames");
    // The mode is set outright so that the umask of the test run does not matter. The launch has
    // to narrow it from 0755 to 0700.
    ASSERT_EQ(chmod(data.c_str(), 0755), 0);
    // One leftover lies in the data folder and one in a folder below it, so both places have to be
    // swept.
    const std::vector<std::string> leftovers = {data + "/keychain.tmp-AbCdEf",
                                                data + "/savedgames/starsavedfile.tmp-123456"};
    for (const auto& p : leftovers) std::ofstream(p) << "half a write";
    Finished f = RunScript("wait 3\npref set Star int 3\n");
    ASSERT_EQ(f.code, 0) << f.err;
    for (const auto& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
    int files = 0;
    const auto mode = [](const fs::path& p) {
        struct stat st {};
        // lstat looks at a link itself and not at its target, so a link would fail the type check
        // below. A path that cannot be read gives 0, which fails it too.
        return lstat(p.c_str(), &st) == 0 ? st.st_mode : mode_t{0};
    };
    EXPECT_EQ(mode(data) & 0777, 0700u);
    for (const auto& e : fs::recursive_directory_iterator(data)) {
        SCOPED_TRACE(e.path().string());
        const mode_t m = mode(e.path());
        EXPECT_TRUE(S_ISREG(m) || S_ISDIR(m));
        // The mask drops the type bits and leaves the permissions. Folders need the execute bit to
        // be entered, so they are 0700 where files are 0600.
        EXPECT_EQ(m & 0777, S_ISDIR(m) ? 0700u : 0600u);
        files += S_ISREG(m);
    }
    EXPECT_GE(files, 3) << "at least the settings, the leaderboards and the log";
}

TEST_F(GameBinary, StandardInputBadLineExitsTwoNamingItsLine) {
    Finished f = Run({"--headless", "--data-dir", data, "--seed", "5", "--script", "-"},
                     "dump\n\nwait forever\ndump\n");
    EXPECT_EQ(f.code, 2);
    EXPECT_EQ(f.dumps().size(), 1u);  // the dump before the bad line was answered
    EXPECT_THAT(f.err, ::testing::HasSubstr("line 3: seconds \"forever\" is not a number"));
}

TEST_F(GameBinary, SameSeedAndScriptGiveTheSameDumps) {
    const std::string script =
        "wait 0.5\ndump\ntap 0.5 0.5\nwait 3\ndump\ndrag 0.2 0.5 0.8 0.5 0.4\nkey back\nframes 30\ndump\n";
    auto run = [&](const std::string& folder) {
        // Seed and clock are fixed because both feed into what is dumped. The data folders differ
        // so that the second run does not start from what the first one stored.
        return Run({"--headless", "--data-dir", folder, "--seed", "1234", "--now", "2026-12-18T00:00:00Z",
                    "--script", Script(script)});
    };
    Finished a = run(dir + "/a");
    Finished b = run(dir + "/b");
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(a.dumps().size(), 3u);
    // The raw text is compared, so key order and number formatting have to agree as well as the
    // values.
    EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace bs
