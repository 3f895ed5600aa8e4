// Whole experiments stepped twice, once with the searches as written and once
// through the index, compared bit for bit after every step: every coordinate,
// every assignment, both errors, the pixels, the links and the random source.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "experiment/files/SignalSource.h"
#include "experiment/search/CellLists.h"
#include "experiment/search/StepThreads.h"

namespace {

// The point sets the tests step, drawn from one seeded generator in the order asked.
class CPointDraws {
public:
    explicit CPointDraws(std::uint32_t nSeed) : m_rng(nSeed) {}

    std::vector<FPoint> Uniform(int n, float w, float h) {
        std::vector<FPoint> v;
        for (int i = 0; i < n; ++i)
            v.push_back({m_unit(m_rng) * w, m_unit(m_rng) * h, 0});
        return v;
    }
    // Whole coordinates below side: every distance ties with many others.
    std::vector<FPoint> Lattice(int n, int side) {
        std::vector<FPoint> v;
        for (int i = 0; i < n; ++i)
            v.push_back({static_cast<float>(m_rng() % side), static_cast<float>(m_rng() % side), 0});
        return v;
    }
    std::vector<FPoint> Clusters(int n) {
        std::vector<FPoint> v;
        for (int i = 0; i < n; ++i)
            v.push_back({static_cast<float>(i % 4) * 500.0f + m_unit(m_rng),
                         static_cast<float>(i % 2) * 300.0f + m_unit(m_rng) * 0.5f, 0});
        return v;
    }
    std::vector<FPoint> NearTwoTo31(int n) {
        std::vector<FPoint> v;
        for (int i = 0; i < n; ++i)
            v.push_back({2147483520.0f - 256.0f * static_cast<float>(m_rng() % 4), m_unit(m_rng) * 3.0f, 0});
        return v;
    }
    // Far along one axis and a hair apart along the other, where squares that differ
    // can share a root.
    std::vector<FPoint> Hairs(int n) {
        std::vector<FPoint> v;
        for (int i = 0; i < n; ++i)
            v.push_back(
                {static_cast<float>(i % 2) * 65535.0f, static_cast<float>(m_rng() % 4000) * 0.0001f, 0});
        return v;
    }
    // v with far and infinite points in place of a few.
    static std::vector<FPoint> WithFar(std::vector<FPoint> v) {
        const float inf = std::numeric_limits<float>::infinity();
        const float far[][2] = {{3e38f, 1}, {-3e38f, -3e38f}, {2147483520.0f, 5}, {inf, 1}, {1, -inf}};
        for (std::size_t i = 0; i < std::size(far); ++i)
            v[(i * 7919) % v.size()] = {far[i][0], far[i][1], 0};
        return v;
    }

private:
    std::mt19937 m_rng;
    std::uniform_real_distribution<float> m_unit{0.0f, 1.0f};
};

std::unique_ptr<CLobuDoc> MakeDoc(const std::vector<FPoint>& points, std::int32_t nWidth,
                                  std::int32_t nHeight) {
    auto doc = std::make_unique<CLobuDoc>();
    doc->m_nWidth = nWidth;
    doc->m_nHeight = nHeight;
    doc->m_nMaxSteps = 1000;
    doc->m_nPoints = static_cast<std::int32_t>(points.size());
    doc->m_pPoints = points;
    doc->m_pPointPix.assign(points.size(), CPoint());
    doc->m_bExperiment = true;
    doc->ComputePixels();
    return doc;
}

// An experiment of nPoints points on an area of its own, generated as a new experiment
// generates them, its steps unlimited.
std::unique_ptr<CLobuDoc> GeneratedDoc(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nPoints) {
    auto doc = std::make_unique<CLobuDoc>();
    doc->m_nWidth = nWidth;
    doc->m_nHeight = nHeight;
    doc->m_nPoints = nPoints;
    doc->GeneratePoints(nPoints);
    doc->ComputePixels();
    doc->m_nMaxSteps = 1000;
    return doc;
}

std::uint32_t Bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

void ExpectSameDocument(const CLobuDoc& a, const CLobuDoc& b) {
    ASSERT_EQ(a.m_nStep, b.m_nStep);
    ASSERT_EQ(a.m_nCentroids, b.m_nCentroids);
    ASSERT_EQ(Bits(a.m_dTotalError), Bits(b.m_dTotalError)) << a.m_dTotalError << " vs " << b.m_dTotalError;
    ASSERT_EQ(Bits(a.m_dMeanError), Bits(b.m_dMeanError));
    ASSERT_EQ(Bits(a.m_dSquaredError), Bits(b.m_dSquaredError))
        << a.m_dSquaredError << " vs " << b.m_dSquaredError;
    ASSERT_EQ(a.m_nIteration, b.m_nIteration);
    ASSERT_EQ(Bits(a.m_dSquaredErrorBefore), Bits(b.m_dSquaredErrorBefore));
    for (std::int32_t k = 0; k < a.m_nCentroids; ++k) {
        ASSERT_EQ(Bits(a.m_pCodebook[k].x), Bits(b.m_pCodebook[k].x)) << "entry " << k;
        ASSERT_EQ(Bits(a.m_pCodebook[k].y), Bits(b.m_pCodebook[k].y)) << "entry " << k;
        ASSERT_EQ(a.m_pCentroidPix[k], b.m_pCentroidPix[k]) << "entry " << k;
    }
    for (std::size_t j = 0; j < a.m_pPoints.size(); ++j)
        ASSERT_EQ(a.m_pPoints[j].nCentroid, b.m_pPoints[j].nCentroid) << "point " << j;
    // The links as each step left them (GetLinkOrder would mend a wrong order).
    ASSERT_EQ(a.m_linkOrder.size(), b.m_linkOrder.size());
    for (std::size_t n = 0; n < a.m_linkOrder.size(); ++n)
        ASSERT_EQ(a.m_linkOrder[n], b.m_linkOrder[n]) << "link " << n;
}

// Steps both documents from the same random state; nSteps steps, each followed by
// nIterations Lloyd iterations, compared after each.
void StepBoth(CLobuDoc& reference, CLobuDoc& indexed, int nSteps, int nIterations = 0) {
    for (int s = 0; s < nSteps; ++s) {
        const std::uint32_t state = GetRandomState();
        reference.SetExhaustiveSearch(true);
        reference.OnNextStep();
        const std::uint32_t after = GetRandomState();
        SeedRandom(state);
        indexed.OnNextStep();
        ASSERT_EQ(GetRandomState(), after);
        SCOPED_TRACE(testing::Message() << "step " << s + 1);
        ExpectSameDocument(reference, indexed);
        if (testing::Test::HasFatalFailure())
            return;
        for (int i = 0; i < nIterations; ++i) {
            SCOPED_TRACE(testing::Message() << "iteration " << i + 1);
            reference.OnLloydIteration();
            indexed.OnLloydIteration();
            ASSERT_EQ(GetRandomState(), after);
            ExpectSameDocument(reference, indexed);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

struct Area {
    std::int32_t nWidth, nHeight;
};

// The same experiment stepped through the searches as written, on one thread and on
// nThreads, each step from the same random state: all three agree bit for bit.
void StepOnThreads(const std::vector<FPoint>& points, std::int32_t nWidth, std::int32_t nHeight, int nSteps,
                   int nThreads, std::uint32_t nSeed) {
    CTestHosts hosts;
    SeedRandom(nSeed);
    auto reference = MakeDoc(points, nWidth, nHeight);
    auto single = MakeDoc(points, nWidth, nHeight);
    auto threaded = MakeDoc(points, nWidth, nHeight);
    reference->SetExhaustiveSearch(true);
    for (int s = 0; s < nSteps; ++s) {
        SCOPED_TRACE(testing::Message() << "step " << s + 1);
        const std::uint32_t state = GetRandomState();
        reference->OnNextStep();
        SeedRandom(state);
        CStepThreads::SetForcedThreads(1);
        single->OnNextStep();
        SeedRandom(state);
        CStepThreads::SetForcedThreads(nThreads);
        threaded->OnNextStep();
        CStepThreads::SetForcedThreads(0);
        ExpectSameDocument(*single, *threaded);
        ExpectSameDocument(*reference, *threaded);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Experiments as the window makes them: points drawn from the seeded source over
// areas from 1 x 1 to near 2^31, negative heights included.
TEST(StepDifferentialTest, GeneratedExperimentsMatchTheSearchesAsWritten) {
    const Area areas[] = {{1, 1},
                          {3, 2},
                          {100, 100},
                          {640, 400},
                          {1000, -700},
                          {0, 5},
                          {2147483647, 2147483647},
                          {2147483000, -20},
                          {0, 0}};
    std::mt19937 rng(7);
    for (const Area& area : areas) {
        for (const std::int32_t nPoints : {2, 3, 40, 700, 10000}) {
            // Steps so that the exhaustive reference stays affordable (points x entries).
            int nSteps = 1;
            while (nSteps < 17 && static_cast<std::int64_t>(nPoints) << nSteps <= (std::int64_t(1) << 20))
                ++nSteps;
            CTestHosts hosts(static_cast<std::uint32_t>(rng()));
            auto reference = GeneratedDoc(area.nWidth, area.nHeight, nPoints);
            auto indexed = MakeDoc(reference->m_pPoints, area.nWidth, area.nHeight);
            SCOPED_TRACE(testing::Message()
                         << area.nWidth << " x " << area.nHeight << ", " << nPoints << " points");
            StepBoth(*reference, *indexed, nSteps);
            if (HasFatalFailure())
                return;
        }
    }
}

// Point sets the random source rarely makes: lattices where every distance ties,
// all points on one spot, clusters, huge and mixed magnitudes.
TEST(StepDifferentialTest, AdversarialPointSetsMatchTheSearchesAsWritten) {
    CPointDraws draws(11);
    struct Case {
        const char* name;
        std::vector<FPoint> points;
        int nSteps;
    };
    std::vector<Case> cases = {
        {"lattice 3", draws.Lattice(500, 3), 12},
        {"lattice 40", draws.Lattice(2000, 40), 10},
        {"one spot", std::vector<FPoint>(300, FPoint{5.0f, 5.0f, 0}), 14},
        {"clusters", draws.Clusters(1500), 10},
        {"near 2^31", draws.NearTwoTo31(400), 12},
        {"two points", {{0.0f, 0.0f, 0}, {1.0f, 1.0f, 0}}, 17},
    };
    for (int seed = 1; seed <= 3; ++seed) {
        for (const Case& c : cases) {
            CTestHosts hosts;
            SeedRandom(static_cast<std::uint32_t>(seed * 7919));
            auto reference = MakeDoc(c.points, 100, 100);
            auto indexed = MakeDoc(c.points, 100, 100);
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            StepBoth(*reference, *indexed, c.nSteps);
            if (HasFatalFailure())
                return;
        }
    }
}

// Many points over few entries, where the searches go through lists of the entries
// near each cell of the points' box: uniform, a lattice of ties, clusters with far
// and infinite points.
TEST(StepDifferentialTest, ManyPointsOverFewEntriesMatchTheSearchesAsWritten) {
    const std::uint32_t nSeed = 20261217;
    std::cout << "seed " << nSeed << "\n";
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int n = 40000;
    std::vector<FPoint> uniform, lattice, clusters;
    for (int i = 0; i < n; ++i) {
        uniform.push_back({unit(rng) * 1000, unit(rng) * 700, 0});
        lattice.push_back({static_cast<float>(rng() % 60), static_cast<float>(rng() % 40), 0});
        clusters.push_back({static_cast<float>(i % 3) * 400.0f + unit(rng) * 5,
                            static_cast<float>(i % 2) * 300.0f + unit(rng), 0});
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& far :
         {FPoint{3e38f, 1, 0}, FPoint{-1e30f, -1e30f, 0}, FPoint{inf, 1, 0}, FPoint{1, -inf, 0}})
        clusters[rng() % n] = far;
    struct Case {
        const char* name;
        const std::vector<FPoint>& points;
    };
    // The lists measured two lanes at a time, and four where the processor has AVX2.
    struct LanesGuard {
        ~LanesGuard() { CCellLists::SetWideLanes(true); }
    } guard;
    for (const Case& c : {Case{"uniform", uniform}, Case{"lattice", lattice}, Case{"clusters", clusters}}) {
        for (const bool bWide : {false, true}) {
            if (bWide && !CCellLists::HasWideLanes())
                continue;
            CCellLists::SetWideLanes(bWide);
            CTestHosts hosts;
            SeedRandom(nSeed);
            auto reference = MakeDoc(c.points, 1000, 700);
            auto indexed = MakeDoc(c.points, 1000, 700);
            SCOPED_TRACE(testing::Message() << c.name << (bWide ? ", four lanes" : ", two lanes"));
            StepBoth(*reference, *indexed, 11);
            if (HasFatalFailure())
                return;
        }
    }
}

// The points' box is kept from step to step; points changed in place behind the
// document's back leave it wrong, which may slow the searches but changes no answer.
TEST(StepDifferentialTest, AWrongBoxOfThePointsChangesNoAnswer) {
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<FPoint> points;
    for (int i = 0; i < 40000; ++i)
        points.push_back({unit(rng) * 1000, unit(rng) * 700, 0});
    CTestHosts hosts;
    SeedRandom(3);
    auto reference = MakeDoc(points, 1000, 700);
    auto indexed = MakeDoc(points, 1000, 700);
    StepBoth(*reference, *indexed, 4);
    ASSERT_FALSE(HasFatalFailure());
    for (CLobuDoc* doc : {reference.get(), indexed.get()})
        for (FPoint& p : doc->m_pPoints) {
            p.x = p.x * 3 - 500;
            p.y = p.y / 2 + 900;
        }
    StepBoth(*reference, *indexed, 5);
}

// Many small random experiments: the bulk of the differential evidence.
TEST(StepDifferentialTest, HundredsOfSmallRandomExperiments) {
    std::mt19937 rng(2026);
    for (int run = 0; run < 300; ++run) {
        const std::int32_t nWidth = static_cast<std::int32_t>(rng() % 6 == 0 ? rng() % 4 : rng() % 2000);
        const std::int32_t nHeight =
            static_cast<std::int32_t>(rng() % 5 == 0 ? -(rng() % 300) : rng() % 1500);
        const std::int32_t nPoints = 2 + static_cast<std::int32_t>(rng() % 300);
        CTestHosts hosts(static_cast<std::uint32_t>(rng()));
        auto reference = GeneratedDoc(nWidth, nHeight, nPoints);
        auto indexed = MakeDoc(reference->m_pPoints, nWidth, nHeight);
        SCOPED_TRACE(testing::Message()
                     << "run " << run << ": " << nWidth << " x " << nHeight << ", " << nPoints << " points");
        StepBoth(*reference, *indexed, 3 + static_cast<int>(rng() % 8));
        if (HasFatalFailure())
            return;
    }
}

// The searches shared by several threads (more than this machine may have, so that
// ranges interleave), against the searches as written and against one thread, bit
// for bit after every step: point counts that the threads do not divide, fewer
// points than threads, ties, coincident points, far and infinite coordinates.
TEST(StepDifferentialTest, ThreadsMatchOneThreadAndTheSearchesAsWritten) {
    const std::uint32_t nSeed = 20261216;
    std::cout << "seed " << nSeed << "\n";
    CPointDraws draws(nSeed);
    struct Case {
        const char* name;
        std::vector<FPoint> points;
        int nSteps;
    };
    std::vector<Case> cases = {
        {"uniform, 10007 points", draws.Uniform(10007, 1000, 700), 12},
        {"uniform, 3 points", draws.Uniform(3, 100, 100), 6},
        {"two points", {{0.0f, 0.0f, 0}, {1.0f, 1.0f, 0}}, 8},
        {"lattice 3, 2001 points", draws.Lattice(2001, 3), 10},
        {"lattice 40, 4099 points", draws.Lattice(4099, 40), 11},
        {"one spot, 777 points", std::vector<FPoint>(777, FPoint{5.0f, 5.0f, 0}), 10},
        {"far and infinite among 3001", CPointDraws::WithFar(draws.Uniform(3001, 500, 500)), 10},
        // The error is added up a block of distances at a time: over three blocks.
        {"uniform, 300007 points", draws.Uniform(300007, 1000, 700), 4},
    };
    struct ThreadsGuard {
        ~ThreadsGuard() { CStepThreads::SetForcedThreads(0); }
    } guard;
    for (const Case& c : cases) {
        for (const int nThreads : {2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << nThreads << " threads");
            StepOnThreads(c.points, 100, 100, c.nSteps, nThreads, nSeed);
            if (HasFatalFailure())
                return;
        }
    }
}

// The pairs of pictures: every point on the integer lattice of grey levels, most of
// them on positions many others share, so that nearly every search meets exact
// ties. A smooth picture with grain, a posterised one of eight levels and one with an
// odd width, against the searches as written and one thread, on several threads.
TEST(StepDifferentialTest, PicturePairsMatchOneThreadAndTheSearchesAsWritten) {
    const std::uint32_t nSeed = 20270102;
    std::cout << "seed " << nSeed << "\n";
    std::mt19937 rng(nSeed);
    std::normal_distribution<double> grain(0.0, 4.0);
    auto picture = [&](int nWidth, int nHeight, int nLevels) {
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(nWidth) * nHeight);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x) {
                double v = 128 + 90 * std::sin(x / 17.0) * std::cos(y / 23.0) + grain(rng);
                v = std::clamp(v, 0.0, 255.0);
                if (nLevels < 256)
                    v = std::floor(v / 256 * nLevels) * (255.0 / (nLevels - 1));
                grey[static_cast<std::size_t>(y) * nWidth + x] = static_cast<std::uint8_t>(v);
            }
        std::vector<FPoint> points;
        SignalSource::ImagePairs(grey.data(), nWidth, nHeight, points);
        return points;
    };
    struct Case {
        const char* name;
        std::vector<FPoint> points;
        int nSteps;
    };
    const std::vector<Case> cases = {
        {"smooth with grain, 160 x 120", picture(160, 120, 256), 11},
        {"eight levels, 200 x 90", picture(200, 90, 8), 10},
        {"odd width, 101 x 77", picture(101, 77, 256), 10},
    };
    struct ThreadsGuard {
        ~ThreadsGuard() { CStepThreads::SetForcedThreads(0); }
    } guard;
    for (const Case& c : cases)
        for (const int nThreads : {3, 8}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << nThreads << " threads");
            StepOnThreads(c.points, 256, 256, c.nSteps, nThreads, nSeed);
            if (HasFatalFailure())
                return;
        }
}

// Lloyd iterations after every step, through the index, the cell lists and the
// threads, against the searches as written: uniform, lattices of ties, one spot,
// far and infinite points, and points far along one axis and a hair apart along
// the other, where squares that differ can share a root.
TEST(StepDifferentialTest, IterationsMatchTheSearchesAsWritten) {
    const std::uint32_t nSeed = 20270102;
    std::cout << "seed " << nSeed << "\n";
    CPointDraws draws(nSeed);
    struct Case {
        const char* name;
        std::vector<FPoint> points;
        int nSteps, nIterations;
    };
    std::vector<Case> cases = {
        {"uniform, 40000 points", draws.Uniform(40000, 1000, 700), 9, 3},
        {"uniform, 3001 points", draws.Uniform(3001, 500, 500), 10, 4},
        {"two points", {{0.0f, 0.0f, 0}, {1.0f, 1.0f, 0}}, 6, 2},
        {"lattice 3, 2001 points", draws.Lattice(2001, 3), 9, 3},
        {"lattice 60, 40000 points", draws.Lattice(40000, 60), 9, 2},
        {"one spot, 777 points", std::vector<FPoint>(777, FPoint{5.0f, 5.0f, 0}), 8, 2},
        {"far and infinite among 3001", CPointDraws::WithFar(draws.Uniform(3001, 500, 500)), 9, 3},
        {"far along one axis, a hair apart along the other", draws.Hairs(4000), 8, 3},
        {"the same over 40000 points", draws.Hairs(40000), 7, 2},
    };
    struct ThreadsGuard {
        ~ThreadsGuard() { CStepThreads::SetForcedThreads(0); }
    } guard;
    for (const Case& c : cases) {
        for (const int nThreads : {0, 1, 3, 15}) {
            CTestHosts hosts;
            SeedRandom(nSeed);
            auto reference = MakeDoc(c.points, 100, 100);
            auto indexed = MakeDoc(c.points, 100, 100);
            reference->SetExhaustiveSearch(true);
            SCOPED_TRACE(testing::Message() << c.name << ", " << nThreads << " threads");
            CStepThreads::SetForcedThreads(nThreads);
            StepBoth(*reference, *indexed, c.nSteps, c.nIterations);
            CStepThreads::SetForcedThreads(0);
            if (HasFatalFailure())
                return;
        }
    }
}

// Small random experiments with iterations: steps and iterations mixed at random.
TEST(StepDifferentialTest, HundredsOfSmallRandomExperimentsWithIterations) {
    std::mt19937 rng(2027);
    for (int run = 0; run < 200; ++run) {
        const std::int32_t nWidth = static_cast<std::int32_t>(rng() % 2000);
        const std::int32_t nHeight =
            static_cast<std::int32_t>(rng() % 5 == 0 ? -(rng() % 300) : rng() % 1500);
        const std::int32_t nPoints = 2 + static_cast<std::int32_t>(rng() % 300);
        CTestHosts hosts(static_cast<std::uint32_t>(rng()));
        auto reference = GeneratedDoc(nWidth, nHeight, nPoints);
        auto indexed = MakeDoc(reference->m_pPoints, nWidth, nHeight);
        SCOPED_TRACE(testing::Message()
                     << "run " << run << ": " << nWidth << " x " << nHeight << ", " << nPoints << " points");
        StepBoth(*reference, *indexed, 2 + static_cast<int>(rng() % 7), 1 + static_cast<int>(rng() % 4));
        if (HasFatalFailure())
            return;
    }
}

} // namespace
