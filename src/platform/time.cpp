/*
 * Turns ISO 8601 text into a system clock time point with its own calendar arithmetic. The parser
 * moves one pointer through the text, checks the field ranges, then the day against its month, and
 * then converts to seconds since 1970 with the zone offset taken off. The error is set to Form on
 * entry, so a plain early return reports malformed text; later checks overwrite it.
 */
#include "platform/time.h"

#include <cctype>
#include <cstdlib>
#include <ctime>

namespace bs {

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count towards the previous year, which puts the leap day at the end of
    // the counted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that starts on 1 March: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// The terminator is not a digit, so a short text stops the loop before anything past its end is
// read.
bool Digits(const char*& p, int n, int& out) {
    out = 0;
    for (int i = 0; i < n; ++i, ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        out = out * 10 + (*p - '0');
    }
    return true;
}
}  // namespace

std::optional<Clock::TimePoint> ParseIsoMoment(const char* text, IsoMomentError* error) {
    IsoMomentError ignored;
    IsoMomentError& why = error ? *error : ignored;
    why = IsoMomentError::Form;
    if (!text) return std::nullopt;
    const char* p = text;
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!Digits(p, 4, y) || *p++ != '-' || !Digits(p, 2, mo) || *p++ != '-' || !Digits(p, 2, d))
        return std::nullopt;
    double frac = 0;
    // Stays 0 when the text names no zone, so such a moment is read as UTC.
    int offsetMinutes = 0;
    if (*p == 'T' || *p == 't' || *p == ' ') {
        ++p;
        if (!Digits(p, 2, h) || *p++ != ':' || !Digits(p, 2, mi)) return std::nullopt;
        if (*p == ':') {
            ++p;
            if (!Digits(p, 2, s)) return std::nullopt;
            if (*p == '.' || *p == ',') {
                ++p;
                double scale = 0.1;
                if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
                while (std::isdigit(static_cast<unsigned char>(*p))) {
                    frac += (*p++ - '0') * scale;
                    scale /= 10;
                }
            }
        }
        if (*p == 'Z' || *p == 'z') {
            ++p;
        } else if (*p == '+' || *p == '-') {
            int sign = *p++ == '-' ? -1 : 1;
            int oh, om = 0;
            if (!Digits(p, 2, oh)) return std::nullopt;
            if (*p == ':') ++p;
            if (*p && !Digits(p, 2, om)) return std::nullopt;
            if (oh > 23 || om > 59) return std::nullopt;
            offsetMinutes = sign * (oh * 60 + om);
        }
    }
    if (*p != '\0') return std::nullopt;
    // Second 60 is let through for leap seconds and carries into the next minute. The month must
    // be checked before DaysInMonth uses it as an index.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    if (d > DaysInMonth(y, mo)) {
        why = IsoMomentError::NoSuchDate;
        return std::nullopt;
    }
    // Checked in seconds: the clock's nanoseconds would overflow for the far years first.
    const int64_t secs = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                         h * 3600 + mi * 60 + s - static_cast<int64_t>(offsetMinutes) * 60;
    // The limits apply after the offset: 1900-01-01T00:00:00+01:00 is 23:00 UTC the day before and
    // is refused.
    if (secs < DaysFromCivil(kClockFirstYear, 1, 1) * 86400 || secs >= DaysFromCivil(kClockEndYear, 1, 1) * 86400) {
        why = IsoMomentError::OutOfRange;
        return std::nullopt;
    }
    auto tp = Clock::TimePoint{} + std::chrono::seconds(secs);
    tp += std::chrono::duration_cast<Clock::TimePoint::duration>(std::chrono::duration<double>(frac));
    why = IsoMomentError::None;
    return tp;
}

}  // namespace bs
