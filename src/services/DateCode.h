#pragma once
// The stored date-time code: the top bit marks a local time, the low 62 bits count
// 100-nanosecond ticks from 0001-01-01 00:00:00 UTC to the moment converted to UTC.
// The clock's moments are instants, so the local zone changes only how one is shown.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time.h"

namespace bs {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

inline constexpr uint64_t kDateCodeLocalFlag = 0x8000000000000000ULL;
inline constexpr uint64_t kDateCodeTickMask = 0x3FFFFFFFFFFFFFFFULL;

// Ticks from 0001-01-01 00:00:00 UTC to the moment.
int64_t TicksSinceYearOne(Clock::TimePoint moment);

int64_t EncodeDateCode(Clock::TimePoint moment);
// The moment's ticks since year one (any code has one, in [0, 2^62)).
int64_t DateCodeTicks(int64_t code);
// The moment, or nothing when it lies outside the clock's range.
std::optional<Clock::TimePoint> DecodeDateCode(int64_t code);

// The signed decimal text as stored; nothing (with a log line) for anything else.
std::string DateCodeText(int64_t code);
std::optional<int64_t> ParseDateCodeText(std::string_view text);

}  // namespace bs
