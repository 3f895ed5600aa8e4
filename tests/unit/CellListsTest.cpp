// The cell lists give what the searches as written give, bit for bit: the entry
// of the assignment (ties to the lowest index, nothing at the sentinel) and the
// distance of the error and its square, on sets made to catch them out.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

#include "experiment/search/CellLists.h"
#include "experiment/search/NearestIndex.h"
#include "experiment/search/StepThreads.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Case {
    const char* name;
    std::vector<FPoint> entries;
    std::vector<FPoint> queries; // the points: the box is theirs
    std::int32_t nCells;
    // Cells left to the index: 0 none, 1 some (the set is made for it), -1 either.
    int nUnlisted = 0;
};

// What the searches as written answer at a case's points, and at points outside
// their box, which the index answers: computed once for every way the lists are made.
struct Expected {
    CCellLists::CBox box{};
    std::vector<FPoint> queries;
    std::vector<std::int32_t> k;
    std::vector<double> d, sq;
    double dTotal = 0.0, dSquares = 0.0;
};

Expected ExpectedOf(const Case& c) {
    Expected e;
    const auto nEntries = static_cast<std::int32_t>(c.entries.size());
    EXPECT_TRUE(CCellLists::BoxOf(c.queries.data(), c.queries.size(), 1, e.box));
    e.queries = c.queries;
    const CCellLists::CBox& b = e.box;
    for (const FPoint& q : std::vector<FPoint>{{b.minX - 1, b.minY, 0},
                                               {b.maxX, b.maxY + 1, 0},
                                               {kNaN, b.minY, 0},
                                               {b.minX, kInf, 0},
                                               {-3e38f, 3e38f, 0}})
        e.queries.push_back(q);
    for (const FPoint& q : e.queries) {
        e.k.push_back(ExhaustiveNearest(c.entries.data(), nEntries, q.x, q.y));
        e.d.push_back(ExhaustiveNearestDistance(c.entries.data(), nEntries, q.x, q.y));
        e.dTotal += e.d.back();
        e.sq.push_back(ExhaustiveNearestSquare(c.entries.data(), nEntries, q.x, q.y));
        e.dSquares += e.sq.back();
    }
    return e;
}

// Lists over the points' box, both rules, against the searches as written.
void ExpectExact(const Case& c, const Expected& e, bool bWide, int nThreads) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << nThreads << " threads");
    const auto nEntries = static_cast<std::int32_t>(c.entries.size());
    CNearestIndex index;
    index.Build(c.entries.data(), nEntries);
    CCellLists::CBox box{};
    ASSERT_TRUE(CCellLists::BoxOf(c.queries.data(), c.queries.size(), nThreads, box));
    ASSERT_TRUE(box.minX == e.box.minX && box.maxX == e.box.maxX && box.minY == e.box.minY &&
                box.maxY == e.box.maxY);
    CCellLists single, dbl;
    single.Build(index, c.entries.data(), CCellLists::Rule::Single, box, c.nCells, nThreads);
    dbl.Build(index, c.entries.data(), CCellLists::Rule::Double, box, c.nCells, nThreads);
    // The lanes asked for are the lanes measured with.
    ASSERT_EQ(single.IsWide(), bWide);
    ASSERT_EQ(dbl.IsWide(), bWide);
    if (c.nUnlisted == 1) {
        EXPECT_GT(single.GetUnlistedCount() + dbl.GetUnlistedCount(), 0);
    } else if (c.nUnlisted == 0) {
        EXPECT_EQ(single.GetUnlistedCount() + dbl.GetUnlistedCount(), 0);
    }
    const std::vector<FPoint>& queries = e.queries;
    // Whole ranges, as a step asks: a point that no entry comes near keeps its own.
    std::vector<FPoint> assigned = queries;
    for (std::size_t i = 0; i < assigned.size(); ++i)
        assigned[i].nCentroid = static_cast<std::int32_t>(i % 7);
    single.Assign(assigned.data(), assigned.size(), nEntries / 2);
    std::vector<double> distances(queries.size());
    dbl.Distances(queries.data(), queries.size(), distances.data());
    ASSERT_EQ(std::bit_cast<std::uint64_t>(dbl.AddDistances(queries.data(), queries.size(), 0.0)),
              std::bit_cast<std::uint64_t>(e.dTotal));
    // The squares of the error from the same lists, hinted by each point's entry.
    std::vector<double> pairs(2 * queries.size());
    dbl.DistancesAndSquares(assigned.data(), assigned.size(), pairs.data());
    double dTotal = 0.0, dSquares = 0.0;
    dbl.AddDistancesAndSquares(assigned.data(), assigned.size(), dTotal, dSquares);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(dTotal), std::bit_cast<std::uint64_t>(e.dTotal));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(dSquares), std::bit_cast<std::uint64_t>(e.dSquares));
    for (std::size_t i = 0; i < queries.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(pairs[2 * i]), std::bit_cast<std::uint64_t>(e.d[i]))
            << "point " << i;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(pairs[2 * i + 1]), std::bit_cast<std::uint64_t>(e.sq[i]))
            << "point " << i << " (" << queries[i].x << ", " << queries[i].y << "): " << pairs[2 * i + 1]
            << " vs " << e.sq[i];
    }
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const float x = queries[i].x, y = queries[i].y;
        ASSERT_EQ(assigned[i].nCentroid, e.k[i] >= 0 ? e.k[i] : static_cast<std::int32_t>(i % 7))
            << "point " << i;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(distances[i]), std::bit_cast<std::uint64_t>(e.d[i]))
            << "point " << i;
        ASSERT_EQ(single.FindNearest(x, y), e.k[i]) << "query " << i << " (" << x << ", " << y << ")";
        // A hint, right or wrong, changes nothing.
        ASSERT_EQ(single.FindNearest(x, y, static_cast<std::int32_t>(i) % (nEntries + 2) - 1, nEntries),
                  e.k[i]);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(dbl.NearestDistance(x, y)),
                  std::bit_cast<std::uint64_t>(e.d[i]))
            << "query " << i << " (" << x << ", " << y << "): " << dbl.NearestDistance(x, y) << " vs "
            << e.d[i];
    }
}

