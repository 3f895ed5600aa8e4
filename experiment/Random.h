// The program's one random source: the classic linear congruential generator of
// the C runtime it was first written for (214013, 2531011), so that a seed gives
// the same experiment everywhere.
#pragma once

#include <cstdint>

namespace lobu_random {
// Inline, so that a step drawing two numbers per codebook entry keeps it in a register.
inline std::uint32_t g_state = 1;
} // namespace lobu_random

inline void SeedRandom(std::uint32_t seed) {
    lobu_random::g_state = seed;
}

// 0 to 32767: the same generator on a state of the caller's, so that what draws
// from it can be a function of its inputs alone.
inline int NextRandomOf(std::uint32_t& state) {
    state = state * 214013u + 2531011u; // modulo 2^32 by unsigned wrap-around
    return static_cast<int>((state >> 16) & 0x7FFF);
}

// 0 to 32767
inline int NextRandom() {
    return NextRandomOf(lobu_random::g_state);
}

// Advances the source as n draws would, in some 64 steps rather than n: n draws
// compose to one affine map of the state, found by squaring.
inline void SkipRandom(std::uint64_t n) {
    std::uint32_t a = 214013u, c = 2531011u; // the map of 2^i draws
    std::uint32_t nMul = 1u, nAdd = 0u;      // the map of the draws so far
    for (; n != 0; n >>= 1) {
        if (n & 1) {
            nMul *= a;
            nAdd = nAdd * a + c;
        }
        c = c * a + c;
        a *= a;
    }
    lobu_random::g_state = lobu_random::g_state * nMul + nAdd;
}

// The generator's state, for tests that must leave it as they found it.
inline std::uint32_t GetRandomState() {
    return lobu_random::g_state;
}
