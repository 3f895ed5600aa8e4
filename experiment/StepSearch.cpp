#include "experiment/StepSearch.h"

#include <algorithm>
#include <cmath>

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
    for (FPoint& p : points) {
        const std::int32_t k = m_index.FindNearest(p.x, p.y, p.nCentroid, p.nCentroid + nHalf);
        if (k >= 0)
            p.nCentroid = k;
    }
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
    // The entry a point was just assigned to is most often still its nearest.
    dTotal = 0.0;
    for (const FPoint& p : points)
        dTotal += index.NearestDistance(p.x, p.y, p.nCentroid);
    return dTotal;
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
    for (const FPoint& p : points) {
        // A point's own entry bounds the search; on it, nothing is nearer.
        double bound = kSquareSentinel;
        if (p.nCentroid >= 0 && p.nCentroid < nEntries) {
            const FPoint& c = pCodebook[static_cast<std::size_t>(p.nCentroid)];
            const double dx = static_cast<double>(p.x) - static_cast<double>(c.x);
            const double dy = static_cast<double>(p.y) - static_cast<double>(c.y);
            const double sq = dx * dx + dy * dy;
            if (sq < bound)
                bound = sq;
        }
        if (bound != 0.0) {
            bound = movedIndex.NearestSquare(p.x, p.y, bound);
            bound = m_index.NearestSquareOfStayed(p.x, p.y, bound);
        }
        dTotal += std::min(std::sqrt(bound), kDoubleSentinel);
    }
    return true;
}
