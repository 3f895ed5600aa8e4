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
    EXPECT_EQ(GetRandomState(), 2316998u);
}
