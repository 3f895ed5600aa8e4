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

// 0 to 32767
inline int NextRandom() {
    lobu_random::g_state = lobu_random::g_state * 214013u + 2531011u; // modulo 2^32 by unsigned wrap-around
    return static_cast<int>((lobu_random::g_state >> 16) & 0x7FFF);
}

// The generator's state, for tests that must leave it as they found it.
inline std::uint32_t GetRandomState() {
    return lobu_random::g_state;
}
