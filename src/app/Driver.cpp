/*
 * Plays script commands against a headless game and turns the result into an exit code. RunDriver
 * reads a script file before it touches the data folder, takes the folder's lock, starts the game,
 * then hands commands one at a time to ScriptRunner::Run, from the parsed list or from the input
 * stream as lines arrive. Commands that let time pass go through Step, which sets the input, runs
 * one frame and tells whether the run may go on. The runner carries the last pointer position and
 * the held buttons from one command to the next. At the end the runtime is shut down and dropped
 * before the log closes.
 */
#include "app/Driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/AutoPlayer.h"
#include "app/Dump.h"
#include "app/Explorer.h"
#include "content/Content.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

using Kind = ScriptCommand::Kind;

}  // namespace

// ---- running ----------------------------------------------------------------

void ScriptRunner::NoMoreDumps() {
    // A dump is what empties the recorders, so a long stretch after the last one would pile up
    // sounds and host calls with no reader. Either backend may be null.
    if (h_.audio) h_.audio->SetKeep(RecorderKeep::Nothing);
    if (h_.host) h_.host->SetKeep(RecorderKeep::Nothing);
}

bool ScriptRunner::gameQuit() const { return h_.runtime->quitRequested(); }

InputSample ScriptRunner::Neutral() const {
    InputSample s;
    s.pointerHeld = false;
    // The pointer rests where the last frame left it, so an idle frame after a tap shows the
    // finger lifted in place, not moved elsewhere.
    s.pointerPosition = pointer_;
    s.touchCount = -1;
    return s;
}

bool ScriptRunner::Step(InputSample sample) {
    Runtime& rt = *h_.runtime;
    // Remembered for Neutral(), which builds the samples of later frames from it.
    pointer_ = sample.pointerPosition;
    rt.SetInput(sample);
    rt.Frame(kDriverFrame);
    // A fixed clock walks with the virtual unscaled time, so a run of the same script
    // sees the same dates.
    if (rt.clock().IsFixed()) rt.clock().SetElapsed(rt.time.unscaledTime);
    // The hook comes before the quit test, so a front end still draws the frame in which the game
    // asked to quit. An empty hook never stops the run.
    if (hooks_.afterFrame && !hooks_.afterFrame(rt)) return false;
    return !rt.quitRequested();
}

bool ScriptRunner::Idle(int64_t frames) {
    // A count of zero runs no frame and still lets the script go on.
    for (int64_t i = 0; i < frames; ++i)
        if (!Step(Neutral())) return false;
    return true;
}

ScriptRunner::Outcome ScriptRunner::Fail(const ScriptCommand& c, const std::string& why) {
    Report("beltsmash: line " + std::to_string(c.line) + ": " + why);
    return Outcome::Failed;
}

void ScriptRunner::Dump() {
    // Without the flush the line could sit in the stream's buffer while a program at the other end
    // of a pipe waits for it.
    out_ << DumpState(*h_.runtime, h_.audio, h_.host) << '\n';
    out_.flush();
}

namespace {

// A service backend's answer switches (fail, twice, lateSeconds) from a parsed command.
template <class Answers>
void ApplyAnswerSwitch(Answers& a, const ScriptCommand& c) {
    // `ok` puts every switch back to its default; the others set one and leave the rest, so `fail`
    // followed by `twice` leaves both on. Any other name is taken as the late switch, with the
    // delay given in frames: 90 frames become about 1.5 s.
    if (c.name == "ok") a = {};
    else if (c.name == "fail") a.fail = true;
    else if (c.name == "twice") a.twice = true;
    else a.lateSeconds = static_cast<double>(c.frames) * kDriverFrame;
}

}  // namespace

