// The script language of the headless driver: lines to commands, nothing run.
#include "app/Driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace bs {

// Built by appending: g++ 12 warns falsely (-Wrestrict) on the concatenation in release builds.
std::string Quoted(std::string_view s) {
    // The text is copied as it stands, without escaping quotes inside it, so the result suits
    // messages and not reading back.
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out.append(s);
    out += '"';
    return out;
}

namespace {

using Kind = ScriptCommand::Kind;

// Half-open byte offsets into Words::line, so the length is end - begin and no word is empty.
struct Word {
    size_t begin, end;
};

// The words of a line, and where its comment begins: a '#' that opens a word.
struct Words {
    // A view into the caller's text, which must stay alive as long as this struct is used.
    std::string_view line;
    std::vector<Word> all;
    size_t commentAt;  // index into `all` of the first comment word

    // Counts only the words before the comment, so the argument checks never see comment text. The
    // word accessors do no bounds check of their own; handlers compare count() first.
    size_t count() const { return commentAt; }
    std::string_view operator[](size_t i) const { return line.substr(all[i].begin, all[i].end - all[i].begin); }
    // From word i to the last word before the comment.
    std::string_view Span(size_t i) const {
        // Needs i < commentAt. Blanks between the words are kept: for "press Play Again # x",
        // Span(1) is "Play Again".
        return line.substr(all[i].begin, all[commentAt - 1].end - all[i].begin);
    }
    // From word i to the end of the line, comment marks included.
    std::string_view Rest(size_t i) const { return i < all.size() ? line.substr(all[i].begin) : std::string_view{}; }
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Cuts a line into words at blanks and tabs. For "wait 1 # x" the words are "wait", "1", "#" and
// "x", and commentAt is 2. A '#' inside a word, as in "a#b", opens no comment. Comment words stay
// in the list because Rest may need them.
Words Split(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // Trailing blanks go before the words are found, so a string value taken with Rest carries
    // none either.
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
    // Without a comment the index is one past the last word, so count() then covers them all.
    w.commentAt = w.all.size();
    for (size_t k = 0; k < w.all.size(); ++k)
        if (line[w.all[k].begin] == '#') {
            w.commentAt = k;
            break;
        }
    return w;
}

// The whole text must be one finite number. from_chars stops at the first character it cannot use,
// so "1.5s" fails the end test; it also reads "inf" and "nan", which the isfinite test turns away.
// A leading '+' is refused as well.
std::optional<double> ParseReal(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The range of Int is part of the check: "2147483648" overflows int32_t, so from_chars sets an
// error and the result is empty. "12x" and an empty word fail too.
template <class Int>
std::optional<Int> ParseInteger(std::string_view s) {
    Int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Whole frames covering `seconds`; the small slack keeps 0.1 s at 6 frames, not 7.
std::optional<int64_t> FramesFor(double seconds) {
    // 0.11 s is 6.6 frames and becomes 7; 1.5 s is exactly 90 and the slack keeps it there.
    double f = std::ceil(seconds * 60.0 - 1e-6);
    if (f < 0) f = 0;
    // The limit lies below the largest int64_t, about 9.22e18, because casting a double beyond the
    // range is undefined.
    if (f > 9.0e18) return std::nullopt;
    return static_cast<int64_t>(f);
}

// Parses one line, then is done: the handlers fill cmd_ step by step, and Ok or Error wraps up the
// result. A half-filled cmd_ never gets out, since Error returns a result without a command.
class LineParser {
public:
    LineParser(std::string_view text, int number) : w_(Split(text)), number_(number) {}

    ParsedLine Parse() {
        // A blank line or one holding only a comment gives neither command nor error, and
        // ParseScript passes over it.
        if (w_.count() == 0) return {};
        cmd_.line = number_;
        // Verbs match exactly, case included. Each handler checks its own word count before it
        // reads a word past the verb.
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
        // On failure the message goes to error_ and out keeps its old value. Callers must return
        // *error_ as soon as this, Seconds or Fraction gives false.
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
    // Appends one coordinate to cmd_.points, so the order of calls is the order stored: x before
    // y, and for a drag the start before the end. Both edges, 0 and 1, are allowed.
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
        // Time is kept as whole 60 Hz frames, so "wait 0.5" stores 30. Only a span beyond the
        // range FramesFor can hold comes back empty.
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
        // The type is signed so that "-1" parses and is then refused by the sign test; "1.5"
        // already fails to parse.
        if (!n || *n < 0) return Error("frame count " + Quoted(w_[1]) + " is not a whole number of 0 or more");
        cmd_.frames = *n;
        return Ok();
    }

    // Names may hold spaces: the name is the rest of the line.
    ParsedLine Named(Kind kind, const char* form) {
        // Only the lower bound is checked, since words beyond the second belong to the name.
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
        // The || stops at the first bad coordinate, so error_ tells of the leftmost one.
        if (!Fraction(1) || !Fraction(2)) return *error_;
        return Ok();
    }

    ParsedLine Drag() {
        // The verb, four coordinates and the seconds make six words.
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
        // Delete is tested first because it has its own word count; what is left must be "set".
        if (w_.count() >= 2 && w_[1] == "delete") {
            if (w_.count() != 3) return Usage("pref delete KEY");
            cmd_.kind = Kind::PrefDelete;
            cmd_.name = std::string(w_[2]);
            return Ok();
        }
        if (w_.count() < 2 || w_[1] != "set") return Usage("pref set KEY int|float|string VALUE, or pref delete KEY");
        // The value is not asked for yet: a string may be empty, and one starting with '#' counts
        // as comment. "pref set k string #fff" has a count() of 4, and Rest(4) still yields
        // "#fff".
        if (w_.count() < 4) return Usage("pref set KEY int|float|string VALUE");
        cmd_.kind = Kind::PrefSet;
        cmd_.name = std::string(w_[2]);
        std::string_view type = w_[3];
        if (type == "string") {
            // The value is the rest of the line as written, '#' included; it may be empty.
            cmd_.pref = std::string(w_.Rest(4));
            return Ok();
        }
        // Numbers are a single word, and from here on the usual comment rule holds, so "pref set k
        // int 5 # five" is fine.
        if (w_.count() != 5) return Usage("pref set KEY int|float VALUE");
        if (type == "int") {
            auto v = ParseInteger<int32_t>(w_[4]);
            if (!v) return Error("int value " + Quoted(w_[4]) + " is not a 32-bit whole number");
            cmd_.pref = *v;
            return Ok();
        }
        if (type == "float") {
            auto v = ParseReal(w_[4]);
            // ParseReal works in double; the bound lies just under the largest float, so the cast
            // below cannot overflow.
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
        // Taken with Rest, so the value may hold spaces and '#', and is empty when nothing follows
        // METHOD.
        cmd_.value = std::string(w_.Rest(4));
        return Ok();
    }

    // How the local game services answer sign-ins or score reports from now on.
    ParsedLine GameServicesAnswers() {
        constexpr const char* form = "gameservices signin|report ok|fail|twice|late SECONDS";
        if (w_.count() < 3 || (w_[1] != "signin" && w_[1] != "report")) return Usage(form);
        cmd_.kind = Kind::GameServices;
        // For the service switches with a choice of operation, method holds the operation and name
        // the answer; a late answer adds its delay in frames.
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
        // No delay is possible here, so the count is fixed at three and AnswerSwitch, which would
        // accept twice and late, is not used.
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
        // Needs count() > i, which the callers have checked. For "web late 0.5", i is 1, the count
        // must be 3, and frames becomes 30.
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
        // Here the answer must be the last word, so "web ok 2" is a usage error.
        if (w_.count() != i + 1 || (cmd_.name != "ok" && cmd_.name != "fail" && cmd_.name != "twice")) return Usage(form);
        return Ok();
    }

    Words w_;
    int number_;
    ScriptCommand cmd_;
    // Holds the failure of the bool helpers until the handler returns it; empty while they
    // succeed.
    std::optional<ParsedLine> error_;
};

}  // namespace

// The command's texts are copied into strings, so the result does not depend on `line` afterwards.
ParsedLine ParseScriptLine(std::string_view line, int lineNumber) {
    return LineParser(line, lineNumber).Parse();
}

// All or nothing: the first bad line ends the parse and clears the commands already read, so a
// script with an error never yields a partial list.
ParsedScript ParseScript(std::string_view text) {
    ParsedScript out;
    int number = 0;
    size_t pos = 0;
    // A newline at the very end opens no further line, since pos then equals the size.
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        // The number goes up for blank and comment lines too, so messages match what an editor
        // shows. A '\r' left before the newline is removed by Split.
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

}  // namespace bs
