/*
 * Checks a linear congruential generator whose state becomes state * 214013 + 2531011 modulo 2^32
 * at a draw. The state is shared by the free functions SeedRandom, NextRandom, SkipRandom and
 * GetRandomState, so the tests seed before they draw or skip.
 */
#include <gtest/gtest.h>

#include "experiment/Random.h"

TEST(RandomTest, MatchesTheRuntimeSequenceAfterSeedOne) {
    SeedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected)
        EXPECT_EQ(NextRandom(), e);
}

TEST(RandomTest, SeedZeroAndWrapAround) {
    SeedRandom(0);
    EXPECT_EQ(NextRandom(), 38); // (2531011 >> 16) & 0x7FFF
    SeedRandom(0xFFFFFFFFu);
    // state = (2^32-1)*214013 + 2531011 mod 2^32 = 2531011 - 214013 = 2316998
    EXPECT_EQ(NextRandom(), (2316998 >> 16) & 0x7FFF);
    // A draw shows just bits 16 to 30 of the state, here 35, so the whole state is compared too.
    EXPECT_EQ(GetRandomState(), 2316998u);
}

TEST(RandomTest, SkipAdvancesAsThatManyDraws) {
    for (const std::uint32_t seed : {0u, 1u, 4242u, 0xFFFFFFFFu}) {
        for (const std::uint64_t n : {0ull, 1ull, 2ull, 3ull, 7ull, 1000ull, 65536ull, 2000001ull}) {
            SeedRandom(seed);
            for (std::uint64_t i = 0; i < n; ++i)
                NextRandom();
            const std::uint32_t drawn = GetRandomState();
            SeedRandom(seed);
            SkipRandom(n);
            EXPECT_EQ(GetRandomState(), drawn) << "seed " << seed << ", " << n << " draws";
        }
    }
    // The generator's full period: 2^32 draws come back to the start, one more does not.
    SeedRandom(12345);
    SkipRandom(std::uint64_t(1) << 32);
    EXPECT_EQ(GetRandomState(), 12345u);
    SkipRandom((std::uint64_t(1) << 32) + 1);
    EXPECT_EQ(GetRandomState(), 12345u * 214013u + 2531011u);
}
