// The nearest-entry index against the searches as written: same entry, same
// distance, bit for bit, on fixtures that show each rounding hazard and on random
// and adversarial codebooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "experiment/search/NearestIndex.h"

namespace {

// Asserts the index answers every query exactly as the exhaustive searches do.
void ExpectSameAnswers(const std::vector<FPoint>& entries, const std::vector<FPoint>& queries) {
    CNearestIndex index;
    index.Build(entries.data(), static_cast<std::int32_t>(entries.size()));
    const auto n = static_cast<std::int32_t>(entries.size());
    for (const FPoint& q : queries) {
        ASSERT_EQ(index.FindNearest(q.x, q.y), ExhaustiveNearest(entries.data(), n, q.x, q.y))
            << "query " << q.x << ',' << q.y << " among " << n;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(index.NearestDistance(q.x, q.y)),
                  std::bit_cast<std::uint64_t>(ExhaustiveNearestDistance(entries.data(), n, q.x, q.y)))
            << "query " << q.x << ',' << q.y << " among " << n;
    }
}

TEST(NearestIndexTest, DistancesThatRoundAlikeGoToTheLowerIndex) {
    // (5, 1e-4) is truly farther from the origin than (3, 4), but both round to 5.0f.
    const FPoint farther{5.0f, 1e-4f}, nearer{3.0f, 4.0f};
    ASSERT_EQ(SingleDistance(0, 0, farther.x, farther.y), SingleDistance(0, 0, nearer.x, nearer.y));
    ASSERT_GT(DoubleDistance(0, 0, farther.x, farther.y), DoubleDistance(0, 0, nearer.x, nearer.y));
    for (const bool bFartherFirst : {true, false}) {
        std::vector<FPoint> entries;
        // Filler far away spreads the grid, so the two may land in different cells.
        for (int i = 0; i < 200; ++i)
            entries.push_back(
                {1000.0f + static_cast<float>(i) * 7.0f, -500.0f + static_cast<float>(i) * 3.0f});
        entries.insert(entries.begin() + 50, bFartherFirst ? farther : nearer);
        entries.insert(entries.begin() + 150, bFartherFirst ? nearer : farther);
        CNearestIndex index;
        index.Build(entries.data(), static_cast<std::int32_t>(entries.size()));
        EXPECT_EQ(index.FindNearest(0, 0), 50);
        EXPECT_EQ(index.NearestDistance(0, 0), 5.0);
        ExpectSameAnswers(entries, {{0, 0}, {0.5f, 0.5f}, {5, 0}, {3, 4}});
    }
}

TEST(NearestIndexTest, SentinelIsNeverReached) {
    // At the origin: exactly 100000 away is too far; just inside counts. The third
    // is below 100000 in double but rounds to 100000 in single.
    const float justInside = std::nextafter(100000.0f, 0.0f);
    struct Case {
        FPoint entry;
        std::int32_t nPicked;
        bool bCountsInError;
    } cases[] = {
        {{100000.0f, 0.0f}, -1, false},
        {{justInside, 0.0f}, 0, true},
        {{justInside, 31.62f}, -1, true},
        {{-100000.0f, -100000.0f}, -1, false},
    };
    for (const Case& c : cases) {
        const std::vector<FPoint> entries{c.entry};
        CNearestIndex index;
        index.Build(entries.data(), 1);
        EXPECT_EQ(index.FindNearest(0, 0), c.nPicked) << c.entry.x << ',' << c.entry.y;
        EXPECT_EQ(index.NearestDistance(0, 0) < 100000.0, c.bCountsInError) << c.entry.x << ',' << c.entry.y;
        ExpectSameAnswers(entries, {{0, 0}, {1, 1}, {-1, 0}});
    }
    CNearestIndex empty;
    empty.Build(nullptr, 0);
    EXPECT_EQ(empty.FindNearest(1, 2), -1);
    EXPECT_EQ(empty.NearestDistance(1, 2), 100000.0);
}

