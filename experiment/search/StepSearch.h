// The nearest-entry searches of one step, made by the step and handed to its
// phases in their order: the assignment over the split codebook, then the error
// over the codebook the update moved. What the assignment learnt (its index) and
// what the update tells (which entries moved) stay inside, so no phase can read
// another's leftovers.
#pragma once

#include <cstdint>
#include <vector>

#include "experiment/FPoint.h"
#include "experiment/memory/StepMemory.h"
#include "experiment/search/CellLists.h"
#include "experiment/search/NearestIndex.h"

class CStepSearch {
public:
    // bExhaustive: the searches as first written, every point against every entry
    // (the reference; same results, slower). The indexes' large arrays live in
    // pMemory when given, and the points' box in pBox (both must outlive the search).
    explicit CStepSearch(bool bExhaustive, CStepMemory* pMemory = nullptr,
                         CCellLists::CBoxMemo* pBox = nullptr)
        : m_bExhaustive(bExhaustive), m_pMemory(pMemory), m_index(pMemory),
          m_moved(CStepAllocator<std::uint8_t>(pMemory)), m_pBox(pBox ? pBox : &m_ownBox) {}
    CStepSearch(const CStepSearch&) = delete;
    CStepSearch& operator=(const CStepSearch&) = delete;

    bool IsExhaustive() const { return m_bExhaustive; }

    // Gives every point its nearest entry in single precision: a tie keeps the lower
    // index, and a point that no entry comes nearer to than the sentinel keeps its
    // entry. A point's entry of the last step and its displaced copy (nHalf further
    // on) are measured first, which only shortens the search.
    void Assign(std::vector<FPoint>& points, const FPoint* pCodebook, std::int32_t nEntries,
                std::int32_t nHalf);

    // After the update: which entries received points, and so moved away from the
    // positions the assignment indexed. One flag per entry.
    void SetMoved(CStepArray<std::uint8_t> moved);
    CStepAllocator<std::uint8_t> MovedAllocator() const { return m_moved.get_allocator(); }

    // The sum over the points, in their order, of the least double-precision
    // distance to an entry (the sentinel where none comes nearer). With pSquares,
    // also what SquaredError would return, from the same searches.
    double TotalError(const std::vector<FPoint>& points, const FPoint* pCodebook, std::int32_t nEntries,
                      double* pSquares = nullptr);

    // The sum over the points, in their order, of dx * dx + dy * dy (double) to the
    // entry the error's search finds nearest: the lowest index at the least distance
    // below the sentinel; the sentinel squared where none comes nearer.
    double SquaredError(const std::vector<FPoint>& points, const FPoint* pCodebook, std::int32_t nEntries);

private:
    // The points' box, measured where the memo holds none for these points; false
    // when no point is finite.
    bool PointsBox(const std::vector<FPoint>& points, int nThreads);
    bool ErrorFromAssignmentIndex(const std::vector<FPoint>& points, const FPoint* pCodebook,
                                  std::int32_t nEntries, double& dTotal);

    const bool m_bExhaustive;
    CStepMemory* const m_pMemory;
    // The index over the split codebook, while its positions still say something.
    CNearestIndex m_index;
    bool m_bIndexed = false;
    CStepArray<std::uint8_t> m_moved;
    CCellLists::CBoxMemo m_ownBox;
    CCellLists::CBoxMemo* const m_pBox;
};
