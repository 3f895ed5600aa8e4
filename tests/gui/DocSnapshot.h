// Everything an experiment holds, bit for bit, so a test can tell that a failed
// command left a document exactly as it was.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "experiment/ExperimentState.h"
#include "experiment/Random.h"
#include "experiment/lobuDoc.h"

namespace shelltest {

inline bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

template <class T, class A> bool SameBits(const std::vector<T, A>& a, const std::vector<T, A>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline bool SameBits(const std::optional<DataFit::Mapping>& a, const std::optional<DataFit::Mapping>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (SameBits(a->dScale, b->dScale) && SameBits(a->dOffsetX, b->dOffsetX) &&
                   SameBits(a->dOffsetY, b->dOffsetY)));
}

template <class T>
requires std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, SignalSource::Signal>
bool SameBits(const T& a, const T& b) {
    return a == b;
}

// The first n entries only: what lies past a count is left over from before.
template <class T, class A>
bool SameLiveBits(const std::vector<T, A>& a, const std::vector<T, A>& b, std::int32_t n) {
    const auto k = static_cast<std::size_t>(n < 0 ? 0 : n);
    return a.size() >= k && b.size() >= k && (k == 0 || std::memcmp(a.data(), b.data(), k * sizeof(T)) == 0);
}

// The first member of two experiments that differs, bit for bit, or empty. Each part
// is taken apart whole: a member added to it without a name here does not compile.
// With bLiveOnly the codebook's arrays count only up to the codebook size.
inline std::string ExperimentDiff(const CExperimentState& a, const CExperimentState& b,
                                  bool bLiveOnly = false) {
    std::string diff;
    auto check = [&diff](bool bSame, const char* pszName) {
        if (diff.empty() && !bSame)
            diff = pszName;
    };
    {
        const auto& [threshold, maxSteps, points, splitOffset, splitFixed] =
            static_cast<const CExperimentParams&>(a);
        const auto& [threshold2, maxSteps2, points2, splitOffset2, splitFixed2] =
            static_cast<const CExperimentParams&>(b);
        check(SameBits(splitOffset, splitOffset2), "m_fSplitOffset");
        check(splitFixed == splitFixed2, "m_bSplitFixed");
        check(SameBits(threshold, threshold2), "m_dThreshold");
        check(maxSteps == maxSteps2, "m_nMaxSteps");
        check(points == points2, "m_nPoints");
    }
    {
        const auto& [experiment, pts, pix, width, height, areaWidth, areaHeight, dataFile, fitPending, fit,
                     signal, distribution] = static_cast<const CExperimentPoints&>(a);
        const auto& [experiment2, pts2, pix2, width2, height2, areaWidth2, areaHeight2, dataFile2,
                     fitPending2, fit2, signal2, distribution2] = static_cast<const CExperimentPoints&>(b);
        check(experiment == experiment2, "m_bExperiment");
        check(SameBits(pts, pts2), "m_pPoints");
        check(SameBits(pix, pix2), "m_pPointPix");
        check(width == width2, "m_nWidth");
        check(height == height2, "m_nHeight");
        check(areaWidth == areaWidth2, "m_nAreaWidth");
        check(areaHeight == areaHeight2, "m_nAreaHeight");
        check(dataFile == dataFile2, "m_bDataFile");
        check(fitPending == fitPending2, "m_bFitPending");
        check(SameBits(fit, fit2), "m_fit");
        check(SameBits(signal, signal2), "m_signal");
        check(distribution == distribution2, "m_distribution");
    }
    {
        const auto& [step, centroids, mean, total, squared, iteration, before, startKind, startEntries] =
            static_cast<const CStepCounts&>(a);
        const auto& [step2, centroids2, mean2, total2, squared2, iteration2, before2, startKind2,
                     startEntries2] = static_cast<const CStepCounts&>(b);
        check(step == step2, "m_nStep");
        check(centroids == centroids2, "m_nCentroids");
        check(SameBits(mean, mean2), "m_dMeanError");
        check(SameBits(total, total2), "m_dTotalError");
        check(SameBits(squared, squared2), "m_dSquaredError");
        check(iteration == iteration2, "m_nIteration");
        check(SameBits(before, before2), "m_dSquaredErrorBefore");
        check(startKind == startKind2, "m_startKind");
        check(startEntries == startEntries2, "m_nStartEntries");
    }
    {
        const auto& [centroidPix, codebook, prevCodebook, assigning] = static_cast<const CCodebookArrays&>(a);
        const auto& [centroidPix2, codebook2, prevCodebook2, assigning2] =
            static_cast<const CCodebookArrays&>(b);
        auto same = [&](const auto& x, const auto& y) {
            return bLiveOnly ? a.m_nCentroids == b.m_nCentroids && SameLiveBits(x, y, a.m_nCentroids)
                             : SameBits(x, y);
        };
        check(same(centroidPix, centroidPix2), "m_pCentroidPix");
        check(same(codebook, codebook2), "m_pCodebook");
        check(same(prevCodebook, prevCodebook2), "m_pPrevCodebook");
        // What the view shows the last step's phases from, kept beside the arithmetic.
        check(SameBits(assigning, assigning2), "m_assigningCodebook");
    }
    return diff;
}

// A document's experiment with what the shell shows of the document and the one
// random source: a command undone must give back its draws too.
struct DocSnapshot {
    explicit DocSnapshot(const CLobuDoc& d)
        : state(d.State()), title(d.GetTitle()), path(d.GetPathName()), bModified(d.IsModified()),
          nRandomState(GetRandomState()) {}

    // The first field that differs, or empty. With bLiveOnly the codebook arrays
    // count only up to the codebook size.
    std::string Diff(const DocSnapshot& o, bool bLiveOnly = false) const {
        std::string d = ExperimentDiff(state, o.state, bLiveOnly);
        if (!d.empty())
            return d;
        if (title != o.title)
            return "title";
        if (path != o.path)
            return "path";
        if (bModified != o.bModified)
            return "modified";
        if (nRandomState != o.nRandomState)
            return "random state";
        return {};
    }

    CExperimentState state;
    std::string title, path;
    bool bModified;
    std::uint32_t nRandomState;
};

// Each array the size its count says, and the step and the codebook size agreeing:
// step s has built a codebook of 2^(s-1) entries, or K 2^s from a start of K.
// Empty when all holds.
inline std::string Inconsistency(const CLobuDoc& d) {
    if (!d.IsConsistent())
        return "an array does not match its count";
    const auto n = static_cast<std::size_t>(d.m_nPoints);
    if (d.m_bExperiment && (d.m_pPoints.size() != n || d.m_pPointPix.size() != n))
        return "point arrays";
    if (d.m_nStep < 0 || d.m_nStep > 31)
        return "step " + std::to_string(d.m_nStep);
    const std::int64_t expected = d.m_startKind != CodebookStart::Kind::Split
                                      ? std::int64_t(d.m_nStartEntries) << d.m_nStep
                                  : d.m_nStep == 0 ? 0
                                                   : std::int64_t(1) << (d.m_nStep - 1);
    if (d.m_nCentroids != expected)
        return "step " + std::to_string(d.m_nStep) + " with " + std::to_string(d.m_nCentroids) + " entries";
    for (const FPoint& p : d.m_pPoints)
        if (d.m_nCentroids > 0 && (p.nCentroid < 0 || p.nCentroid >= d.m_nCentroids))
            return "a point assigned outside the codebook";
    return {};
}

} // namespace shelltest
