#pragma once
// A property of a decoder that must hold for every input: a broken one aborts, which
// libFuzzer reports as a crash with the input that showed it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

#include "platform/log.h"

// The decoders log what they refuse; a run of millions of inputs keeps quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bs::DebugLog::SetQuiet(true);
    return 0;
}

namespace bs::fuzz {
inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
}  // namespace bs::fuzz
