#pragma once
// The headless driver: a script of commands, one a line, played against a headless
// runtime at a fixed frame of 1/60 s.
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/headless/HeadlessPlatform.h"
#include "backend/local/DataFolder.h"
#include "platform/math.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace bs {

inline constexpr float kDriverFrame = 1.0f / 60.0f;

// Exit codes of the game's command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitCommandFailed = 1;
inline constexpr int kExitUsage = 2;  // bad option, bad script line, unknown start scene

struct ScriptCommand {
    enum class Kind {
        Wait, Frames, Press, Hold, Release, Tap, Drag, KeyBack, FocusLost, FocusGained,
        Load, PrefSet, PrefDelete, HostCallback, Dump, Screenshot, Quit, Web, GameServices, AdsVideo, SavedGames, Keychain,
        Autoplay
    };
    Kind kind = Kind::Dump;
    int line = 0;
    int64_t frames = 0;               // wait, frames, drag, web late, autoplay
    std::vector<float> points;        // tap: x y; drag: x1 y1 x2 y2 (fractions of the screen)
    std::string name;                 // object, scene, key or file
    std::string method;               // host callback
    std::string value;                // host callback
    std::optional<SettingValue> pref; // pref set
};

struct ScriptError {
    int line = 0;
    std::string message;  // names the line: "line 3: ..."
};

// One line: a command, nothing (blank or comment), or an error.
struct ParsedLine {
    std::optional<ScriptCommand> command;
    std::optional<ScriptError> error;
};
ParsedLine ParseScriptLine(std::string_view line, int lineNumber);

// The text between double quotes, as messages name a word.
std::string Quoted(std::string_view s);

// A whole script; stops at the first bad line.
struct ParsedScript {
    std::vector<ScriptCommand> commands;
    std::optional<ScriptError> error;
};
ParsedScript ParseScript(std::string_view text);

// Writes a PNG of what the runtime shows now; false with a log line when it cannot.
using ScreenshotHook = std::function<bool(Runtime&, const std::string& path)>;

// What a front end adds to a scripted run: drawing after every frame (false stops the
// run, e.g. the window was closed) and screenshots. Both may be empty.
struct ScriptHooks {
    std::function<bool(Runtime&)> afterFrame;
    ScreenshotHook screenshot;
};

// Plays commands against a runtime, feeding input before every frame.
class ScriptRunner {
public:
    enum class Outcome { Continue, Stop, Failed };

    ScriptRunner(HeadlessRuntime& h, std::ostream& out, ScriptHooks hooks = {})
        : h_(h), out_(out), hooks_(std::move(hooks)) {}
    Outcome Run(const ScriptCommand& c);
    // Writes one JSON line and flushes it.
    void Dump();
    // No dump is coming any more: the recorders keep nothing from now on.
    void NoMoreDumps();
    bool gameQuit() const;
    // The script said `quit`.
    bool quitCommanded() const { return quitCommanded_; }

private:
    // One frame with this input; false once the game has asked to quit.
    bool Step(InputSample sample);
    bool Idle(int64_t frames);
    InputSample Neutral() const;
    Outcome Fail(const ScriptCommand& c, const std::string& why);

    HeadlessRuntime& h_;
    std::ostream& out_;
    ScriptHooks hooks_;
    Vector2 pointer_;
    std::vector<Ref<Button>> held_;  // pressed by `hold`, waiting for `release`
    bool quitCommanded_ = false;
};

struct DriverOptions {
    std::string dataDir;
    uint64_t seed = 0;
    std::string scene;       // empty: the launch from the consent scene
    std::string scriptPath;  // empty: no script; "-": standard input, line by line
    bool dumpAtEnd = false;
    std::optional<float> autoplaySeconds;  // played after the script
    std::optional<double> exploreSeconds;  // the random explorer instead of a script
    std::optional<std::chrono::system_clock::time_point> now;
    Vector2 screen{1080, 1920};
    ScreenshotHook screenshot;  // empty: `screenshot` fails, there is nothing to draw with
};

// The pieces of a run that the desktop game shares with the headless driver.
// Registers the content and starts the game as the options say; an exit code.
int StartGame(Runtime& rt, const DriverOptions& options);
// Reads and parses a script file; false with a log line (exit code 2 territory).
bool ReadScriptFile(const std::string& path, ParsedScript& out);
// Plays a parsed script, or standard input line by line; an exit code. Without a dump
// at the end, the recorders stop keeping anything once the script's last dump is done.
int PlayScript(ScriptRunner& runner, const std::vector<ScriptCommand>& commands, bool dumpAtEnd = true);
int PlayLiveScript(ScriptRunner& runner, std::istream& in);

// Makes the data folder (the user's only) and holds it for this process, opens the log
// there and tidies what a killed run left. Null when the folder cannot be had, say when
// another copy of the game holds it: said on standard error and in the log, with the
// exit code in `code`, before any store is touched.
std::unique_ptr<DataFolderLock> OpenDataFolder(const std::string& dataDir, int& code);

// Runs the game headless and returns the exit code. Dumps go to `out`; the program's
// messages to standard error; the game's debug lines to <dataDir>/beltsmash.log.
int RunDriver(const DriverOptions& options, std::istream& in, std::ostream& out);

}  // namespace bs
