#include "experiment/search/StepSearch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "experiment/search/StepThreads.h"

namespace {

// The distances of the error are added up in the points' order, whoever computes
// them: so many at a time are computed by the threads, then added here.
constexpr std::size_t kSumBlock = std::size_t(1) << 17;

// W sums over points 0 to n - 1 (the distances, and their squares), each in the
// points' order: fill(b, e, out) writes the W values of each of b to e - 1 into
// out, add(b, e, totals) adds them to totals in order. On threads, a block at a
// time; whoever takes a block's first range adds up the block before it while the
// others compute, so the additions stay in order and on one thread at a time. The
// blocks live in the step's memory, present and kept.
template <std::size_t W, class F, class A>
std::array<double, W> SumOfRangesInOrder(std::size_t n, int nThreads, CStepMemory* pMemory, F fill, A add) {
    std::array<double, W> totals{};
    if (nThreads <= 1) {
        add(std::size_t(0), n, totals);
        return totals;
    }
    const std::size_t nBlock = std::min(n, kSumBlock);
    CStepArray<double> blocks(2 * W * nBlock, CStepAllocator<double>(pMemory));
    const double* pPrev = nullptr;
    std::size_t nPrev = 0;
    auto addPrev = [&] {
        for (std::size_t k = 0; k < nPrev; ++k)
            for (std::size_t w = 0; w < W; ++w)
                totals[w] += pPrev[W * k + w];
    };
    for (std::size_t b = 0, nAt = 0; b < n; b += kSumBlock, ++nAt) {
        const std::size_t e = std::min(n, b + kSumBlock);
        double* const pBlock = blocks.data() + (nAt % 2) * W * nBlock;
        CStepThreads::Shared().For(e - b, nThreads, [&](std::size_t i, std::size_t j) {
            if (i == 0)
                addPrev();
            fill(b + i, b + j, pBlock + W * i);
        });
        pPrev = pBlock;
        nPrev = e - b;
    }
    addPrev();
    return totals;
}

// The sum over i of distance(i) in the order of i, the distances computed on
// nThreads threads.
template <class D> double SumInOrder(std::size_t n, int nThreads, CStepMemory* pMemory, D distance) {
    return SumOfRangesInOrder<1>(
        n, nThreads, pMemory,
        [&](std::size_t b, std::size_t e, double* pOut) {
            for (std::size_t i = b; i < e; ++i)
                pOut[i - b] = distance(i);
        },
        [&](std::size_t b, std::size_t e, std::array<double, 1>& totals) {
            for (std::size_t i = b; i < e; ++i)
                totals[0] += distance(i);
        })[0];
}

// The same for two sums: both(i, first) returns the second value of i and sets
// its first.
template <class B>
std::array<double, 2> SumPairsInOrder(std::size_t n, int nThreads, CStepMemory* pMemory, B both) {
    return SumOfRangesInOrder<2>(
        n, nThreads, pMemory,
        [&](std::size_t b, std::size_t e, double* pOut) {
            for (std::size_t i = b; i < e; ++i)
                pOut[2 * (i - b) + 1] = both(i, pOut[2 * (i - b)]);
        },
        [&](std::size_t b, std::size_t e, std::array<double, 2>& totals) {
            for (std::size_t i = b; i < e; ++i) {
                double first = 0;
                totals[1] += both(i, first);
                totals[0] += first;
            }
        });
}

} // namespace

