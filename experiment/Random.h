// The program's one random source: the classic linear congruential generator of
// the C runtime it was first written for (214013, 2531011), so that a seed gives
// the same experiment everywhere.
#pragma once

#include <cstdint>

void SeedRandom(std::uint32_t seed);
// 0 to 32767
int NextRandom();

// The generator's state, for tests that must leave it as they found it.
std::uint32_t GetRandomState();