TEST(NearestIndexTest, CoincidentEntriesAnswerWithTheLowestIndex) {
    // Thousands of entries on a few positions, as an empty codebook's splits leave them.
    std::vector<FPoint> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back({i % 3 == 0 ? 10.0f : 11.0f, i % 3 == 0 ? 10.0f : 11.0f});
    for (int i = 4000; i < 4010; ++i)
        entries[i] = i % 2 ? FPoint{0.0f, -0.0f} : FPoint{-0.0f, 0.0f};
    CNearestIndex index;
    index.Build(entries.data(), static_cast<std::int32_t>(entries.size()));
    EXPECT_EQ(index.GetKeptCount(), 3); // +0 and -0 measure alike
    EXPECT_EQ(index.FindNearest(10, 10), 0);
    EXPECT_EQ(index.FindNearest(12, 12), 1);
    EXPECT_EQ(index.FindNearest(0, 0), 4000);
    // Equidistant from the two positions: the lower index of both.
    EXPECT_EQ(index.FindNearest(10.5f, 10.5f), 0);
    ExpectSameAnswers(entries, {{10, 10}, {10.5f, 10.5f}, {11, 11}, {0, 0}, {-3, 5}, {1e6f, -1e6f}});
}

TEST(NearestIndexTest, EqualDistancesAcrossCellsGoToTheLowerIndex) {
    // Four entries one unit from (50, 50) on the axes, each index order, amid a lattice.
    const FPoint ring[] = {{51, 50}, {49, 50}, {50, 51}, {50, 49}};
    std::vector<int> order{0, 1, 2, 3};
    do {
        std::vector<FPoint> entries;
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 100; x += 7)
                entries.push_back({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.25f});
        for (int i = 0; i < 4; ++i)
            entries.insert(entries.begin() + 10 * (order[i] + 1), ring[i]);
        ExpectSameAnswers(entries, {{50, 50}, {50.5f, 50.5f}, {49.5f, 50}, {0, 0}});
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(NearestIndexTest, EntriesThatCannotBeMeasuredAreNeverPicked) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<FPoint> entries{{inf, 0}, {nan, 1}, {3, 3}, {-inf, -inf}, {1, nan}, {2, 2}};
    ExpectSameAnswers(entries, {{0, 0}, {2.5f, 2.5f}, {inf, 0}, {nan, nan}, {-inf, 5}});
    CNearestIndex index;
    index.Build(entries.data(), static_cast<std::int32_t>(entries.size()));
    EXPECT_EQ(index.FindNearest(0, 0), 5);
    EXPECT_EQ(index.FindNearest(inf, 0), -1);
}

