#pragma once
// The global random source of a runtime: seedable and the same on every machine.
#include <cstdint>

namespace bs {

class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) { Seed(seed); }
    void Seed(uint64_t seed);
    // Integer in [a, b); an empty range [a, a) gives a, a reversed one gives a value in (b, a].
    int Range(int a, int b);
    // Real in [a, b].
    float Range(float a, float b);
    // Real in [0, 1].
    float Value();

private:
    uint64_t Next();
    uint64_t s_[4];
};

}  // namespace bs
