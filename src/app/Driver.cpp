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

struct Word {
    size_t begin, end;
};

// The words of a line, and where its comment begins: a '#' that opens a word.
struct Words {
    std::string_view line;
    std::vector<Word> all;
    size_t commentAt;  // index into `all` of the first comment word

    size_t count() const { return commentAt; }
    std::string_view operator[](size_t i) const { return line.substr(all[i].begin, all[i].end - all[i].begin); }
    // From word i to the last word before the comment.
    std::string_view Span(size_t i) const {
        return line.substr(all[i].begin, all[commentAt - 1].end - all[i].begin);
    }
    // From word i to the end of the line, comment marks included.
    std::string_view Rest(size_t i) const { return i < all.size() ? line.substr(all[i].begin) : std::string_view{}; }
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

Words Split(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    size_t tail = line.size();
    while (tail > 0 && IsSpace(line[tail - 1])) --tail;
    line = line.substr(0, tail);
    Words w{line, {}, 0};
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        if (i >= line.size()) break;
        size_t b = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        w.all.push_back({b, i});
    }
    w.commentAt = w.all.size();
    for (size_t k = 0; k < w.all.size(); ++k)
        if (line[w.all[k].begin] == '#') {
            w.commentAt = k;
            break;
        }
    return w;
}

std::optional<double> ParseReal(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

template <class Int>
std::optional<Int> ParseInteger(std::string_view s) {
    Int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Whole frames covering `seconds`; the small slack keeps 0.1 s at 6 frames, not 7.
std::optional<int64_t> FramesFor(double seconds) {
    double f = std::ceil(seconds * 60.0 - 1e-6);
    if (f < 0) f = 0;
    if (f > 9.0e18) return std::nullopt;
    return static_cast<int64_t>(f);
}

// Built by appending: g++ 12 warns falsely (-Wrestrict) on the concatenation in release builds.
std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out.append(s);
    out += '"';
    return out;
}

class LineParser {
public:
    LineParser(std::string_view text, int number) : w_(Split(text)), number_(number) {}

    ParsedLine Parse() {
        if (w_.count() == 0) return {};
        cmd_.line = number_;
        std::string_view verb = w_[0];
        if (verb == "wait") return Wait();
        if (verb == "autoplay") return Autoplay();
        if (verb == "frames") return Frames();
        if (verb == "press") return Named(Kind::Press, "press NAME");
        if (verb == "hold") return Named(Kind::Hold, "hold NAME");
        if (verb == "release") return Named(Kind::Release, "release NAME");
        if (verb == "tap") return Tap();
        if (verb == "drag") return Drag();
        if (verb == "key") return Key();
        if (verb == "focus") return Focus();
        if (verb == "load") return Named(Kind::Load, "load SCENE");
        if (verb == "pref") return Pref();
        if (verb == "host") return Host();
        if (verb == "dump") return Bare(Kind::Dump, "dump");
        if (verb == "quit") return Bare(Kind::Quit, "quit");
        if (verb == "screenshot") return Named(Kind::Screenshot, "screenshot FILE");
        if (verb == "web") return Web();
        if (verb == "gameservices") return GameServicesAnswers();
        if (verb == "ads") return AdsVideo();
        if (verb == "savedgames") return SavedGamesAnswers();
        if (verb == "keychain") return KeychainAnswers();
        return Error("unknown command " + Quoted(verb));
    }

private:
    ParsedLine Ok() { return {cmd_, std::nullopt}; }
    ParsedLine Error(const std::string& why) {
        return {std::nullopt, ScriptError{number_, "line " + std::to_string(number_) + ": " + why}};
    }
    ParsedLine Usage(const char* form) { return Error(std::string("wrong arguments, expected: ") + form); }

    // A number of seconds, a fraction of the screen.
    bool Real(size_t i, double& out, const char* what) {
        auto v = ParseReal(w_[i]);
        if (!v) {
            error_ = Error(std::string(what) + " " + Quoted(w_[i]) + " is not a number");
            return false;
        }
        out = *v;
        return true;
    }
    bool Seconds(size_t i, double& out) {
        if (!Real(i, out, "seconds")) return false;
        if (out < 0) {
            error_ = Error("seconds " + Quoted(w_[i]) + " must not be negative");
            return false;
        }
        return true;
    }
    bool Fraction(size_t i) {
        double v = 0;
        if (!Real(i, v, "screen point")) return false;
        if (v < 0 || v > 1) {
            error_ = Error("screen point " + Quoted(w_[i]) + " must be a fraction of the screen, 0 to 1");
            return false;
        }
        cmd_.points.push_back(static_cast<float>(v));
        return true;
    }

    ParsedLine Wait() {
        if (w_.count() != 2) return Usage("wait SECONDS");
        cmd_.kind = Kind::Wait;
        double s = 0;
        if (!Seconds(1, s)) return *error_;
        auto f = FramesFor(s);
        if (!f) return Error("wait " + Quoted(w_[1]) + " is too long");
        cmd_.frames = *f;
        return Ok();
    }

    ParsedLine Autoplay() {
        if (w_.count() != 2) return Usage("autoplay SECONDS");
        cmd_.kind = Kind::Autoplay;
        double s = 0;
        if (!Seconds(1, s)) return *error_;
        auto f = FramesFor(s);
        if (!f) return Error("autoplay " + Quoted(w_[1]) + " is too long");
        cmd_.frames = *f;
        return Ok();
    }

    ParsedLine Frames() {
        if (w_.count() != 2) return Usage("frames N");
        cmd_.kind = Kind::Frames;
        auto n = ParseInteger<int64_t>(w_[1]);
        if (!n || *n < 0) return Error("frame count " + Quoted(w_[1]) + " is not a whole number of 0 or more");
        cmd_.frames = *n;
        return Ok();
    }

    // Names may hold spaces: the name is the rest of the line.
    ParsedLine Named(Kind kind, const char* form) {
        if (w_.count() < 2) return Usage(form);
        cmd_.kind = kind;
        cmd_.name = std::string(w_.Span(1));
        return Ok();
    }

    ParsedLine Bare(Kind kind, const char* form) {
        if (w_.count() != 1) return Usage(form);
        cmd_.kind = kind;
        return Ok();
    }

    ParsedLine Tap() {
        if (w_.count() != 3) return Usage("tap X Y");
        cmd_.kind = Kind::Tap;
        if (!Fraction(1) || !Fraction(2)) return *error_;
        return Ok();
    }

    ParsedLine Drag() {
        if (w_.count() != 6) return Usage("drag X1 Y1 X2 Y2 SECONDS");
        cmd_.kind = Kind::Drag;
        for (size_t i = 1; i <= 4; ++i)
            if (!Fraction(i)) return *error_;
        double s = 0;
        if (!Seconds(5, s)) return *error_;
        auto f = FramesFor(s);
        if (!f) return Error("drag " + Quoted(w_[5]) + " is too long");
        // The release frame ends the drag, so even a drag of no time has one.
        cmd_.frames = std::max<int64_t>(1, *f);
        return Ok();
    }

    ParsedLine Key() {
        if (w_.count() != 2) return Usage("key back");
        if (w_[1] != "back") return Error("unknown key " + Quoted(w_[1]) + ", expected: key back");
        cmd_.kind = Kind::KeyBack;
        return Ok();
    }

    ParsedLine Focus() {
        if (w_.count() != 2) return Usage("focus lost|gained");
        if (w_[1] == "lost") cmd_.kind = Kind::FocusLost;
        else if (w_[1] == "gained") cmd_.kind = Kind::FocusGained;
        else return Error("unknown focus change " + Quoted(w_[1]) + ", expected: focus lost|gained");
        return Ok();
    }

    ParsedLine Pref() {
        if (w_.count() >= 2 && w_[1] == "delete") {
            if (w_.count() != 3) return Usage("pref delete KEY");
            cmd_.kind = Kind::PrefDelete;
            cmd_.name = std::string(w_[2]);
            return Ok();
        }
        if (w_.count() < 2 || w_[1] != "set") return Usage("pref set KEY int|float|string VALUE, or pref delete KEY");
        if (w_.count() < 4) return Usage("pref set KEY int|float|string VALUE");
        cmd_.kind = Kind::PrefSet;
        cmd_.name = std::string(w_[2]);
        std::string_view type = w_[3];
        if (type == "string") {
            // The value is the rest of the line as written, '#' included; it may be empty.
            cmd_.pref = std::string(w_.Rest(4));
            return Ok();
        }
        if (w_.count() != 5) return Usage("pref set KEY int|float VALUE");
        if (type == "int") {
            auto v = ParseInteger<int32_t>(w_[4]);
            if (!v) return Error("int value " + Quoted(w_[4]) + " is not a 32-bit whole number");
            cmd_.pref = *v;
            return Ok();
        }
        if (type == "float") {
            auto v = ParseReal(w_[4]);
            if (!v || std::abs(*v) > 3.4e38) return Error("float value " + Quoted(w_[4]) + " is not a number");
            cmd_.pref = static_cast<float>(*v);
            return Ok();
        }
        return Error("unknown pref type " + Quoted(type) + ", expected: int, float or string");
    }

    ParsedLine Host() {
        if (w_.count() < 2 || w_[1] != "callback") return Usage("host callback OBJECT METHOD [VALUE]");
        if (w_.count() < 4) return Usage("host callback OBJECT METHOD [VALUE]");
        cmd_.kind = Kind::HostCallback;
        cmd_.name = std::string(w_[2]);
        cmd_.method = std::string(w_[3]);
        cmd_.value = std::string(w_.Rest(4));
        return Ok();
    }

    // How the local game services answer sign-ins or score reports from now on.
    ParsedLine GameServicesAnswers() {
        constexpr const char* form = "gameservices signin|report ok|fail|twice|late SECONDS";
        if (w_.count() < 3 || (w_[1] != "signin" && w_[1] != "report")) return Usage(form);
        cmd_.kind = Kind::GameServices;
        cmd_.method = std::string(w_[1]);
        return AnswerSwitch(2, "gameservices", form, form);
    }

    // How the local saved games answer opens, reads or writes from now on.
    ParsedLine SavedGamesAnswers() {
        constexpr const char* form = "savedgames open|read|write ok|fail|twice|late SECONDS";
        if (w_.count() < 3 || (w_[1] != "open" && w_[1] != "read" && w_[1] != "write")) return Usage(form);
        cmd_.kind = Kind::SavedGames;
        cmd_.method = std::string(w_[1]);
        return AnswerSwitch(2, "savedgames", form, form);
    }

    // The keychain answers at once, as a phone's does: it can only be made to fail.
    ParsedLine KeychainAnswers() {
        constexpr const char* form = "keychain read|write ok|fail";
        if (w_.count() != 3 || (w_[1] != "read" && w_[1] != "write") || (w_[2] != "ok" && w_[2] != "fail"))
            return Usage(form);
        cmd_.kind = Kind::Keychain;
        cmd_.method = std::string(w_[1]);
        cmd_.name = std::string(w_[2]);
        return Ok();
    }

    // The download backend's switch: web ok|fail|twice|late SECONDS.
    ParsedLine Web() {
        constexpr const char* form = "web ok|fail|twice|late SECONDS";
        if (w_.count() < 2) return Usage(form);
        cmd_.kind = Kind::Web;
        return AnswerSwitch(1, "web", form, "web late SECONDS");
    }

    ParsedLine AdsVideo() {
        constexpr const char* form = "ads video ok|fail|twice|late SECONDS";
        if (w_.count() < 3 || w_[1] != "video") return Usage(form);
        cmd_.kind = Kind::AdsVideo;
        return AnswerSwitch(2, "ads video", form, "ads video late SECONDS");
    }

    // The answer word of a service switch at word i: ok, fail, twice, or late SECONDS.
    ParsedLine AnswerSwitch(size_t i, const char* what, const char* form, const char* lateForm) {
        cmd_.name = std::string(w_[i]);
        if (cmd_.name == "late") {
            if (w_.count() != i + 2) return Usage(lateForm);
            double s = 0;
            if (!Seconds(i + 1, s)) return *error_;
            auto f = FramesFor(s);
            if (!f) return Error(std::string(what) + " late " + Quoted(w_[i + 1]) + " is too long");
            cmd_.frames = *f;
            return Ok();
        }
        if (w_.count() != i + 1 || (cmd_.name != "ok" && cmd_.name != "fail" && cmd_.name != "twice")) return Usage(form);
        return Ok();
    }

    Words w_;
    int number_;
    ScriptCommand cmd_;
    std::optional<ParsedLine> error_;
};

}  // namespace