// The step asks with hints, the entries it expects near: a hint measured first must
// not keep an entry of a higher index that only rounds to the same distance.
TEST(NearestIndexTest, HintedAndCrossCellTiesMatchTheExhaustiveSearch) {
    // Both one unit off 5 in the sum, both 5.0f away from the origin once rounded.
    enum class Cells { Same, AcrossColumns, AcrossRows };
    const struct Placement {
        const char* pszName;
        Cells cells;
        FPoint nearer, farther;
    } placements[] = {
        {"one cell", Cells::Same, {3.0f, 4.0f}, {5.0f, 1e-4f}},
        {"across columns", Cells::AcrossColumns, {-3.0f, 4.0f}, {5.0f, 1e-4f}},
        {"across rows", Cells::AcrossRows, {4.0f, -3.0f}, {5.0f, 1e-4f}},
    };
    const struct Hints {
        const char* pszName;
        int nFirst, nSecond; // 0: the lower index, 1: the higher, -1: none
    } hints[] = {
        {"no hint", -1, -1},           {"hint on the lower", 0, -1},
        {"hint on the higher", 1, -1}, {"second hint on the higher", -1, 1},
        {"both, higher first", 1, 0},  {"both, lower first", 0, 1},
    };
    // 198 entries on the top and bottom edges of [-1000, 1000] and the two make 200:
    // a 10 by 10 grid of 200-unit cells, its bands starting at -1000. The origin is a
    // corner of four cells, so -3 and 3 fall in neighbouring columns and rows.
    std::vector<FPoint> filler;
    for (int k = 0; k < 198; ++k)
        filler.push_back(
            {-1000.0f + 2000.0f * static_cast<float>(k / 2) / 98.0f, k % 2 ? 1000.0f : -1000.0f});
    const std::int32_t nLow = 40, nHigh = 130;
    for (const Placement& placement : placements) {
        const FPoint a = placement.nearer, b = placement.farther;
        ASSERT_EQ(SingleDistance(0, 0, a.x, a.y), SingleDistance(0, 0, b.x, b.y)) << placement.pszName;
        ASSERT_LT(DoubleDistance(0, 0, a.x, a.y), DoubleDistance(0, 0, b.x, b.y)) << placement.pszName;
        const bool bAcross = placement.cells != Cells::Same;
        ASSERT_EQ(bAcross, std::signbit(a.x) != std::signbit(b.x) || std::signbit(a.y) != std::signbit(b.y))
            << placement.pszName;
        for (const bool bNearerLow : {true, false}) {
            std::vector<FPoint> entries = filler;
            entries.insert(entries.begin() + nLow, bNearerLow ? a : b);
            entries.insert(entries.begin() + nHigh, bNearerLow ? b : a);
            ASSERT_EQ(entries.size(), 200u);
            const auto n = static_cast<std::int32_t>(entries.size());
            CNearestIndex index;
            index.Build(entries.data(), n);
            for (const Hints& hint : hints) {
                SCOPED_TRACE(testing::Message()
                             << placement.pszName << ", " << (bNearerLow ? "nearer" : "farther")
                             << " entry lower, " << hint.pszName);
                auto entryOf = [&](int nWhich) { return nWhich < 0 ? -1 : nWhich == 0 ? nLow : nHigh; };
                const std::int32_t nHint1 = entryOf(hint.nFirst), nHint2 = entryOf(hint.nSecond);
                const std::int32_t nWant = ExhaustiveNearest(entries.data(), n, 0.0f, 0.0f);
                ASSERT_EQ(nWant, nLow);
                EXPECT_EQ(index.FindNearest(0.0f, 0.0f, nHint1, nHint2), nWant);
                const double want = ExhaustiveNearestDistance(entries.data(), n, 0.0f, 0.0f);
                ASSERT_EQ(want, 5.0);
                for (const std::int32_t nHint : {nHint1, nHint2})
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(index.NearestDistance(0.0f, 0.0f, nHint)),
                              std::bit_cast<std::uint64_t>(want))
                        << "hint " << nHint;
            }
        }
    }
}

TEST(NearestIndexTest, TieJustOutsideTheScannedSquare) {
    // A hinted search scans the square of its best distance. An entry whose single
    // difference rounds down to exactly that distance ties it, yet lies farther off
    // than the distance, here beyond a column border: the square must reach past it.
    // 126 entries on x = -1024 and x = 3072, y over [-2048, 2048], and the two below
    // make 128: an 8 by 8 grid of 512-unit cells, a column border at x = 1024.
    std::vector<FPoint> entries;
    for (int i = 0; i < 63; ++i) {
        const float y = -2048.0f + 4096.0f * static_cast<float>(i) / 62.0f;
        entries.push_back({-1024.0f, y});
        entries.push_back({3072.0f, y});
    }
    // The query: the first float from 0.3 up whose difference from 1024 rounds down.
    float px = 0.3f;
    while (!(-static_cast<double>(px - 1024.0f) < 1024.0 - static_cast<double>(px)))
        px = std::nextafter(px, 1.0f);
    const float best = -(px - 1024.0f);
    const FPoint beyond{1024.0f, 0.0f}, above{px, best};
    ASSERT_EQ(SingleDistance(px, 0.0f, beyond.x, beyond.y), best);
    ASSERT_EQ(SingleDistance(px, 0.0f, above.x, above.y), best);
    // The premise: the unwidened square ends short of the border.
    ASSERT_LT(static_cast<double>(px) + static_cast<double>(best), 1024.0);
    const std::int32_t nBeyond = 10, nAbove = 100;
    entries.insert(entries.begin() + nBeyond, beyond);
    entries.insert(entries.begin() + nAbove, above);
    const auto n = static_cast<std::int32_t>(entries.size());
    ASSERT_EQ(n, 128);
    ASSERT_EQ(ExhaustiveNearest(entries.data(), n, px, 0.0f), nBeyond);
    CNearestIndex index;
    index.Build(entries.data(), n);
    for (const std::int32_t nHint : {nAbove, nBeyond, -1})
        EXPECT_EQ(index.FindNearest(px, 0.0f, nHint), nBeyond) << "query x " << px << ", hint " << nHint;
    for (const std::int32_t nHint : {nAbove, -1})
        EXPECT_EQ(std::bit_cast<std::uint64_t>(index.NearestDistance(px, 0.0f, nHint)),
                  std::bit_cast<std::uint64_t>(ExhaustiveNearestDistance(entries.data(), n, px, 0.0f)));
}