void CStepSearch::Assign(std::vector<FPoint>& points, const FPoint* pCodebook, std::int32_t nEntries,
                         std::int32_t nHalf) {
    m_bIndexed = false;
    m_moved.clear();
    if (m_bExhaustive) {
        for (FPoint& p : points) {
            const std::int32_t k = ExhaustiveNearest(pCodebook, nEntries, p.x, p.y);
            if (k >= 0)
                p.nCentroid = k;
        }
        return;
    }
    m_index.Build(pCodebook, nEntries);
    m_bIndexed = true;
    FPoint* const pPoints = points.data();
    const int nThreads = CStepThreads::ThreadsFor(points.size());
    const std::int32_t nCells = CCellLists::CellsFor(points.size(), nEntries);
    if (nCells > 0 && PointsBox(points, nThreads)) {
        CCellLists lists(m_pMemory);
        lists.Build(m_index, pCodebook, CCellLists::Rule::Single, m_pBox->box, nCells, nThreads);
        CStepThreads::Shared().For(points.size(), nThreads, [&](std::size_t b, std::size_t e) {
            lists.Assign(pPoints + b, e - b, nHalf);
        });
        return;
    }
    CStepThreads::Shared().For(points.size(), nThreads, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            FPoint& p = pPoints[i];
            const std::int32_t k = m_index.FindNearest(p.x, p.y, p.nCentroid, p.nCentroid + nHalf);
            if (k >= 0)
                p.nCentroid = k;
        }
    });
}

bool CStepSearch::PointsBox(const std::vector<FPoint>& points, int nThreads) {
    CCellLists::CBoxMemo& memo = *m_pBox;
    if (memo.pData != points.data() || memo.nPoints != points.size()) {
        memo.bFinite = CCellLists::BoxOf(points.data(), points.size(), nThreads, memo.box);
        memo.pData = points.data();
        memo.nPoints = points.size();
    }
    return memo.bFinite;
}

void CStepSearch::SetMoved(CStepArray<std::uint8_t> moved) {
    m_moved = std::move(moved);
}

double CStepSearch::TotalError(const std::vector<FPoint>& points, const FPoint* pCodebook,
                               std::int32_t nEntries, double* pSquares) {
    if (m_bExhaustive) {
        double dTotal = 0.0, dSquares = 0.0;
        for (const FPoint& p : points) {
            dTotal += ExhaustiveNearestDistance(pCodebook, nEntries, p.x, p.y);
            if (pSquares)
                dSquares += ExhaustiveNearestSquare(pCodebook, nEntries, p.x, p.y);
        }
        if (pSquares)
            *pSquares = dSquares;
        return dTotal;
    }
    double dTotal = 0.0;
    if (ErrorFromAssignmentIndex(points, pCodebook, nEntries, dTotal)) {
        if (pSquares)
            *pSquares = SquaredError(points, pCodebook, nEntries);
        return dTotal;
    }
    m_index.Release();
    m_bIndexed = false;
    CNearestIndex index(m_pMemory);
    index.Build(pCodebook, nEntries);
    const FPoint* const pPoints = points.data();
    const int nThreads = CStepThreads::ThreadsFor(points.size());
    const std::int32_t nCells = CCellLists::CellsFor(points.size(), nEntries);
    if (nCells > 0 && PointsBox(points, nThreads)) {
        CCellLists lists(m_pMemory);
        lists.Build(index, pCodebook, CCellLists::Rule::Double, m_pBox->box, nCells, nThreads);
        if (pSquares) {
            const std::array<double, 2> sums = SumOfRangesInOrder<2>(
                points.size(), nThreads, m_pMemory,
                [&](std::size_t b, std::size_t e, double* pOut) {
                    lists.DistancesAndSquares(pPoints + b, e - b, pOut);
                },
                [&](std::size_t b, std::size_t e, std::array<double, 2>& totals) {
                    lists.AddDistancesAndSquares(pPoints + b, e - b, totals[0], totals[1]);
                });
            *pSquares = sums[1];
            return sums[0];
        }
        return SumOfRangesInOrder<1>(
            points.size(), nThreads, m_pMemory,
            [&](std::size_t b, std::size_t e, double* pOut) { lists.Distances(pPoints + b, e - b, pOut); },
            [&](std::size_t b, std::size_t e, std::array<double, 1>& totals) {
                totals[0] = lists.AddDistances(pPoints + b, e - b, totals[0]);
            })[0];
    }
    if (pSquares) {
        const std::array<double, 2> sums =
            SumPairsInOrder(points.size(), nThreads, m_pMemory, [&](std::size_t i, double& dDistance) {
                double least = 0;
                const double square = NearestErrorSquare(index, pCodebook, nEntries, pPoints[i].x,
                                                         pPoints[i].y, pPoints[i].nCentroid, least);
                dDistance = std::min(std::sqrt(least), kDoubleSentinel);
                return square;
            });
        *pSquares = sums[1];
        return sums[0];
    }
    // The entry a point was just assigned to is most often still its nearest.
    return SumInOrder(points.size(), nThreads, m_pMemory, [&](std::size_t i) {
        return index.NearestDistance(pPoints[i].x, pPoints[i].y, pPoints[i].nCentroid);
    });
}