ParsedLine ParseScriptLine(std::string_view line, int lineNumber) {
    return LineParser(line, lineNumber).Parse();
}

ParsedScript ParseScript(std::string_view text) {
    ParsedScript out;
    int number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ParsedLine p = ParseScriptLine(line, ++number);
        if (p.error) {
            out.error = p.error;
            out.commands.clear();
            return out;
        }
        if (p.command) out.commands.push_back(std::move(*p.command));
    }
    return out;
}

// ---- running ----------------------------------------------------------------

void ScriptRunner::NoMoreDumps() {
    if (h_.audio) h_.audio->SetKeep(RecorderKeep::Nothing);
    if (h_.host) h_.host->SetKeep(RecorderKeep::Nothing);
}

bool ScriptRunner::gameQuit() const { return h_.runtime->quitRequested(); }

InputSample ScriptRunner::Neutral() const {
    InputSample s;
    s.pointerHeld = false;
    s.pointerPosition = pointer_;
    s.touchCount = -1;
    return s;
}

bool ScriptRunner::Step(InputSample sample) {
    Runtime& rt = *h_.runtime;
    pointer_ = sample.pointerPosition;
    rt.SetInput(sample);
    rt.Frame(kDriverFrame);
    // A fixed clock walks with the virtual unscaled time, so a run of the same script
    // sees the same dates.
    if (rt.clock().IsFixed()) rt.clock().SetElapsed(rt.time.unscaledTime);
    if (hooks_.afterFrame && !hooks_.afterFrame(rt)) return false;
    return !rt.quitRequested();
}