// Once a mean overflows, no entry can be measured: the index has nothing to hold, yet
// every question, the error's after a move included, has the exhaustive answer.
TEST(NearestIndexTest, CodebookWithoutAMeasurableEntry) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case {
        const char* pszName;
        std::int32_t nEntries;
        FPoint entry;
    } cases[] = {
        {"one infinite, searched whole", 1, {inf, 0}},
        {"many infinite, gridded", 256, {inf, 0}},
        {"many NaN, gridded", 256, {nan, nan}},
        {"many at minus infinity", 100, {-inf, -inf}},
    };
    for (const bool bReused : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.pszName << (bReused ? ", index reused" : ""));
            CNearestIndex index;
            if (bReused) { // a slot table left from a codebook that could be measured
                std::vector<FPoint> before;
                for (int i = 0; i < 300; ++i)
                    before.push_back({static_cast<float>(i % 17), static_cast<float>(i / 17)});
                index.Build(before.data(), static_cast<std::int32_t>(before.size()));
            }
            const std::vector<FPoint> entries(static_cast<std::size_t>(c.nEntries), c.entry);
            index.Build(entries.data(), c.nEntries);
            ExpectSameAnswers(entries, {{0, 0}, {3e38f, 0}, {inf, 0}});
            EXPECT_EQ(index.FindNearest(0, 0, 0, c.nEntries - 1), -1);
            std::vector<std::uint8_t> gone(entries.size());
            for (std::size_t k = 0; k < gone.size(); ++k)
                gone[k] = k % 2;
            index.MarkStayed(gone.data());
            EXPECT_EQ(index.NearestSquareOfStayed(0, 0, 1e10), 1e10);
            EXPECT_EQ(index.NearestSquare(1, 2, 1e10), 1e10);
        }
    }
}

// Codebooks of every shape the experiment makes and some it should never make.
enum class Shape { Uniform, Clustered, Lattice, Tiny, Huge, Extreme, Line };

std::vector<FPoint> MakeCloud(Shape shape, int n, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> small(-3, 3);
    std::vector<FPoint> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        FPoint& p = v[static_cast<std::size_t>(i)];
        switch (shape) {
        case Shape::Uniform:
            p = {unit(rng) * 1000.0f, unit(rng) * -700.0f};
            break;
        case Shape::Clustered: {
            const float cx = static_cast<float>(i % 5) * 300.0f, cy = static_cast<float>(i % 3) * 200.0f;
            p = {cx + unit(rng) * 2.0f, cy + unit(rng) * 2.0f};
            break;
        }
        case Shape::Lattice: // integer positions: exact ties everywhere
            p = {static_cast<float>(small(rng)), static_cast<float>(small(rng))};
            break;
        case Shape::Tiny: // a 3 x 2 area and its one-pixel splits
            p = {unit(rng) * 3.0f + static_cast<float>(small(rng) % 2), unit(rng) * 2.0f};
            break;
        case Shape::Huge: // near 2^31, where a float's step is 128 or 256
            p = {2147483647.0f * unit(rng), 2147483647.0f - 1000.0f * unit(rng)};
            break;
        case Shape::Extreme: // differences overflow single precision
            p = {static_cast<float>((unit(rng) - 0.5f) * 6.6e38),
                 static_cast<float>((unit(rng) - 0.5f) * 6.6e38)};
            break;
        case Shape::Line:
            p = {unit(rng) * 100.0f, 42.0f};
            break;
        }
    }
    return v;
}

