// The driver's script language: a whole file at once, and line by line as standard
// input is read; both must agree, and every command taken is one the runner can play.
#include <cmath>

#include "FuzzCheck.h"
#include "app/Driver.h"

using namespace bs;
using Kind = ScriptCommand::Kind;

namespace {

// Checks what must hold for a command of each kind. The argument counts come first in meaning: a
// tap is one x, y pair and a drag is two.
void CheckCommand(const ScriptCommand& c) {
    FUZZ_CHECK(c.frames >= 0);
    for (float p : c.points) FUZZ_CHECK(std::isfinite(p) && p >= 0 && p <= 1);
    if (c.kind == Kind::Tap) FUZZ_CHECK(c.points.size() == 2);
    if (c.kind == Kind::Drag) FUZZ_CHECK(c.points.size() == 4 && c.frames >= 1);
    if (c.kind == Kind::PrefSet) {
        // Must come before the next line, which dereferences pref; a failed check aborts.
        FUZZ_CHECK(c.pref.has_value() && !c.name.empty());
        if (auto* f = std::get_if<float>(&*c.pref)) FUZZ_CHECK(std::isfinite(*f));
    }
    if (c.kind == Kind::Press || c.kind == Kind::Hold || c.kind == Kind::Release || c.kind == Kind::Load ||
        c.kind == Kind::Screenshot || c.kind == Kind::PrefDelete)
        FUZZ_CHECK(!c.name.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    const ParsedScript script = ParseScript(text);

    std::vector<ScriptCommand> live;
    std::optional<ScriptError> liveError;
    int number = 0;
    // Splits as a line reader would: "a\n\nb" gives "a", "" and "b", while "a\n" gives only "a",
    // since pos then equals the size. The loop ends at the first error.
    for (size_t pos = 0; pos < text.size() && !liveError;) {
        const size_t nl = text.find('\n', pos);
        const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        // Blank lines are counted too, so the number matches the line's place in the file.
        ParsedLine p = ParseScriptLine(line, ++number);
        FUZZ_CHECK(!(p.command && p.error));
        if (p.error) liveError = p.error;
        if (p.command) live.push_back(std::move(*p.command));
    }

    if (script.error) {
        // A script with an error yields no commands at all, even if live took some from earlier
        // lines.
        FUZZ_CHECK(script.commands.empty());
        FUZZ_CHECK(liveError && liveError->line == script.error->line);
        FUZZ_CHECK(script.error->message.starts_with("line " + std::to_string(script.error->line) + ": "));
        return 0;
    }
    // Equal sizes are also what lets the loop below index both lists with one i.
    FUZZ_CHECK(!liveError && live.size() == script.commands.size());
    int last = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        const ScriptCommand& c = script.commands[i];
        FUZZ_CHECK(c.kind == live[i].kind && c.line == live[i].line && c.name == live[i].name);
        // Strictly rising from 0: lines count from 1, and one line gives at most one command.
        FUZZ_CHECK(c.line > last);
        last = c.line;
        CheckCommand(c);
    }
    return 0;
}