// Carries out one command completely, including the frames it needs. Stop ends the run without an
// error; Failed means that Fail has already reported the reason.
ScriptRunner::Outcome ScriptRunner::Run(const ScriptCommand& c) {
    Runtime& rt = *h_.runtime;
    // A false from Step is a normal end (the game quit or the window closed), so it becomes Stop
    // and not Failed.
    auto next = [&](bool running) { return running ? Outcome::Continue : Outcome::Stop; };
    // A null button comes with the reason as text, already prefixed with the verb, so press, hold
    // and release can share the look-up and its messages.
    auto findButton = [&](const std::string& verb) -> std::pair<Button*, std::string> {
        GameObject* o = rt.Find(c.name);
        if (!o) return {nullptr, verb + ": no active object named " + Quoted(c.name)};
        Button* b = o->GetComponent<Button>();
        if (!b) return {nullptr, verb + ": the object " + Quoted(c.name) + " has no button"};
        return {b, {}};
    };
    Vector2 screen = rt.ui().screenSize();
    // Script points are fractions of the screen: on 1080 x 1920, the point 0.5 0.25 becomes (540,
    // 480).
    auto at = [&](float fx, float fy) { return Vector2{fx * screen.x, fy * screen.y}; };

    switch (c.kind) {
        case Kind::Wait:
        case Kind::Frames:
            return next(Idle(c.frames));

        case Kind::Autoplay: {
            // The simple player mid-script: a run played long enough to earn a continue.
            AutoPlayer player(rt);
            for (int64_t i = 0; i < c.frames; ++i) {
                player.BeforeFrame();
                if (!Step(player.input())) return Outcome::Stop;
            }
            // After the player lets go, one neutral frame shows the game a lifted pointer before
            // the next command, so an autoplay of 60 frames takes 61.
            player.LetGo();
            return next(Step(Neutral()));
        }

        case Kind::Press: {
            auto [b, why] = findButton("press");
            if (!b) return Fail(c, why);
            // The press hooks may load a scene that removes the button before release.
            Ref<Button> button(b);
            button->Press();
            // The button stays down for one whole frame before the release, and the release gets a
            // frame of its own, so a press takes two frames.
            if (!Step(Neutral())) return Outcome::Stop;
            if (button) button->Release(true);
            else Report("beltsmash: line " + std::to_string(c.line) + ": press: " + Quoted(c.name) +
                     " was removed while pressed, nothing to release");
            return next(Step(Neutral()));
        }
        case Kind::Hold: {
            auto [b, why] = findButton("hold");
            if (!b) return Fail(c, why);
            b->Press();
            // Kept as a Ref and not a raw pointer, because a scene load may remove the button
            // before its `release` comes.
            held_.emplace_back(b);
            return next(Step(Neutral()));
        }
        case Kind::Release: {
            auto [b, why] = findButton("release");
            if (!b) return Fail(c, why);
            // Buttons that went away with their scene are dropped first, so the list does not fill
            // with dead entries.
            std::erase_if(held_, [](const Ref<Button>& r) { return !r; });
            auto it = std::find(held_.begin(), held_.end(), Ref<Button>(b));
            if (it == held_.end()) return Fail(c, "release: the button " + Quoted(c.name) + " is not held");
            // One entry goes per release: a button held twice is in the list twice and needs two.
            held_.erase(it);
            b->Release(true);
            return next(Step(Neutral()));
        }

        case Kind::Tap: {
            InputSample s = Neutral();
            s.pointerHeld = true;
            s.pointerPosition = at(c.points[0], c.points[1]);
            // Step has stored the tapped position, so the neutral frame that follows lifts the
            // finger at the same spot.
            if (!Step(s)) return Outcome::Stop;
            return next(Step(Neutral()));
        }
        case Kind::Drag: {
            Vector2 from = at(c.points[0], c.points[1]);
            Vector2 to = at(c.points[2], c.points[3]);
            InputSample s = Neutral();
            s.pointerHeld = true;
            s.pointerPosition = from;
            // The finger first goes down without moving, so a drag over 10 frames takes 11.
            if (!Step(s)) return Outcome::Stop;
            for (int64_t k = 1; k <= c.frames; ++k) {
                bool last = k == c.frames;
                // The share of the way covered: over 4 frames the pointer moves to 0.25, 0.5 and
                // 0.75 of the path, then to the end.
                float t = static_cast<float>(static_cast<double>(k) / static_cast<double>(c.frames));
                s.pointerHeld = !last;
                // The last step uses the end point itself, so rounding cannot leave the finger
                // short of it; in that same frame the finger lifts.
                s.pointerPosition = last ? to : Vector2{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
                if (!Step(s)) return Outcome::Stop;
            }
            return Outcome::Continue;
        }

        case Kind::KeyBack: {
            InputSample s = Neutral();
            // The key is set for this one frame; the next sample starts from Neutral() again.
            s.backKey = true;
            return next(Step(s));
        }
        case Kind::FocusLost:
        case Kind::FocusGained: {
            InputSample s = Neutral();
            s.focusChanges.push_back(c.kind == Kind::FocusGained);
            return next(Step(s));
        }

        case Kind::Load:
            if (!rt.HasScene(c.name)) return Fail(c, "load: no scene named " + Quoted(c.name));
            rt.LoadScene(c.name);
            return next(Step(Neutral()));

        case Kind::PrefSet:
            if (!c.pref) return Fail(c, "pref set: no value");
            // The type held in the variant picks the setter, so a whole number is stored as an int
            // and not as a float or a string.
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, int32_t>) rt.settings().SetInt(c.name, v);
                    else if constexpr (std::is_same_v<T, float>) rt.settings().SetFloat(c.name, v);
                    else rt.settings().SetString(c.name, v);
                },
                *c.pref);
            // A balance set by hand is no flow of the game: the ledger opens on it.
            if (c.name == keys::kStar) StarBank::Reopen(rt);
            // Pref commands run no frame, so several in a row change the settings within the same
            // instant of game time.
            return Outcome::Continue;
        case Kind::PrefDelete:
            rt.settings().DeleteKey(c.name);
            if (c.name == keys::kStar) StarBank::Reopen(rt);
            return Outcome::Continue;

        case Kind::HostCallback:
            if (!rt.HostCallback(c.name, c.method, c.value))
                return Fail(c, "host callback: nothing took " + Quoted(c.method) + " on " + Quoted(c.name) +
                                   " (no active object of that name offers it to the host)");
            // The callback runs without a frame, so a quit it asks for has to be looked up here;
            // Step is not there to report it.
            return next(!gameQuit());

        case Kind::Dump:
            Dump();
            return Outcome::Continue;

        case Kind::Screenshot:
            if (!hooks_.screenshot)
                return Fail(c, "screenshot " + Quoted(c.name) + ": screenshots need the desktop renderer");
            if (!hooks_.screenshot(rt, c.name)) return Fail(c, "screenshot " + Quoted(c.name) + ": not written");
            return Outcome::Continue;

        case Kind::Quit:
            // Records that the script ended the run. gameQuit() asks the runtime instead and is
            // not changed by this command.
            quitCommanded_ = true;
            return Outcome::Stop;

        case Kind::Web: {
            if (!h_.web) return Fail(c, "web: this run has no download backend");
            WebCurl::Faults f = h_.web->faults();
            ApplyAnswerSwitch(f, c);
            // The faults were read, changed and written back as a whole, so switches set by
            // earlier commands survive unless the command is `ok`.
            h_.web->SetFaults(f);
            return Outcome::Continue;
        }
        case Kind::AdsVideo: {
            const float late = static_cast<float>(static_cast<double>(c.frames) * kDriverFrame);
            // The switch goes to whichever advert backend this run has; `ads` comes first if both
            // are present. As with the other services, `ok` clears all three switches and the
            // other names change one.
            if (auto* v = h_.ads ? &h_.ads->video : nullptr) {
                if (c.name == "ok") {
                    v->loadAnswer = RewardedVideoHeadless::LoadAnswer::Load;
                    v->answerTwice = false;
                    v->lateSeconds = 0;
                } else if (c.name == "fail") v->loadAnswer = RewardedVideoHeadless::LoadAnswer::Fail;
                else if (c.name == "twice") v->answerTwice = true;
                else v->lateSeconds = late;
            } else if (auto* l = h_.adsLocal) {
                if (c.name == "ok") {
                    l->failLoads = false;
                    l->answerTwice = false;
                    l->lateSeconds = 0;
                } else if (c.name == "fail") l->failLoads = true;
                else if (c.name == "twice") l->answerTwice = true;
                else l->lateSeconds = late;
            } else {
                return Fail(c, "ads: this run has no advert SDK to switch");
            }
            return Outcome::Continue;
        }
        case Kind::SavedGames: {
            if (!h_.savedGames) return Fail(c, "savedgames: this run has no local saved games");
            // `open` and `read` pick their own switches; any other method means the writes.
            ApplyAnswerSwitch(c.method == "open"   ? h_.savedGames->open
                              : c.method == "read" ? h_.savedGames->read
                                                   : h_.savedGames->write,
                              c);
            return Outcome::Continue;
        }
        case Kind::Keychain: {
            // One flag for each direction: `fail` sets it and any other name clears it, so `ok`
            // needs no branch. `read` picks the reads, any other method the writes.
            if (!h_.keychain) return Fail(c, "keychain: this run has no local keychain");
            (c.method == "read" ? h_.keychain->failReads : h_.keychain->failWrites) = c.name == "fail";
            return Outcome::Continue;
        }
        case Kind::GameServices: {
            if (!h_.gameServices) return Fail(c, "gameservices: this run has no local game services");
            ApplyAnswerSwitch(c.method == "signin" ? h_.gameServices->signIn : h_.gameServices->report, c);
            return Outcome::Continue;
        }
    }
    // Each case above returns by itself, so this is reached only with a value outside the enum.
    return Outcome::Continue;
}