TEST(NearestIndexTest, RandomAndAdversarialCodebooksMatchTheExhaustiveSearch) {
    const Shape shapes[] = {Shape::Uniform, Shape::Clustered, Shape::Lattice, Shape::Tiny,
                            Shape::Huge,    Shape::Extreme,   Shape::Line};
    std::mt19937 rng(20261216);
    for (const Shape shape : shapes) {
        for (const int n : {1, 2, 3, 17, 51, 52, 256, 3000}) { // 51 and 52 leave 63 and 65 entries
            std::vector<FPoint> entries = MakeCloud(shape, n, rng);
            // Duplicates, as splits of empty entries leave them.
            for (int i = 0; i < n / 4; ++i)
                entries.push_back(entries[rng() % entries.size()]);
            std::vector<FPoint> queries = MakeCloud(shape, 300, rng);
            for (int i = 0; i < 50; ++i) // on entries, and one pixel off them
                queries.push_back(entries[rng() % entries.size()]);
            for (int i = 0; i < 50; ++i) {
                FPoint q = entries[rng() % entries.size()];
                q.x += 1.0f;
                queries.push_back(q);
            }
            SCOPED_TRACE(testing::Message()
                         << "shape " << static_cast<int>(shape) << ", " << entries.size() << " entries");
            ExpectSameAnswers(entries, queries);
        }
    }
}

// The error's search after an update: the positions that stayed, searched in the
// index built before the move, and the moved entries in an index of their own,
// give the exhaustive search's distance over the codebook as it is now.
TEST(NearestIndexTest, PositionsThatStayedAndEntriesThatMovedGiveTheWholeCodebooksDistance) {
    std::mt19937 rng(7);
    for (const Shape shape : {Shape::Lattice, Shape::Clustered, Shape::Tiny, Shape::Huge}) {
        for (const int n : {10, 60, 3000}) {
            std::vector<FPoint> before = MakeCloud(shape, n, rng);
            // Coincident groups small and large: the lowest of a group may move while
            // another stays, or all of a group may move.
            for (int i = 0; i < n; ++i)
                before.push_back(before[rng() % (before.size() < 8 ? before.size() : 8)]);
            std::vector<std::uint8_t> gone(before.size());
            std::vector<FPoint> after = before, moved;
            for (std::size_t k = 0; k < before.size(); ++k) {
                gone[k] = rng() % 3 == 0 || (k < 8 && k % 2 == 0);
                if (gone[k]) {
                    after[k] = MakeCloud(shape, 1, rng)[0];
                    moved.push_back(after[k]);
                }
            }
            CNearestIndex index, movedIndex;
            index.Build(before.data(), static_cast<std::int32_t>(before.size()));
            index.MarkStayed(gone.data());
            movedIndex.Build(moved.data(), static_cast<std::int32_t>(moved.size()));
            std::vector<FPoint> queries = MakeCloud(shape, 200, rng);
            for (int i = 0; i < 50; ++i)
                queries.push_back(before[rng() % before.size()]);
            SCOPED_TRACE(testing::Message()
                         << "shape " << static_cast<int>(shape) << ", " << before.size() << " entries");
            for (const FPoint& q : queries) {
                const double sq =
                    index.NearestSquareOfStayed(q.x, q.y, movedIndex.NearestSquare(q.x, q.y, 1e10));
                const double got = std::min(std::sqrt(sq), 100000.0);
                const double want = ExhaustiveNearestDistance(
                    after.data(), static_cast<std::int32_t>(after.size()), q.x, q.y);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
                    << "query " << q.x << ',' << q.y;
            }
        }
    }
}

} // namespace
