// The stored date-time code: its decimal text, and any 64-bit code at all.
#include <cstring>

#include "FuzzCheck.h"
#include "services/DateCode.h"

using namespace bs;

namespace {

void CheckCode(int64_t code) {
    const int64_t ticks = DateCodeTicks(code);
    FUZZ_CHECK(ticks >= 0 && ticks < (int64_t{1} << 62));
    if (auto moment = DecodeDateCode(code)) {
        // A moment the clock holds comes back as the same ticks, marked local.
        FUZZ_CHECK(TicksSinceYearOne(*moment) == ticks);
        const int64_t again = EncodeDateCode(*moment);
        FUZZ_CHECK(DateCodeTicks(again) == ticks);
        FUZZ_CHECK((static_cast<uint64_t>(again) & kDateCodeLocalFlag) != 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto code = ParseDateCodeText(fuzz::Text(data, size))) {
        FUZZ_CHECK(ParseDateCodeText(DateCodeText(*code)) == code);
        CheckCode(*code);
    }
    if (size >= sizeof(int64_t)) {
        int64_t code = 0;
        std::memcpy(&code, data, sizeof code);
        CheckCode(code);
        FUZZ_CHECK(ParseDateCodeText(DateCodeText(code)) == code);
    }
    return 0;
}