// ---- the whole run ----------------------------------------------------------

namespace {

// The whole file, or nothing with the reason. Plain reads, so a pipe (a shell's
// process substitution) works as a script too.
std::optional<std::string> ReadFile(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    // Zeroed, so that if fstat fails the folder test on st_mode is false and errno supplies the
    // reason.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // The reason is stored before close, which may change errno.
        why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read is no failure of the file; the same read is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        // A pipe may hand over fewer bytes than the chunk holds, so a short read means nothing;
        // only 0 is the end.
        if (n == 0) break;
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

// Starts the game: the launch from the consent scene, or straight into a scene with the
// application-wide components the launch would have made.
int StartGame(Runtime& rt, const DriverOptions& o) {
    RegisterContent(rt);
    if (o.scene.empty()) {
        if (!rt.LoadSceneNow(kConsentSceneName)) {
            Report(std::string("beltsmash: the consent scene ") + Quoted(kConsentSceneName) + " is not built yet");
            return kExitCommandFailed;
        }
        return kExitOk;
    }
    // An unknown name is a usage error (2), while a known scene that then fails to load counts as
    // a failed command (1).
    if (!rt.HasScene(o.scene)) {
        Report("beltsmash: --scene: no scene named " + Quoted(o.scene));
        return kExitUsage;
    }
    rt.BeginConstruction();
    // The services are built before the scene loads, so its objects meet them as they would after
    // a normal launch.
    BuildPersistentServices(rt);
    rt.EndConstruction();
    if (!rt.LoadSceneNow(o.scene)) {
        Report("beltsmash: --scene: the scene " + Quoted(o.scene) + " did not load");
        return kExitCommandFailed;
    }
    return kExitOk;
}

int PlayScript(ScriptRunner& runner, const std::vector<ScriptCommand>& commands, bool dumpAtEnd) {
    // base() of the reverse search points one past the last dump: for wait, dump, wait it is index
    // 2, and without a dump it is begin().
    auto lastDump = std::find_if(commands.rbegin(), commands.rend(), [](const ScriptCommand& c) {
                        return c.kind == Kind::Dump;
                    }).base();
    if (!dumpAtEnd && lastDump == commands.begin()) runner.NoMoreDumps();
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        const ScriptCommand& c = *it;
        auto outcome = runner.Run(c);
        // True just after the last dump has run; recording stops there and not before, or that
        // dump would miss its sounds and calls.
        if (!dumpAtEnd && it + 1 == lastDump) runner.NoMoreDumps();
        if (outcome == ScriptRunner::Outcome::Failed) return kExitCommandFailed;
        // The runtime is asked too, since a command without frames, such as a dump, returns
        // Continue even when the game has already asked to quit.
        if (outcome == ScriptRunner::Outcome::Stop || runner.gameQuit()) break;
    }
    return kExitOk;
}

// Each line runs as it arrives, so a bot can read a dump before it writes the next line.
int PlayLiveScript(ScriptRunner& runner, std::istream& in) {
    std::string line;
    int number = 0;
    // The quit test comes first, so a finished game does not sit waiting for another line of
    // input.
    while (!runner.gameQuit() && std::getline(in, line)) {
        // Blank and comment lines are counted as well, so the number in a message matches the
        // input.
        ParsedLine p = ParseScriptLine(line, ++number);
        if (p.error) {
            Report("beltsmash: " + p.error->message);
            // The lines before the bad one have already run here, unlike in a script file, which
            // is parsed to its end before the game starts.
            return kExitUsage;
        }
        if (!p.command) continue;
        auto outcome = runner.Run(*p.command);
        if (outcome == ScriptRunner::Outcome::Failed) return kExitCommandFailed;
        if (outcome == ScriptRunner::Outcome::Stop) break;
    }
    return kExitOk;
}

bool ReadScriptFile(const std::string& path, ParsedScript& script) {
    std::string why;
    auto text = ReadFile(path, why);
    if (!text) {
        Report("beltsmash: --script: cannot read " + Quoted(path) + ": " + why);
        return false;
    }
    script = ParseScript(*text);
    if (script.error) {
        Report("beltsmash: " + path + ": " + script.error->message);
        return false;
    }
    return true;
}

std::unique_ptr<DataFolderLock> OpenDataFolder(const std::string& dataDir, int& code) {
    std::string error;
    if (!MakePrivateFolder(dataDir, error)) {
        Report("beltsmash: --data-dir: cannot create the folder " + Quoted(dataDir) + ": " + error);
        code = kExitUsage;
        return nullptr;
    }
    const std::string logPath = (std::filesystem::path(dataDir) / "beltsmash.log").string();
    // Starts as Failed, so the in-use message appears only when Acquire reports that status.
    DataFolderLock::Status status = DataFolderLock::Status::Failed;
    auto lock = DataFolderLock::Acquire(dataDir, status, error);
    // The log is only appended to, so the copy that gets no lock may still say why there.
    DebugLog::OpenFile(logPath);
    if (!lock) {
        Report(status == DataFolderLock::Status::InUse
                   ? "beltsmash: " + error + "; close it first, this copy exits without touching the folder"
                   : "beltsmash: cannot hold the data folder " + Quoted(dataDir) + ": " + error);
        DebugLog::CloseFile();
        code = kExitCommandFailed;
        return nullptr;
    }
    // Tidied only with the lock in hand: without it, files that look left over could belong to a
    // running copy.
    TidyDataFolder(dataDir);
    code = kExitOk;
    return lock;
}

int RunDriver(const DriverOptions& o, std::istream& in, std::ostream& out) {
    const bool live = o.scriptPath == "-";
    ParsedScript script;
    if (!o.scriptPath.empty() && !live && !ReadScriptFile(o.scriptPath, script)) return kExitUsage;

    int code = kExitOk;
    // Declared before the runtime and held until the return, so the lock still covers the shutdown
    // that commits progress.
    const auto folderLock = OpenDataFolder(o.dataDir, code);
    if (!folderLock) return code;
    // The explorer makes its own runtimes in the locked folder. A script given along with it has
    // been read but is not played.
    if (o.exploreSeconds) {
        int explored = RunExplorer(o, *o.exploreSeconds, out);
        DebugLog::CloseFile();
        return explored;
    }

    HeadlessRuntime h = MakeHeadlessRuntime(o.dataDir, o.seed);
    Runtime& rt = *h.runtime;
    rt.ui().SetScreenSize(o.screen);
    if (o.now) rt.clock().SetFixed(*o.now);
    // A dump lists the sounds and host calls since the one before; the recorders keep no more.
    h.audio->SetKeep(RecorderKeep::SinceTake);
    h.host->SetKeep(RecorderKeep::SinceTake);

    code = StartGame(rt, o);
    if (code == kExitOk) {
        // The inner scope ends the runner, with its reference to `h` and its button Refs, before
        // the runtime is shut down and dropped.
        ScriptRunner runner(h, out, ScriptHooks{{}, o.screenshot});
        code = live ? PlayLiveScript(runner, in) : PlayScript(runner, script.commands, o.dumpAtEnd);
        if (code == kExitOk && o.autoplaySeconds && !runner.gameQuit()) RunAutoplay(rt, *o.autoplaySeconds);
        if (code == kExitOk && o.dumpAtEnd) runner.Dump();
    }
    // Stored progress is committed on every way out, failures included.
    rt.Shutdown();
    // Destroys the runtime and the backends while the log is still open for anything they write on
    // the way out.
    h = {};
    DebugLog::CloseFile();
    return code;
}

}  // namespace bs