bool ScriptRunner::Idle(int64_t frames) {
    for (int64_t i = 0; i < frames; ++i)
        if (!Step(Neutral())) return false;
    return true;
}

ScriptRunner::Outcome ScriptRunner::Fail(const ScriptCommand& c, const std::string& why) {
    Report("beltsmash: line " + std::to_string(c.line) + ": " + why);
    return Outcome::Failed;
}

void ScriptRunner::Dump() {
    out_ << DumpState(*h_.runtime, h_.audio, h_.host) << '\n';
    out_.flush();
}

namespace {

// A service backend's answer switches (fail, twice, lateSeconds) from a parsed command.
template <class Answers>
void ApplyAnswerSwitch(Answers& a, const ScriptCommand& c) {
    if (c.name == "ok") a = {};
    else if (c.name == "fail") a.fail = true;
    else if (c.name == "twice") a.twice = true;
    else a.lateSeconds = static_cast<double>(c.frames) * kDriverFrame;
}

}  // namespace

ScriptRunner::Outcome ScriptRunner::Run(const ScriptCommand& c) {
    Runtime& rt = *h_.runtime;
    auto next = [&](bool running) { return running ? Outcome::Continue : Outcome::Stop; };
    auto findButton = [&](const std::string& verb) -> std::pair<Button*, std::string> {
        GameObject* o = rt.Find(c.name);
        if (!o) return {nullptr, verb + ": no active object named " + Quoted(c.name)};
        Button* b = o->GetComponent<Button>();
        if (!b) return {nullptr, verb + ": the object " + Quoted(c.name) + " has no button"};
        return {b, {}};
    };
    Vector2 screen = rt.ui().screenSize();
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
            player.LetGo();
            return next(Step(Neutral()));
        }

        case Kind::Press: {
            auto [b, why] = findButton("press");
            if (!b) return Fail(c, why);
            // The press hooks may load a scene that removes the button before release.
            Ref<Button> button(b);
            button->Press();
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
            held_.emplace_back(b);
            return next(Step(Neutral()));
        }
        case Kind::Release: {
            auto [b, why] = findButton("release");
            if (!b) return Fail(c, why);
            std::erase_if(held_, [](const Ref<Button>& r) { return !r; });
            auto it = std::find(held_.begin(), held_.end(), Ref<Button>(b));
            if (it == held_.end()) return Fail(c, "release: the button " + Quoted(c.name) + " is not held");
            held_.erase(it);
            b->Release(true);
            return next(Step(Neutral()));
        }

        case Kind::Tap: {
            InputSample s = Neutral();
            s.pointerHeld = true;
            s.pointerPosition = at(c.points[0], c.points[1]);
            if (!Step(s)) return Outcome::Stop;
            return next(Step(Neutral()));
        }
        case Kind::Drag: {
            Vector2 from = at(c.points[0], c.points[1]);
            Vector2 to = at(c.points[2], c.points[3]);
            InputSample s = Neutral();
            s.pointerHeld = true;
            s.pointerPosition = from;
            if (!Step(s)) return Outcome::Stop;
            for (int64_t k = 1; k <= c.frames; ++k) {
                bool last = k == c.frames;
                float t = static_cast<float>(static_cast<double>(k) / static_cast<double>(c.frames));
                s.pointerHeld = !last;
                s.pointerPosition = last ? to : Vector2{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
                if (!Step(s)) return Outcome::Stop;
            }
            return Outcome::Continue;
        }

        case Kind::KeyBack: {
            InputSample s = Neutral();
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
            return Outcome::Continue;
        case Kind::PrefDelete:
            rt.settings().DeleteKey(c.name);
            if (c.name == keys::kStar) StarBank::Reopen(rt);
            return Outcome::Continue;

        case Kind::HostCallback:
            if (!rt.HostCallback(c.name, c.method, c.value))
                return Fail(c, "host callback: nothing took " + Quoted(c.method) + " on " + Quoted(c.name) +
                                   " (no active object of that name offers it to the host)");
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
            quitCommanded_ = true;
            return Outcome::Stop;

        case Kind::Web: {
            if (!h_.web) return Fail(c, "web: this run has no download backend");
            WebCurl::Faults f = h_.web->faults();
            ApplyAnswerSwitch(f, c);
            h_.web->SetFaults(f);
            return Outcome::Continue;
        }
        case Kind::AdsVideo: {
            const float late = static_cast<float>(static_cast<double>(c.frames) * kDriverFrame);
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
            ApplyAnswerSwitch(c.method == "open"   ? h_.savedGames->open
                              : c.method == "read" ? h_.savedGames->read
                                                   : h_.savedGames->write,
                              c);
            return Outcome::Continue;
        }
        case Kind::Keychain: {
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
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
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
    if (!rt.HasScene(o.scene)) {
        Report("beltsmash: --scene: no scene named " + Quoted(o.scene));
        return kExitUsage;
    }
    rt.BeginConstruction();
    BuildPersistentServices(rt);
    rt.EndConstruction();
    if (!rt.LoadSceneNow(o.scene)) {
        Report("beltsmash: --scene: the scene " + Quoted(o.scene) + " did not load");
        return kExitCommandFailed;
    }
    return kExitOk;
}

int PlayScript(ScriptRunner& runner, const std::vector<ScriptCommand>& commands, bool dumpAtEnd) {
    auto lastDump = std::find_if(commands.rbegin(), commands.rend(), [](const ScriptCommand& c) {
                        return c.kind == Kind::Dump;
                    }).base();
    if (!dumpAtEnd && lastDump == commands.begin()) runner.NoMoreDumps();
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        const ScriptCommand& c = *it;
        auto outcome = runner.Run(c);
        if (!dumpAtEnd && it + 1 == lastDump) runner.NoMoreDumps();
        if (outcome == ScriptRunner::Outcome::Failed) return kExitCommandFailed;
        if (outcome == ScriptRunner::Outcome::Stop || runner.gameQuit()) break;
    }
    return kExitOk;
}

// Each line runs as it arrives, so a bot can read a dump before it writes the next line.
int PlayLiveScript(ScriptRunner& runner, std::istream& in) {
    std::string line;
    int number = 0;
    while (!runner.gameQuit() && std::getline(in, line)) {
        ParsedLine p = ParseScriptLine(line, ++number);
        if (p.error) {
            Report("beltsmash: " + p.error->message);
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
    TidyDataFolder(dataDir);
    code = kExitOk;
    return lock;
}

int RunDriver(const DriverOptions& o, std::istream& in, std::ostream& out) {
    const bool live = o.scriptPath == "-";
    ParsedScript script;
    if (!o.scriptPath.empty() && !live && !ReadScriptFile(o.scriptPath, script)) return kExitUsage;

    int code = kExitOk;
    const auto folderLock = OpenDataFolder(o.dataDir, code);
    if (!folderLock) return code;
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
        ScriptRunner runner(h, out, ScriptHooks{{}, o.screenshot});
        code = live ? PlayLiveScript(runner, in) : PlayScript(runner, script.commands, o.dumpAtEnd);
        if (code == kExitOk && o.autoplaySeconds && !runner.gameQuit()) RunAutoplay(rt, *o.autoplaySeconds);
        if (code == kExitOk && o.dumpAtEnd) runner.Dump();
    }
    // Stored progress is committed on every way out, failures included.
    rt.Shutdown();
    h = {};
    DebugLog::CloseFile();
    return code;
}

}  // namespace bs
