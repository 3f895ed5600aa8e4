/*
 * Pins the point distributions to exact draws and bit patterns, then checks their shapes
 * statistically. A recipe text goes through Parse to a Recipe, and Generate turns that into points
 * while advancing the random state the caller passes in. Several tests step a second state with
 * NextRandomOf and compare the two, so a change in the number of draws fails even if the points
 * still look right. The logarithm is held to fixed bits for a few arguments and to a tolerance
 * against the runtime for many more.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "experiment/Random.h"
#include "experiment/starts/Distributions.h"

using Distributions::Kind;
using Distributions::Recipe;

// Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358 (RandomTest).
TEST(Distributions, UniformOfTwoDrawsIsExact) {
    std::uint32_t state = 1;
    // The first draw supplies the high 15 bits and the second the low 15: 41 * 32768 + 18467 =
    // 1361955, and adding the half and dividing by 2^30 gives about 0.001268. Swapping the draws
    // would change the value.
    EXPECT_EQ(Distributions::Uniform01(state), (41.0 * 32768 + 18467 + 0.5) / 1073741824.0);
    // Two steps of the generator, s * 214013 + 2531011, multiplied out. The unsigned arithmetic
    // wraps modulo 2^32 just as the state does.
    EXPECT_EQ(state, 1u * 214013u * 214013u + 2531011u * 214013u + 2531011u);
    // The ends: draws of 0 and 32767 keep it inside (0, 1).
    for (const std::uint32_t s : {0u, 1u, 0xFFFFFFFFu}) {
        std::uint32_t st = s;
        for (int i = 0; i < 1000; ++i) {
            // The half keeps the result between 0.5 / 2^30 and 1 - 0.5 / 2^30, so a logarithm of
            // it is finite and never zero.
            const double u = Distributions::Uniform01(st);
            ASSERT_GT(u, 0.0);
            ASSERT_LT(u, 1.0);
        }
    }
}

TEST(Distributions, LogIsTheSeriesBitForBit) {
    struct Row {
        double x;
        // Comparing bits rather than doubles also tells 0.0 from -0.0, so Log(1.0) has to give
        // positive zero.
        std::uint64_t bits;
    };
    // Written out from the series as docs/starts-and-distributions.md gives it.
    const Row rows[] = {{0.5, 0xbfe62e42fefa39efull},
                        {0.3, 0xbff34378fcbda720ull},
                        {1.0, 0x0000000000000000ull},
                        {2.5e-10, 0xc0361c0c231ba357ull},
                        {0.9999, 0xbf1a3738d2cf1cc2ull}};
    for (const Row& r : rows)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(Distributions::Log(r.x)), r.bits) << r.x;
    // And within two units of the last place of the runtime's logarithm everywhere.
    std::uint32_t state = 99;
    for (int i = 0; i < 20000; ++i) {
        // The shift by up to 59 binary places spreads the arguments over many magnitudes. Uniform
        // draws alone would rarely come near zero.
        const double x = std::ldexp(Distributions::Uniform01(state), -(i % 60));
        const double want = std::log(x);
        // The gap to the neighbour on the side of zero is used as the unit. At a power of two that
        // is the smaller of the two gaps, hence the stricter bound.
        ASSERT_LE(std::fabs(Distributions::Log(x) - want), 2 * std::fabs(std::nextafter(want, 0.0) - want))
            << x;
    }
}

TEST(Distributions, GaussianPairOfSeedOne) {
    // Draws 41..18467 and 6334..26500 give s >= 1 and are drawn again; 19169..29358 are kept.
    std::uint32_t state = 1;
    double z1 = 0, z2 = 0;
    // A try takes two uniforms, four draws, stretched to the range -1 to 1. The second try gives
    // about 0.1700 and -0.2994, so s is about 0.1185 and the factor sqrt(-2 ln s / s) about 5.998.
    // That yields z1 near 1.0198 and z2 near -1.7959.
    Distributions::GaussianPair(state, z1, z2);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(z1), 0x3ff0512a14b91937ull);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(z2), 0xbffcbbcc2969ac98ull);
    std::uint32_t after = 1;
    for (int i = 0; i < 8; ++i)
        NextRandomOf(after);
    // Two tries of four draws make eight. The rejected try must have consumed its draws too.
    EXPECT_EQ(state, after);
}

// Seed 7, three points on a 100 by 80 area: each kind's points and how many draws they took.
TEST(Distributions, EachKindWrittenOut) {
    struct Row {
        const char* pszRecipe;
        float xy[6];
        // Draws differ by kind: uniform spends one per coordinate, six for three points, where
        // e-shape takes twelve. The first uniform x is 100 * 61 / 32767, 61 being the first draw
        // of seed 7.
        int nDraws;
    };
    const Row rows[] = {
        {"uniform", {0.186162904f, 42.5354767f, 46.4339104f, 17.1880245f, 47.3677788f, 15.9086885f}, 6},
        {"gaussians", {66.4526443f, 19.0981579f, 75.3796921f, 19.8663445f, 46.3793564f, 56.0873032f}, 38},
        {"annulus", {47.8935509f, 73.6141586f, 71.1390228f, 29.3998775f, 22.7790718f, 28.6668816f}, 40},
        {"e-shape", {10.1502237f, 37.1465225f, 47.8935509f, 73.6141586f, 77.6943893f, 11.7648115f}, 12},
        {"ar1", {49.4458923f, 39.484005f, 49.3547211f, 42.3057709f, 52.5946274f, 41.8055878f}, 12},
        {"laplacian", {14.2591476f, 39.5263405f, 49.6537704f, 51.7426987f, 57.5444717f, 32.1678963f}, 12},
    };
    for (const Row& r : rows) {
        std::string error;
        const auto recipe = Distributions::Parse(r.pszRecipe, error);
        ASSERT_TRUE(recipe) << error;
        // The state starts again at 7 for every recipe, so a row does not depend on those before
        // it.
        std::uint32_t state = 7;
        const std::vector<FPoint> points = Distributions::Generate(*recipe, 3, 100, 80, state);
        ASSERT_EQ(points.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            // Float equality is intended: one changed rounding in the arithmetic is enough to
            // fail.
            EXPECT_EQ(points[i].x, r.xy[2 * i]) << r.pszRecipe << " point " << i;
            EXPECT_EQ(points[i].y, r.xy[2 * i + 1]) << r.pszRecipe << " point " << i;
            EXPECT_EQ(points[i].nCentroid, 0);
        }
        std::uint32_t after = 7;
        for (int i = 0; i < r.nDraws; ++i)
            NextRandomOf(after);
        EXPECT_EQ(state, after) << r.pszRecipe;
    }
}

// The shapes hold: every point where its kind puts it, and the pairs of ar1 correlated by rho.
TEST(Distributions, ShapesOverManyPoints) {
    constexpr std::size_t n = 20000;
    // One state runs on through all the kinds, so a new or reordered kind changes the samples of
    // those after it.
    std::uint32_t state = 2027;
    for (const Kind kind : Distributions::Kinds()) {
        const Recipe recipe = Distributions::Defaults(kind);
        // A wide area: the unit square stands on its middle, the smaller side.
        const std::vector<FPoint> points = Distributions::Generate(recipe, n, 300, 200, state);
        ASSERT_EQ(points.size(), n);
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (const FPoint& p : points) {
            // Undoes the placement to get back to unit coordinates. Uniform fills the whole 300 by
            // 200 area, while the other kinds use a square of side 200 that starts at x = (300 -
            // 200) / 2 = 50.
            const double a = kind == Kind::Uniform ? p.x / 300.0 : (p.x - 50.0) / 200.0;
            const double b = p.y / 200.0;
            ASSERT_TRUE(a >= 0 && a <= 1 && b >= 0 && b <= 1) << Distributions::NameOf(kind);
            if (kind == Kind::Annulus) {
                const double d = std::hypot(a - 0.5, b - 0.5);
                // The default radii are 0.25 and 0.45. The slack of 1e-6 absorbs the rounding of
                // the points to float.
                ASSERT_GE(d, 0.25 - 1e-6);
                ASSERT_LE(d, 0.45 + 1e-6);
            }
            if (kind == Kind::EShape) {
                // The gaps of the E, right of its spine, hold nothing.
                const bool bGap = a > 0.2 + 1e-6 &&
                                  ((b > 0.2 + 1e-6 && b < 0.4 - 1e-6) || (b > 0.6 + 1e-6 && b < 0.8 - 1e-6));
                ASSERT_FALSE(bGap) << a << ' ' << b;
            }
            // Running sums are enough for the means, variances and covariance below, so the points
            // need no second pass.
            sx += a;
            sy += b;
            sxx += a * a;
            syy += b * b;
            sxy += a * b;
        }
        const double mx = sx / n, my = sy / n;
        const double cov = sxy / n - mx * my;
        // Covariance over the product of the two deviations. The count n cancels out, so dividing
        // by n or by n - 1 makes no difference to it.
        const double corr = cov / std::sqrt((sxx / n - mx * mx) * (syy / n - my * my));
        if (kind == Kind::Ar1) {
            EXPECT_NEAR(corr, 0.9, 0.01);
        }
        if (kind == Kind::Laplacian) {
            // With 20000 points the sampling error of a zero correlation is about 1 / sqrt(20000)
            // = 0.007, so 0.03 leaves ample room.
            EXPECT_NEAR(corr, 0.0, 0.03);
            // A Laplacian of scale b has the deviation b sqrt 2 (its rare far points redrawn).
            EXPECT_NEAR(std::sqrt(sxx / n - mx * mx), 0.08 * std::sqrt(2.0), 0.005);
        }
    }
}

TEST(Distributions, ParseDescribeAndRefusals) {
    struct Row {
        const char* pszText;
        const char* pszDescribed; // null: refused
    };
    // Omitted parameters are filled with defaults and written out by Describe, so "gaussians:5"
    // becomes "gaussians:5:0.06". The refused rows cover too many parameters, a fractional or
    // out-of-range count, values beyond their limits, and empty or non-numeric fields.
    const Row rows[] = {
        {"uniform", "uniform"},
        {"gaussians", "gaussians:3:0.06"},
        {"gaussians:5", "gaussians:5:0.06"},
        {"gaussians:2:0.1", "gaussians:2:0.1"},
        {"annulus:0.1:0.3", "annulus:0.1:0.3"},
        {"e-shape:0.25", "e-shape:0.25"},
        {"ar1:-0.5", "ar1:-0.5"},
        {"laplacian", "laplacian:0.08"},
        {"uniform:1", nullptr},
        {"gaussians:2.5", nullptr},
        {"gaussians:17", nullptr},
        {"gaussians:0", nullptr},
        {"annulus:0.3:0.31", nullptr},
        {"annulus:0.2:0.6", nullptr},
        {"ar1:1", nullptr},
        {"ar1:0.9:1", nullptr},
        {"ar1:", nullptr},
        {"ar1:x", nullptr},
        {"ar1:nan", nullptr},
        {"laplacian:0.3", nullptr},
        {"normal", nullptr},
        {"", nullptr},
    };
    for (const Row& r : rows) {
        std::string error;
        const auto recipe = Distributions::Parse(r.pszText, error);
        if (!r.pszDescribed) {
            EXPECT_FALSE(recipe) << r.pszText;
            // A refusal must also leave a message in error for the caller to show.
            EXPECT_FALSE(error.empty()) << r.pszText;
            continue;
        }
        ASSERT_TRUE(recipe) << r.pszText << ": " << error;
        EXPECT_EQ(Distributions::Describe(*recipe), r.pszDescribed);
        const auto again = Distributions::Parse(Distributions::Describe(*recipe), error);
        ASSERT_TRUE(again);
        // The description has to parse back to an equal recipe, so no parameter may be lost or
        // rounded in the text.
        EXPECT_EQ(*again, *recipe);
    }
}
