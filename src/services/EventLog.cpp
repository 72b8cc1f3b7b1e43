/*
 * Turns events into single text lines, appends them to a file and parses such lines back. A line
 * is a UTC time, a name and key=value arguments parted by single spaces. Escaping removes spaces
 * and '=' from the names and values, which is what lets the parser split on those characters
 * without any quoting. Writing remembers whether the last append failed, so a run of failures is
 * logged once.
 */
#include "services/EventLog.h"

#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/log.h"

namespace bs {
namespace {

bool Plain(unsigned char c) { return c > 0x20 && c < 0x7f && c != '%' && c != '='; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Keeps empty parts: two spaces in a row, or one at the end, give an empty piece that the parser
// then refuses as an argument. An empty line gives one empty piece.
std::vector<std::string_view> SplitSpaces(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

// Works byte by byte, so "a b=1" becomes "a%20b%3D1" and a multi-byte character becomes several
// escapes.
std::string EscapeEventValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (Plain(c)) {
            out += static_cast<char>(c);
        } else {
            // Room for '%', two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Stricter than a plain percent decoder: a raw byte that escaping would have encoded, such as a
// space or '=', makes the whole text invalid. Hex digits of either case are accepted.
std::optional<std::string> UnescapeEventValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both digits must exist: "%41" passes with i + 2 = 2 and size 3, while "%4" fails
            // with size 2.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = HexDigit(text[i + 1]);
            int lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (Plain(c)) {
            out += static_cast<char>(c);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string FormatEventTime(Clock::TimePoint moment) {
    const std::time_t t = std::chrono::system_clock::to_time_t(moment);
    std::tm utc{};
    if (!gmtime_r(&t, &utc)) return "1970-01-01T00:00:00Z";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string FormatEventLine(Clock::TimePoint moment, std::string_view name, const EventArgs& args) {
    std::string line = FormatEventTime(moment);
    line += ' ';
    line += EscapeEventValue(name);
    for (const auto& [key, value] : args) {
        line += ' ';
        line += EscapeEventValue(key);
        line += '=';
        line += EscapeEventValue(value);
    }
    return line;
}

std::optional<EventRecord> ParseEventLine(std::string_view line) {
    const auto fail = [](const char* why) -> std::optional<EventRecord> {
        Log(std::string("EventLog: строка события не разобрана: ") + why);
        return std::nullopt;
    };
    const std::vector<std::string_view> parts = SplitSpaces(line);
    if (parts.size() < 2) return fail("нет имени события");
    if (!ParseIsoMoment(std::string(parts[0]).c_str())) return fail("время не в формате ISO");
    EventRecord record;
    record.time = std::string(parts[0]);
    auto name = UnescapeEventValue(parts[1]);
    if (!name || name->empty()) return fail("плохое имя события");
    record.name = std::move(*name);
    for (size_t i = 2; i < parts.size(); ++i) {
        const size_t eq = parts[i].find('=');
        // The key may not be empty but the value may: "k=" gives an empty value. A second '='
        // stays in the value part, where unescaping rejects it.
        if (eq == std::string_view::npos || eq == 0) return fail("аргумент не в виде ключ=значение");
        auto key = UnescapeEventValue(parts[i].substr(0, eq));
        auto value = UnescapeEventValue(parts[i].substr(eq + 1));
        if (!key || !value) return fail("плохое экранирование");
        record.args.emplace_back(std::move(*key), std::move(*value));
    }
    return record;
}

EventLog::EventLog(std::string folder) {
    if (!folder.empty()) path_ = folder + "/" + kFileName;
}

bool EventLog::Append(Clock::TimePoint moment, std::string_view name, const EventArgs& args) {
    bool ok = false;
    if (!path_.empty()) {
        // Never through a link or into a FIFO planted in the log's place.
        std::string error;
        ok = AppendPrivate(path_, FormatEventLine(moment, name, args) + '\n', error);
    }
    // Logs only when a success, or the start, is followed by a failure: fail, fail, success, fail
    // gives two log lines.
    if (!ok && !failing_) {
        Log(path_.empty() ? std::string("EventLog: нет папки данных, события не записываются")
                          : "EventLog: не удалось записать в " + path_ + ", события теряются");
    }
    failing_ = !ok;
    return ok;
}

}  // namespace bs
