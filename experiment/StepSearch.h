// The nearest-entry searches of one step, made by the step and handed to its
// phases in their order: the assignment over the split codebook, then the error
// over the codebook the update moved. What the assignment learnt (its index) and
// what the update tells (which entries moved) stay inside, so no phase can read
// another's leftovers.
#pragma once

#include <cstdint>
#include <vector>

#include "experiment/FPoint.h"
#include "experiment/NearestIndex.h"

class CStepSearch {
public:
    // bExhaustive: the searches as first written, every point against every entry
    // (the reference; same results, slower).
    explicit CStepSearch(bool bExhaustive) : m_bExhaustive(bExhaustive) {}
    CStepSearch(const CStepSearch&) = delete;
    CStepSearch& operator=(const CStepSearch&) = delete;

    bool IsExhaustive() const { return m_bExhaustive; }

    // Gives every point its nearest entry in single precision: a tie keeps the lower
    // index, and a point that no entry comes nearer to than the sentinel keeps its
    // entry. A point's entry of the last step and its displaced copy (nHalf further
    // on) are measured first, which only shortens the search.
    void Assign(std::vector<FPoint>& points, const FPoint* pCodebook, std::int32_t nEntries, std::int32_t nHalf);

    // After the update: which entries received points, and so moved away from the
    // positions the assignment indexed. One flag per entry.
    void SetMoved(std::vector<std::uint8_t> moved);

    // The sum over the points, in their order, of the least double-precision
    // distance to an entry (the sentinel where none comes nearer).
    double TotalError(const std::vector<FPoint>& points, const FPoint* pCodebook, std::int32_t nEntries);

private:
    bool ErrorFromAssignmentIndex(const std::vector<FPoint>& points, const FPoint* pCodebook, std::int32_t nEntries,
                                  double& dTotal);

    const bool m_bExhaustive;
    // The index over the split codebook, while its positions still say something.
    CNearestIndex m_index;
    bool m_bIndexed = false;
    std::vector<std::uint8_t> m_moved;
};
