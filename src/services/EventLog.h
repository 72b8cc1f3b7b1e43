#pragma once
// The local event log: the stand-in for the analytics service. Appends one line per
// event to "events.log" in the data folder:
//   2026-12-18T10:00:00Z Send_Score score=7 scene=Level_3
// Values are percent-encoded outside printable ASCII (and '%', '='), so no argument can
// split a line or fake another key.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/time.h"

namespace bs {

using EventArgs = std::vector<std::pair<std::string, std::string>>;

struct EventRecord {
    std::string time;  // as written, ISO 8601 in UTC
    std::string name;
    EventArgs args;
};

std::string EscapeEventValue(std::string_view value);
// Null when the text holds a broken escape.
std::optional<std::string> UnescapeEventValue(std::string_view text);
std::string FormatEventTime(Clock::TimePoint moment);
// One line without its newline.
std::string FormatEventLine(Clock::TimePoint moment, std::string_view name, const EventArgs& args);
// Takes any bytes; null with a log line when they are not one event line.
std::optional<EventRecord> ParseEventLine(std::string_view line);

class EventLog {
public:
    static constexpr const char* kFileName = "events.log";

    // An empty folder means there is nowhere to write: every append fails quietly
    // after one log line.
    explicit EventLog(std::string folder);

    // Opens the file for each event, so a file removed while the game runs comes back.
    // On failure logs once until a later append succeeds again.
    bool Append(Clock::TimePoint moment, std::string_view name, const EventArgs& args = {});
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool failing_ = false;
};

}  // namespace bs
