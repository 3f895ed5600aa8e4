// One experiment: random input points, the codebook that the splitting steps
// build from them, their pixel positions, the parameters and the two errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "experiment/FPoint.h"
#include "experiment/NearestIndex.h"
#include "experiment/StepMemory.h"
#include "framework/Document.h"

class CLobuDoc : public CDocument {
    // The memory of the step's large arrays; declared first, so that it outlives them.
    mutable CStepMemory m_stepMemory;

public:
    CLobuDoc();
    ~CLobuDoc() override = default;

    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
    void AssertValid() const override;
    // Every size matches the array it describes.
    bool IsConsistent() const;

    // Commands
    void OnNewExperiment(); // 57635
    void OnNextStep();      // 57634

    void ResetExperiment();
    void GeneratePoints(int n);
    void ComputePixels();
    void SplitCodebook();
    void UpdateCentroid(int k);
    void ComputeError();
    // Every entry's mean from its own points, in one pass over the points: the same
    // sums in the same order as UpdateCentroid for each entry in turn.
    void UpdateCentroids();

    // The searches of the step: through the nearest-entry index (the window's), or
    // exhaustive as first written (the reference; same results, slower).
    static void SetExhaustiveSearch(bool bExhaustive);
    static bool IsExhaustiveSearch();

    // The points that have a link, grouped by entry in the order the links are drawn
    // (entry by entry, within an entry in point order). Made once per step; rebuilt
    // here only if the assignments were changed some other way. Null when the memory
    // for a rebuild cannot be had.
    const std::vector<std::int32_t>* GetLinkOrder() const;

    // The codebook bound. A step is refused as a failed allocation, before it begins,
    // when what it takes at its peak beyond what the process already holds, with a
    // margin, would not fit in the memory available as it starts: the system's and
    // its memory cgroups' (experiment/MemoryRoom.h). A bound set here replaces it
    // with a bound on the codebook's arrays alone (CodebookBytes); 0 restores it.
    static std::uint64_t GetCodebookBudget(); // the bound set, or the room a step has now
    static void SetCodebookBudget(std::uint64_t nBytes);
    static bool StepFits(std::uint64_t nEntries, std::uint64_t nPoints);
    // What a step to n entries over so many points takes at its peak beyond what the
    // process holds as it starts (bench/StepBench's BM_StepPeak measures it).
    static constexpr std::uint64_t kStepPeakBytesPerEntry = 64;
    static constexpr std::uint64_t kStepPeakBytesPerPoint = 16;
    static constexpr std::uint64_t StepPeakBytes(std::uint64_t n, std::uint64_t nPoints) {
        return n * kStepPeakBytesPerEntry + nPoints * kStepPeakBytesPerPoint;
    }
    // Bytes the arrays of a codebook of n entries take (two of FPoint, one of CPoint).
    static constexpr std::uint64_t CodebookBytes(std::uint64_t n) {
        return n * (2 * sizeof(FPoint) + sizeof(CPoint));
    }
    // The largest codebook a 32-bit count can double to.
    static constexpr std::int32_t kMaxCentroids = std::int32_t(1) << 30;

    // Pixel mapping: truncation toward zero, saturated to the 32-bit range.
    static std::int32_t TruncToPixel(float v);
    static CPoint ToPixel(const FPoint& p, std::int32_t nHeight);

    // The data, in this order.
    double m_dThreshold;
    bool m_bExperiment;
    std::int32_t m_nMaxSteps;
    std::int32_t m_nPoints;
    std::vector<CPoint> m_pPointPix;
    CStepArray<CPoint> m_pCentroidPix;
    std::int32_t m_nHeight;
    std::int32_t m_nWidth;
    std::int32_t m_nStep;
    CStepArray<FPoint> m_pCodebook;
    std::vector<FPoint> m_pPoints;
    CStepArray<FPoint> m_pPrevCodebook;
    std::int32_t m_nCentroids;
    double m_dMeanError;
    double m_dTotalError;

    // Built by each step; see GetLinkOrder.
    mutable std::vector<std::int32_t> m_pLinkOrder;

    // Where the placeholder pixels of a document without points lie: outside any window.
    static constexpr std::int32_t kHiddenPixel = -100000;

    // A data set of one's own in place of GeneratePoints: the random source is seeded
    // and advanced as generating as many points would, so the steps that follow draw
    // what a seeded run's would. Call after a new experiment has set the parameters.
    void TakePoints(std::vector<FPoint> points);

    DECLARE_MESSAGE_MAP()

private:
    template <class T = char> CStepAllocator<T> StepAllocator() const {
        return CStepAllocator<T>(&m_stepMemory);
    }
    void AssignPoints();
    // The points the links may cover: the count, bounded by the array.
    std::size_t PointsInUse() const;
    bool IsLinkOrderCurrent() const;
    void BuildLinkOrder(std::vector<std::int32_t>& order) const;

    // Within a step: the assignment's index over the split codebook and, after the
    // update, which entries received points and so moved. In a large codebook few
    // do, and the error searches the positions that stayed in this same index and
    // the moved entries in a small one, instead of indexing everything again.
    CNearestIndex m_stepIndex;
    bool m_bStepIndexCurrent = false;
    CStepArray<std::uint8_t> m_entryMoved;
    void ReleaseStepIndex();
    bool ComputeErrorFromStepIndex();
};
