/*
 * Converts clock moments to and from a 64-bit date code and its decimal text. Encoding counts
 * ticks from year one, keeps the low 62 bits and sets the top bit; decoding strips the upper bits,
 * shifts back to the Unix epoch and checks the range before building a moment.
 */
#include "services/DateCode.h"

#include <charconv>
#include <limits>

#include "platform/log.h"

namespace bs {
namespace {

// Ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
constexpr int64_t kTickCeiling = int64_t{1} << 62;

}  // namespace

int64_t TicksSinceYearOne(Clock::TimePoint moment) {
    return std::chrono::duration_cast<Ticks>(moment.time_since_epoch()).count() + kUnixEpochTicks;
}

int64_t EncodeDateCode(Clock::TimePoint moment) {
    int64_t ticks = TicksSinceYearOne(moment);
    // A moment before year one wraps into the 62-bit range: -1 tick becomes 2^62 - 1.
    if (ticks < 0) ticks += kTickCeiling;
    return static_cast<int64_t>(kDateCodeLocalFlag | (static_cast<uint64_t>(ticks) & kDateCodeTickMask));
}

int64_t DateCodeTicks(int64_t code) { return static_cast<int64_t>(static_cast<uint64_t>(code) & kDateCodeTickMask); }

std::optional<Clock::TimePoint> DecodeDateCode(int64_t code) {
    using Duration = Clock::TimePoint::duration;
    // Checked in ticks first: the clock's own unit overflows long before 2^62 ticks.
    const Ticks sinceUnix{DateCodeTicks(code) - kUnixEpochTicks};
    const auto limit = std::chrono::duration_cast<Ticks>(Duration::max());
    if (sinceUnix >= limit || sinceUnix <= -limit) return std::nullopt;
    return Clock::TimePoint(std::chrono::duration_cast<Duration>(sinceUnix));
}

std::string DateCodeText(int64_t code) { return std::to_string(code); }

std::optional<int64_t> ParseDateCodeText(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    // Encoded dates print with a leading minus because their top bit is set, and from_chars
    // accepts it. Trailing characters, as in "12x", leave stop short of end and are refused.
    if (text.empty() || ec != std::errc() || stop != end) {
        Log("DateCheckValue: \"" + std::string(text.substr(0, 64)) + "\" не десятичное 64-битное число, считаю отсутствующим");
        return std::nullopt;
    }
    return value;
}

}  // namespace bs
