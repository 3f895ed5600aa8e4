#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "experiment/Random.h"
#include "experiment/starts/CodebookStart.h"

namespace {

std::vector<FPoint> Points(std::initializer_list<std::pair<float, float>> xy) {
    std::vector<FPoint> points;
    for (const auto& [x, y] : xy) {
        FPoint p;
        p.x = x;
        p.y = y;
        p.nCentroid = 7; // the points' assignments are not the entries'
        points.push_back(p);
    }
    return points;
}

// The index of the point each entry stands on.
std::vector<std::size_t> Chosen(const std::vector<FPoint>& points, const std::vector<FPoint>& entries) {
    std::vector<std::size_t> chosen;
    for (const FPoint& e : entries) {
        EXPECT_EQ(e.nCentroid, 0);
        const auto it = std::find_if(points.begin(), points.end(),
                                     [&](const FPoint& p) { return p.x == e.x && p.y == e.y; });
        EXPECT_NE(it, points.end());
        chosen.push_back(static_cast<std::size_t>(it - points.begin()));
    }
    return chosen;
}

std::uint32_t After(std::uint32_t seed, int nDraws) {
    for (int i = 0; i < nDraws; ++i)
        NextRandomOf(seed);
    return seed;
}

const std::vector<FPoint> kFive = Points({{1, 1}, {2, 1}, {10, 10}, {10, 11}, {50, 0}});

} // namespace

TEST(CodebookStart, IndexAndFractionFromFourDraws) {
    // Seed 1 draws 41, 18467, 6334, 26500.
    const std::uint64_t r = (41ull << 45) | (18467ull << 30) | (6334ull << 15) | 26500ull;
    for (const std::uint64_t n : {1ull, 10ull, 64ull, 1000003ull, 4294967295ull}) {
        std::uint32_t state = 1;
        EXPECT_EQ(CodebookStart::DrawIndex(n, state),
                  static_cast<std::uint64_t>((static_cast<unsigned __int128>(r) * n) >> 60))
            << n;
        EXPECT_EQ(state, After(1, 4));
    }
    std::uint32_t state = 1;
    EXPECT_EQ(CodebookStart::DrawFraction(state), static_cast<double>(r >> 7) / 9007199254740992.0);
}

TEST(CodebookStart, RandomPointsWrittenOut) {
    // Seed 3: the shuffle draws indices 0 of 5, 0 of 4 and 2 of 3, so the points
    // 0, 1 and 4 in that order, four draws each.
    std::uint32_t state = 3;
    const std::vector<FPoint> entries = CodebookStart::RandomPoints(kFive, 3, state);
    EXPECT_EQ(Chosen(kFive, entries), (std::vector<std::size_t>{0, 1, 4}));
    EXPECT_EQ(state, After(3, 12));
    // K = 1 to every point: different points each time, the first K of the same shuffle.
    for (std::size_t k = 1; k <= kFive.size(); ++k) {
        std::uint32_t st = 11;
        const std::vector<std::size_t> chosen = Chosen(kFive, CodebookStart::RandomPoints(kFive, k, st));
        EXPECT_EQ(std::set<std::size_t>(chosen.begin(), chosen.end()).size(), k);
        std::uint32_t all = 11;
        const std::vector<std::size_t> every =
            Chosen(kFive, CodebookStart::RandomPoints(kFive, kFive.size(), all));
        EXPECT_TRUE(std::equal(chosen.begin(), chosen.end(), every.begin()));
        EXPECT_EQ(st, After(11, 4 * static_cast<int>(k)));
    }
}

TEST(CodebookStart, KMeansPlusPlusWrittenOut) {
    // Seed 3: the first entry at point 0 (index 0 of 5); then the squared distances
    // 0, 1, 162, 181, 2402 (total 2746) and the target 0.2146 of it, 589.3, past
    // the running sum 344 of points 0-3: point 4; then 0, 1, 162, 181, 0 (total
    // 344) and the target 0.8306 of it, 285.7, past 163: point 3.
    std::uint32_t state = 3;
    const std::vector<FPoint> entries = CodebookStart::KMeansPlusPlus(kFive, 3, state);
    EXPECT_EQ(Chosen(kFive, entries), (std::vector<std::size_t>{0, 4, 3}));
    EXPECT_EQ(state, After(3, 12));
    // Every point: every point once, whatever the seed.
    for (const std::uint32_t seed : {1u, 2u, 3u, 77u}) {
        std::uint32_t st = seed;
        const std::vector<std::size_t> chosen = Chosen(kFive, CodebookStart::KMeansPlusPlus(kFive, 5, st));
        EXPECT_EQ(std::set<std::size_t>(chosen.begin(), chosen.end()).size(), 5u) << seed;
    }
}

TEST(CodebookStart, KMeansPlusPlusWhereEveryPointLiesOnAnEntry) {
    // Three equal points and one apart: after it no point has a distance left, and
    // the next entry is drawn as the first was, any point (here point 3 again).
    const std::vector<FPoint> points = Points({{4, 4}, {4, 4}, {4, 4}, {9, 9}});
    std::uint32_t state = 3;
    const std::vector<FPoint> entries = CodebookStart::KMeansPlusPlus(points, 3, state);
    EXPECT_EQ(Chosen(points, entries), (std::vector<std::size_t>{0, 3, 3}));
    EXPECT_EQ(state, After(3, 12));
    // A point on an entry is never drawn while others have a distance.
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        std::uint32_t st = seed;
        const std::vector<std::size_t> chosen = Chosen(points, CodebookStart::KMeansPlusPlus(points, 2, st));
        EXPECT_EQ(chosen[1] == 3, chosen[0] != 3) << seed;
    }
}

TEST(CodebookStart, Names) {
    for (const auto kind : {CodebookStart::Kind::Split, CodebookStart::Kind::Random,
                            CodebookStart::Kind::KMeansPlusPlus, CodebookStart::Kind::Hand})
        EXPECT_EQ(CodebookStart::KindNamed(CodebookStart::NameOf(kind)), kind);
    EXPECT_FALSE(CodebookStart::KindNamed("kmeans"));
    EXPECT_FALSE(CodebookStart::KindNamed(""));
}
