// The host's answers file ("Method=value" lines) as the desktop host reads it.
#include "FuzzCheck.h"
#include "backend/local/HostDesktop.h"

using namespace bs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HostAnswers answers = DecodeHostAnswers(fuzz::Text(data, size));
    FUZZ_CHECK(answers.badLines >= 0);
    std::string text;
    for (const auto& [method, value] : answers.values) {
        FUZZ_CHECK(!method.empty() && method.size() <= 64);
        FUZZ_CHECK(method.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
                   std::string::npos);
        // An answer is one line's worth: it cannot carry a line break or a NUL to the menu.
        FUZZ_CHECK(value.find_first_of(std::string_view("\n\0", 2)) == std::string::npos);
        text += method + "=" + value + "\n";
    }
    // The answers kept, written out again, read back whole.
    const HostAnswers again = DecodeHostAnswers(text);
    FUZZ_CHECK(again.badLines == 0);
    FUZZ_CHECK(again.values == answers.values);
    return 0;
}