TEST(CellListsTest, AnswerAsTheSearchesAsWritten) {
    const std::uint32_t nSeed = 20261216;
    std::cout << "seed " << nSeed << "\n";
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto uniform = [&](int n, float x0, float y0, float w, float h) {
        std::vector<FPoint> v;
        for (int i = 0; i < n; ++i)
            v.push_back({x0 + unit(rng) * w, y0 + unit(rng) * h, 0});
        return v;
    };
    auto lattice = [&](int n, int side, float step) {
        std::vector<FPoint> v;
        for (int i = 0; i < n; ++i)
            v.push_back(
                {static_cast<float>(rng() % side) * step, static_cast<float>(rng() % side) * step, 0});
        return v;
    };
    // Ties of the rounded single distance between different sums: (d, tiny) and
    // (d, 0) from the query round alike, and the lower index, the farther in the
    // sum, wins. Queries at the origin of each pair.
    // rise(d): how far the lower index lies off the line. 0.001 puts the sums some
    // 2^-26.6 apart, d 2^-12 puts them 2^-24 apart: nearer than 2^-20, as the quick
    // answer's margin must see, and still half a float apart in the root.
    auto nearTies = [&](const char* name, int n, float (*rise)(float)) {
        Case c{name, {}, {}, 4 * n};
        for (int i = 0; i < n; ++i) {
            const float qx = static_cast<float>(i % 10) * 50.0f, qy = static_cast<float>(i / 10) * 50.0f;
            const float d = 10.0f + unit(rng);
            c.entries.push_back({qx + d, qy + rise(d), 0});
            c.entries.push_back({qx + d, qy, 0});
            c.queries.push_back({qx, qy, 0});
        }
        return c;
    };
    auto withNonFinite = [&](std::vector<FPoint> v) {
        const float odd[][2] = {{kNaN, 1}, {1, kInf}, {-kInf, -kInf}, {3e38f, 3e38f}, {-3e38f, 5}};
        for (std::size_t i = 0; i < std::size(odd); ++i)
            v[(i * 131) % v.size()] = {odd[i][0], odd[i][1], 0};
        return v;
    };
    std::vector<Case> cases;
    cases.push_back({"uniform", uniform(2000, 0, 0, 1000, 700), uniform(60000, 0, 0, 1000, 700), 8000});
    cases.push_back(
        {"few entries, many cells", uniform(5, 0, 0, 1000, 700), uniform(20000, 0, 0, 1000, 700), 400});
    cases.push_back({"one entry", {{3.5f, 4.25f, 0}}, uniform(5000, 0, 0, 100, 100), 50});
    {
        // Exact ties among lattice entries, duplicates at one position, queries on
        // the lattice and halfway between.
        Case c{"lattice ties and duplicates", lattice(1500, 30, 1.0f), lattice(30000, 59, 0.5f), 2000};
        cases.push_back(c);
    }
    cases.push_back(nearTies("ties of the rounded distance", 300, [](float) { return 0.001f; }));
    {
        // Entries outside the points' box; a few far and not finite.
        Case c{"entries around and beyond the box", withNonFinite(uniform(800, -200, -200, 1400, 1100)),
               uniform(30000, 0, 0, 1000, 700), 3000};
        cases.push_back(c);
    }
    {
        // Most entries in one spot, a few far: the far cells' lists would be long.
        std::vector<FPoint> entries = uniform(700, 500, 500, 0.01f, 0.01f);
        for (const FPoint& f : uniform(10, 0, 0, 1000, 1000))
            entries.push_back(f);
        Case c{"a crowd and a few", entries, uniform(30000, 0, 0, 1000, 1000), 3000, 1};
        cases.push_back(c);
    }
    cases.push_back({"points on a row", uniform(300, 0, 0, 1000, 50), uniform(20000, 0, 25, 1000, 0), 1200});
    cases.push_back(
        {"points on a column", uniform(300, 0, 0, 50, 1000), uniform(20000, 25, 0, 0, 1000), 1200});
    cases.push_back(
        {"points on one spot", uniform(300, 0, 0, 50, 50), std::vector<FPoint>(100, {20, 20, 0}), 16});
    {
        // Gaps that overflow single precision, and coordinates near the smallest.
        Case c{"huge coordinates", uniform(200, -3e38f, -3e38f, 3e38f, 3e38f),
               uniform(20000, -3e38f, -3e38f, 3e38f, 3e38f), 800, -1};
        c.entries.push_back({3e38f, 3e38f, 0});
        cases.push_back(c);
        cases.push_back({"tiny coordinates", uniform(200, 0, 0, 1e-36f, 1e-36f),
                         uniform(20000, 0, 0, 1e-36f, 1e-36f), 800});
    }
    {
        // A box a few subnormal steps wide: the grid's scale is beyond single
        // precision. Points on its lattice and entries among them.
        const float d = std::numeric_limits<float>::denorm_min();
        Case c{"a box a few subnormal steps wide", {}, {}, 1250, -1};
        for (int i = 0; i < 200; ++i)
            for (int j = 0; j < 200; ++j)
                c.queries.push_back({static_cast<float>(i) * d, static_cast<float>(j) * d, 0});
        for (int k = 0; k < 1024; ++k)
            c.entries.push_back(
                {static_cast<float>(rng() % 200) * d, static_cast<float>(rng() % 200) * d, 0});
        cases.push_back(c);
        Case row{"a row a few subnormal steps long", {}, {}, 300, -1};
        for (int i = 0; i < 20000; ++i)
            row.queries.push_back({static_cast<float>(i % 7) * d, 5, 0});
        for (int k = 0; k < 100; ++k)
            row.entries.push_back({static_cast<float>(rng() % 7) * d, 5, 0});
        cases.push_back(row);
    }
    {
        // Below the least normal single, distances round in whole steps of the least
        // float: sqrt(10) and 3 of them both round to 3, and the lower index, the
        // farther in the sum, wins.
        const float d = std::numeric_limits<float>::denorm_min();
        Case c{"distances in the least steps", {{3 * d, d, 0}, {3 * d, 0, 0}}, {{0, 0, 0}}, 1};
        cases.push_back(c);
    }
    {
        // Squares that differ in the last bit and share a root: from (0, 0), 65535
        // along x and either y below. The error keeps the lower index's square, the
        // greater one too, though its entry is farther than the other everywhere.
        const float near = 0x1.d7dbf4p-11f, nearer = 0x1.0624dep-11f;
        cases.push_back({"one root, the first square the greater",
                         {{65535, near, 0}, {65535, nearer, 0}},
                         {{0, 0, 0}},
                         1});
        cases.push_back(
            {"one root, the first square the less", {{65535, nearer, 0}, {65535, near, 0}}, {{0, 0, 0}}, 1});
        // The same at random: far along one axis and pairs a hair apart along the
        // other, in either order, many squares sharing their roots, in thin cells
        // (in single precision all of them round alike: the index answers there).
        Case c{"far along one axis, a hair apart along the other", {}, {}, 800, 1};
        for (int k = 0; k < 30; ++k) {
            const float y = static_cast<float>(k) * 0.013f;
            const float hair = y + static_cast<float>(1 + rng() % 3) * 0.0001f;
            const bool bHairFirst = rng() % 2 != 0;
            c.entries.push_back({65535, bHairFirst ? hair : y, 0});
            c.entries.push_back({65535, bHairFirst ? y : hair, 0});
        }
        for (int i = 0; i < 20000; ++i)
            c.queries.push_back({0, static_cast<float>(rng() % 4000) * 0.0001f, 0});
        cases.push_back(c);
    }
    {
        // The sentinel: nothing at 100000 or beyond is picked; just below, it is.
        Case c{"at the sentinel",
               {{100000.0f, 0, 0}, {0, 99999.99f, 0}, {-150000.0f, 0, 0}},
               {{0, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 1, 0}},
               4,
               -1};
        cases.push_back(c);
        // A root below 100000 that rounds to it in single precision, from either end
        // of the box: no entry. The cell's middle lies near the entry, so it is listed.
        cases.push_back(
            {"rounds to the sentinel", {{-99999.9921875f, 30, 0}}, {{0, 0, 0}, {-199999.984375f, 0, 0}}, 1});
    }
    {
        // A box a few subnormal steps long caps the grid's scale: the last columns (or
        // rows) hold no point, and the last one that does must still reach the box's
        // far edge. An entry at the middle, and one beyond the edge as far from it as
        // the middle is from the edge's neighbour: the outer one is nearest at the
        // edge alone. Points in one column, and in three of eight.
        const float d = std::numeric_limits<float>::denorm_min();
        const char* const names[][2] = {
            {"an entry just past the far edge, one column", "an entry just past the far edge, one row"},
            {"an entry just past the far edge, three columns",
             "an entry just past the far edge, three rows"}};
        const std::int32_t sides[] = {7, 5 * (1 << 20) + 1};
        for (std::size_t s = 0; s < std::size(sides); ++s) {
            const std::int32_t n = sides[s], f = (n - 1) / 2;
            auto at = [d](std::int32_t i) { return static_cast<float>(i) * d; };
            Case cols{names[s][0], {{at(f), 5, 0}, {at(n + f), 5, 0}}, {}, 8, -1};
            Case rows{names[s][1], {{5, at(f), 0}, {5, at(n + f), 0}}, {}, 8, -1};
            for (const std::int32_t i : {0, 1, f, n - 2, n - 1, n}) {
                cols.queries.push_back({at(i), 5, 0});
                rows.queries.push_back({5, at(i), 0});
            }
            cases.push_back(cols);
            cases.push_back(rows);
        }
    }
    // Drawn last, so the cases above keep their points.
    cases.push_back(nearTies("ties 2^-24 apart in the sum", 300, [](float d) { return d * 0x1p-12f; }));
    // Both ways of measuring a list: two lanes at a time, and four where the
    // processor has AVX2.
    struct LanesGuard {
        ~LanesGuard() { CCellLists::SetWideLanes(true); }
    } guard;
    for (const Case& c : cases) {
        const Expected e = ExpectedOf(c);
        for (const bool bWide : {false, true}) {
            if (bWide && !CCellLists::HasWideLanes())
                continue;
            CCellLists::SetWideLanes(bWide);
            SCOPED_TRACE(bWide ? "four lanes" : "two lanes");
            for (const int nThreads : {1, 3}) {
                ExpectExact(c, e, bWide, nThreads);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(CellListsTest, PayOnlyForManyPointsOverFewEntries) {
    EXPECT_EQ(CCellLists::CellsFor(CStepThreads::kMinPoints - 1, 8), 0);
    EXPECT_EQ(CCellLists::CellsFor(1000000, 0), 0);
    EXPECT_EQ(CCellLists::CellsFor(1000000, 1000000 / 16 + 1), 0);
    EXPECT_GT(CCellLists::CellsFor(1000000, 2048), 2048);
    // Never more cells than a thirty-second of the points: each must serve many.
    EXPECT_LE(CCellLists::CellsFor(1000000, 30000), 1000000 / 32);
}

} // namespace
