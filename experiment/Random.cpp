/*
 * Steps one 32-bit state by a linear congruential rule and returns its bits 16 to 30, so equal
 * seeds repeat.
 */
#include "experiment/Random.h"

namespace {
std::uint32_t g_state = 1;
}

void SeedRandom(std::uint32_t seed) { g_state = seed; }

int NextRandom() {
    g_state = g_state * 214013u + 2531011u; // modulo 2^32 by unsigned wrap-around
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

std::uint32_t GetRandomState() { return g_state; }
