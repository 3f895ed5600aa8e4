// What an experiment is, as one value: the document holds it, the stored form is
// written from it and read into it, a failed command and Undo put parts of it back,
// and a test compares it whole. Its parts are values too, so that what goes back
// together is copied together: a member added to a part is copied, compared and put
// back with it. A copy's arrays lie in the library's memory, the document's in its
// step memory (see CStepAllocator): a copy is a value of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "experiment/FPoint.h"
#include "experiment/files/DataFit.h"
#include "experiment/files/SignalSource.h"
#include "experiment/memory/StepMemory.h"
#include "experiment/starts/CodebookStart.h"
#include "experiment/starts/Distributions.h"
#include "framework/AfxTypes.h"

// What the parameter dialog sets.
struct CExperimentParams {
    double m_dThreshold = -1.0;
    std::int32_t m_nMaxSteps = 12;
    std::int32_t m_nPoints = 64;
    // How far a split's copy lies from its entry on each axis (one pixel), and
    // whether towards (+, +) always rather than by signs drawn (no draws then).
    float m_fSplitOffset = 1.0f;
    bool m_bSplitFixed = false;

    bool operator==(const CExperimentParams&) const = default;
};

// Where the points came from, where they lie and what they are pairs of.
struct CExperimentPoints {
    // Where the placeholder pixels of a document without points lie: outside any window.
    static constexpr std::int32_t kHiddenPixel = -100000;

    bool m_bExperiment = false;
    std::vector<FPoint> m_pPoints;
    std::vector<CPoint> m_pPointPix = std::vector<CPoint>(64, CPoint(kHiddenPixel, kHiddenPixel));
    // The plotting area: the window's, as its last paint found it.
    std::int32_t m_nWidth = 100;
    std::int32_t m_nHeight = 100;
    // The experiment's own area: the plotting area its points were mapped at (made,
    // opened or fitted in), whatever size the window has since. The view draws every
    // layer from it through one mapping.
    std::int32_t m_nAreaWidth = 100;
    std::int32_t m_nAreaHeight = 100;
    // The experiment's points came from the document's file, which holds only data.
    bool m_bDataFile = false;
    // Opened data that may need fitting to the plotting area, which only the first
    // paint knows (CLobuDoc::FitPendingData).
    bool m_bFitPending = false;
    // How the points were mapped from the data's units, when they were: saved with
    // the experiment, so that its errors can be read in those units.
    std::optional<DataFit::Mapping> m_fit;
    // The image or sound the points are pairs of, when they are (experiment/files/SignalSource):
    // saved with the experiment, so that the signal can be rebuilt.
    SignalSource::Signal m_signal;
    // The distribution the points were drawn from, when it is not the classic
    // uniform one (points of a file have none either).
    std::optional<Distributions::Recipe> m_distribution;

    bool operator==(const CExperimentPoints&) const = default;
};

// What each step and iteration changes beside the codebook's arrays and the points'
// assignments: a failed one and Undo put it back whole.
struct CStepCounts {
    std::int32_t m_nStep = 0;
    std::int32_t m_nCentroids = 0;
    double m_dMeanError = 0.0;
    double m_dTotalError = 0.0;
    // Beside the two errors: the mean over the points of the squared distance to
    // the entry the error's search found nearest.
    double m_dSquaredError = 0.0;
    // Lloyd iterations since the last step, and the squared error before the last
    // of them (what the LBG rule compares with).
    std::int32_t m_nIteration = 0;
    double m_dSquaredErrorBefore = 0.0;
    // How the codebook was started (Split: by the steps alone) and with how many
    // entries; the steps after a start double that count.
    CodebookStart::Kind m_startKind = CodebookStart::Kind::Split;
    std::int32_t m_nStartEntries = 0;

    bool operator==(const CStepCounts&) const = default;
};

// The codebook's arrays, which each step and iteration makes anew.
struct CCodebookArrays {
    CCodebookArrays() = default;
    explicit CCodebookArrays(CStepMemory* pMemory)
        : m_pCentroidPix(CStepAllocator<CPoint>(pMemory)), m_pCodebook(CStepAllocator<FPoint>(pMemory)),
          m_pPrevCodebook(CStepAllocator<FPoint>(pMemory)),
          m_assigningCodebook(CStepAllocator<FPoint>(pMemory)) {}

    CStepArray<CPoint> m_pCentroidPix;
    CStepArray<FPoint> m_pCodebook;
    CStepArray<FPoint> m_pPrevCodebook;
    // The codebook the last step or iteration assigned the points with (a step's
    // split, an iteration's codebook before it moved), so that the view can show the
    // assignment and the move apart. A copy beside the arithmetic, which never reads
    // it; empty where unknown (before the first split, after Open, or without memory).
    CStepArray<FPoint> m_assigningCodebook;

    bool operator==(const CCodebookArrays&) const = default;
};

// The whole experiment. It has no members of its own: each belongs to a part.
struct CExperimentState : CExperimentParams, CExperimentPoints, CStepCounts, CCodebookArrays {
    CExperimentState() = default;
    // A fresh experiment whose codebook's arrays lie in pMemory.
    explicit CExperimentState(CStepMemory* pMemory) : CCodebookArrays(pMemory) {}

    bool operator==(const CExperimentState&) const = default;
};

static_assert(sizeof(CExperimentState) == sizeof(CExperimentParams) + sizeof(CExperimentPoints) +
                                              sizeof(CStepCounts) + sizeof(CCodebookArrays),
              "every member of the experiment belongs to one of its parts");