double CStepSearch::SquaredError(const std::vector<FPoint>& points, const FPoint* pCodebook,
                                 std::int32_t nEntries) {
    if (m_bExhaustive) {
        double dTotal = 0.0;
        for (const FPoint& p : points)
            dTotal += ExhaustiveNearestSquare(pCodebook, nEntries, p.x, p.y);
        return dTotal;
    }
    CNearestIndex index(m_pMemory);
    index.Build(pCodebook, nEntries);
    const FPoint* const pPoints = points.data();
    return SumInOrder(points.size(), CStepThreads::ThreadsFor(points.size()), m_pMemory, [&](std::size_t i) {
        double least = 0;
        return NearestErrorSquare(index, pCodebook, nEntries, pPoints[i].x, pPoints[i].y,
                                  pPoints[i].nCentroid, least);
    });
}

// The error when most entries kept the positions the assignment's index holds: the
// least squared distance over the positions that stayed and over the moved entries,
// whose root is the least distance, as the search over the whole codebook finds it.
bool CStepSearch::ErrorFromAssignmentIndex(const std::vector<FPoint>& points, const FPoint* pCodebook,
                                           std::int32_t nEntries, double& dTotal) {
    const auto nCount = static_cast<std::size_t>(std::max(nEntries, 0));
    if (!m_bIndexed || m_moved.size() != nCount || m_index.GetEntryCount() != nEntries)
        return false;
    // The index answers this once: MarkStayed changes what it holds.
    m_bIndexed = false;
    // Worth it only while the moved entries are few.
    const auto nMoved = static_cast<std::size_t>(std::count(m_moved.begin(), m_moved.end(), 1));
    if (4 * nMoved >= nCount)
        return false;
    CStepArray<FPoint> moved{CStepAllocator<FPoint>(m_pMemory)};
    moved.reserve(nMoved);
    for (std::size_t k = 0; k < nCount; ++k)
        if (m_moved[k])
            moved.push_back(pCodebook[k]);
    CNearestIndex movedIndex(m_pMemory);
    movedIndex.Build(moved.data(), static_cast<std::int32_t>(moved.size()));
    m_index.MarkStayed(m_moved.data());
    const FPoint* const pPoints = points.data();
    const CNearestIndex& stayed = m_index;
    dTotal =
        SumInOrder(points.size(), CStepThreads::ThreadsFor(points.size()), m_pMemory, [&](std::size_t i) {
            const FPoint& p = pPoints[i];
            // A point's own entry bounds the search; on it, nothing is nearer.
            double bound = kSquareSentinel;
            if (p.nCentroid >= 0 && p.nCentroid < nEntries) {
                const FPoint& c = pCodebook[static_cast<std::size_t>(p.nCentroid)];
                const double sq = DoubleSquare(p.x, p.y, c.x, c.y);
                if (sq < bound)
                    bound = sq;
            }
            if (bound != 0.0) {
                bound = movedIndex.NearestSquare(p.x, p.y, bound);
                bound = stayed.NearestSquareOfStayed(p.x, p.y, bound);
            }
            return std::min(std::sqrt(bound), kDoubleSentinel);
        });
    return true;
}
