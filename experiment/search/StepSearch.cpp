#include "experiment/search/StepSearch.h"

#include <algorithm>
#include <cmath>

#include "experiment/search/StepThreads.h"

namespace {

// The distances of the error are added up in the points' order, whoever computes
// them: so many at a time are computed by the threads, then added here.
constexpr std::size_t kSumBlock = std::size_t(1) << 17;

// The sum of the distances of points 0 to n - 1, in their order: fill(b, e, out)
// writes those of b to e - 1 into out, add(b, e, total) adds them to total in
// order. On threads, a block at a time; whoever takes a block's first range adds
// up the block before it while the others compute, so the additions stay in order
// and on one thread at a time. The blocks live in the step's memory, present and
// kept.
template <class F, class A>
double SumOfRangesInOrder(std::size_t n, int nThreads, CStepMemory* pMemory, F fill, A add) {
    double dTotal = 0.0;
    if (nThreads <= 1)
        return add(std::size_t(0), n, dTotal);
    const std::size_t nBlock = std::min(n, kSumBlock);
    CStepArray<double> blocks(2 * nBlock, CStepAllocator<double>(pMemory));
    const double* pPrev = nullptr;
    std::size_t nPrev = 0;
    for (std::size_t b = 0, nAt = 0; b < n; b += kSumBlock, ++nAt) {
        const std::size_t e = std::min(n, b + kSumBlock);
        double* const pBlock = blocks.data() + (nAt % 2) * nBlock;
        CStepThreads::Shared().For(e - b, nThreads, [&](std::size_t i, std::size_t j) {
            if (i == 0)
                for (std::size_t k = 0; k < nPrev; ++k)
                    dTotal += pPrev[k];
            fill(b + i, b + j, pBlock + i);
        });
        pPrev = pBlock;
        nPrev = e - b;
    }
    for (std::size_t k = 0; k < nPrev; ++k)
        dTotal += pPrev[k];
    return dTotal;
}

// The sum over i of distance(i) in the order of i, the distances computed on
// nThreads threads.
template <class D> double SumInOrder(std::size_t n, int nThreads, CStepMemory* pMemory, D distance) {
    return SumOfRangesInOrder(
        n, nThreads, pMemory,
        [&](std::size_t b, std::size_t e, double* pOut) {
            for (std::size_t i = b; i < e; ++i)
                pOut[i - b] = distance(i);
        },
        [&](std::size_t b, std::size_t e, double dTotal) {
            for (std::size_t i = b; i < e; ++i)
                dTotal += distance(i);
            return dTotal;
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
                               std::int32_t nEntries) {
    double dTotal = 0.0;
    if (m_bExhaustive) {
        for (const FPoint& p : points)
            dTotal += ExhaustiveNearestDistance(pCodebook, nEntries, p.x, p.y);
        return dTotal;
    }
    if (ErrorFromAssignmentIndex(points, pCodebook, nEntries, dTotal))
        return dTotal;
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
        return SumOfRangesInOrder(
            points.size(), nThreads, m_pMemory,
            [&](std::size_t b, std::size_t e, double* pOut) { lists.Distances(pPoints + b, e - b, pOut); },
            [&](std::size_t b, std::size_t e, double dTotal) {
                return lists.AddDistances(pPoints + b, e - b, dTotal);
            });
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
    // Squares of distinct entries can differ and still have one root: the search as
    // written keeps the lowest index of those, whose square need not be the least.
    constexpr std::int64_t kMaxCells = 64;
    const FPoint* const pPoints = points.data();
    return SumInOrder(points.size(), CStepThreads::ThreadsFor(points.size()), m_pMemory, [&](std::size_t i) {
        const float x = pPoints[i].x, y = pPoints[i].y;
        // The point's own entry is most often still its nearest: it bounds the search.
        double least = kSquareSentinel;
        if (const std::int32_t k = pPoints[i].nCentroid; k >= 0 && k < nEntries) {
            const double sq = DoubleSquare(x, y, pCodebook[k].x, pCodebook[k].y);
            if (sq < least)
                least = sq;
        }
        if (least != 0.0)
            least = index.NearestSquare(x, y, least);
        const double d = std::sqrt(least);
        if (!(d < kDoubleSentinel))
            return kSquareSentinel;
        // The greatest square with the same root: a few doubles on at most.
        double most = least;
        for (double next = std::nextafter(most, kSquareSentinel); std::sqrt(next) == d;
             next = std::nextafter(most, kSquareSentinel))
            most = next;
        // Only the least square has this root: no other can be picked.
        if (most == least)
            return least;
        // Every square with this root lies within a relative 2^-51 of d * d, so
        // every such entry within a hair more than d of the point on each axis.
        const double r = d * (1.0 + 0x1p-40) + 0x1p-1000;
        std::int32_t nBest = nEntries;
        double square = least;
        const bool bListed = index.ForEachNear(
            static_cast<double>(x) - r, static_cast<double>(x) + r, static_cast<double>(y) - r,
            static_cast<double>(y) + r, kMaxCells, [&](float cx, float cy, std::int32_t k) {
                if (k >= nBest)
                    return;
                const double dx = static_cast<double>(x) - static_cast<double>(cx);
                if (!(std::fabs(dx) <= r))
                    return;
                const double dy = static_cast<double>(y) - static_cast<double>(cy);
                const double sq = dx * dx + dy * dy;
                if (sq <= most) {
                    nBest = k;
                    square = sq;
                }
            });
        if (!bListed || nBest == nEntries)
            return ExhaustiveNearestSquare(pCodebook, nEntries, x, y);
        return square;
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
