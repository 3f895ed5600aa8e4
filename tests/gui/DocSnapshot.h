// Everything an experiment holds, bit for bit, so a test can tell that a failed
// command left a document exactly as it was.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "experiment/Random.h"
#include "experiment/lobuDoc.h"

namespace shelltest {

inline bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

template <class T> bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// The first n entries only: what lies past a count is left over from before.
template <class T> bool SameLiveBits(const std::vector<T>& a, const std::vector<T>& b, std::int32_t n) {
    const auto k = static_cast<std::size_t>(n < 0 ? 0 : n);
    return a.size() >= k && b.size() >= k && (k == 0 || std::memcmp(a.data(), b.data(), k * sizeof(T)) == 0);
}

struct DocSnapshot {
    explicit DocSnapshot(const CLobuDoc& d)
        : dThreshold(d.m_dThreshold), bExperiment(d.m_bExperiment), nMaxSteps(d.m_nMaxSteps),
          nPoints(d.m_nPoints), pointPix(d.m_pPointPix),
          centroidPix(d.m_pCentroidPix.begin(), d.m_pCentroidPix.end()), nHeight(d.m_nHeight),
          nWidth(d.m_nWidth), nStep(d.m_nStep), codebook(d.m_pCodebook.begin(), d.m_pCodebook.end()),
          points(d.m_pPoints), prevCodebook(d.m_pPrevCodebook.begin(), d.m_pPrevCodebook.end()),
          nCentroids(d.m_nCentroids), dMeanError(d.m_dMeanError), dTotalError(d.m_dTotalError),
          dSquaredError(d.m_dSquaredError), nIteration(d.m_nIteration),
          dSquaredErrorBefore(d.m_dSquaredErrorBefore), title(d.GetTitle()), path(d.GetPathName()),
          bModified(d.IsModified()), nRandomState(GetRandomState()),
          assigningCodebook(d.m_assigningCodebook.begin(), d.m_assigningCodebook.end()) {}

    // The first field that differs, or empty. With bLiveOnly the codebook arrays
    // count only up to the codebook size.
    std::string Diff(const DocSnapshot& o, bool bLiveOnly = false) const {
        auto same = [&](const auto& a, const auto& b) {
            return bLiveOnly ? nCentroids == o.nCentroids && SameLiveBits(a, b, nCentroids) : SameBits(a, b);
        };
        if (!SameBits(dThreshold, o.dThreshold))
            return "m_dThreshold";
        if (bExperiment != o.bExperiment)
            return "m_bExperiment";
        if (nMaxSteps != o.nMaxSteps)
            return "m_nMaxSteps";
        if (nPoints != o.nPoints)
            return "m_nPoints";
        if (!SameBits(pointPix, o.pointPix))
            return "m_pPointPix";
        if (!same(centroidPix, o.centroidPix))
            return "m_pCentroidPix";
        if (nHeight != o.nHeight)
            return "m_nHeight";
        if (nWidth != o.nWidth)
            return "m_nWidth";
        if (nStep != o.nStep)
            return "m_nStep";
        if (!same(codebook, o.codebook))
            return "m_pCodebook";
        if (!SameBits(points, o.points))
            return "m_pPoints";
        if (!same(prevCodebook, o.prevCodebook))
            return "m_pPrevCodebook";
        if (nCentroids != o.nCentroids)
            return "m_nCentroids";
        if (!SameBits(dMeanError, o.dMeanError))
            return "m_dMeanError";
        if (!SameBits(dTotalError, o.dTotalError))
            return "m_dTotalError";
        if (!SameBits(dSquaredError, o.dSquaredError))
            return "m_dSquaredError";
        if (nIteration != o.nIteration)
            return "m_nIteration";
        if (!SameBits(dSquaredErrorBefore, o.dSquaredErrorBefore))
            return "m_dSquaredErrorBefore";
        if (title != o.title)
            return "title";
        if (path != o.path)
            return "path";
        if (bModified != o.bModified)
            return "modified";
        // The one random source: a command undone must give back its draws too.
        if (nRandomState != o.nRandomState)
            return "random state";
        // What the view shows the last step's phases from, kept beside the arithmetic.
        if (!SameBits(assigningCodebook, o.assigningCodebook))
            return "m_assigningCodebook";
        return {};
    }

    double dThreshold;
    bool bExperiment;
    std::int32_t nMaxSteps, nPoints;
    std::vector<CPoint> pointPix, centroidPix;
    std::int32_t nHeight, nWidth, nStep;
    std::vector<FPoint> codebook, points, prevCodebook;
    std::int32_t nCentroids;
    double dMeanError, dTotalError;
    double dSquaredError;
    std::int32_t nIteration;
    double dSquaredErrorBefore;
    std::string title, path;
    bool bModified;
    std::uint32_t nRandomState;
    std::vector<FPoint> assigningCodebook;
};

// Each array the size its count says, and the step and the codebook size agreeing:
// step s has built a codebook of 2^(s-1) entries. Empty when all holds.
inline std::string Inconsistency(const CLobuDoc& d) {
    if (!d.IsConsistent())
        return "an array does not match its count";
    const auto n = static_cast<std::size_t>(d.m_nPoints);
    if (d.m_bExperiment && (d.m_pPoints.size() != n || d.m_pPointPix.size() != n))
        return "point arrays";
    if (d.m_nStep < 0 || d.m_nStep > 31)
        return "step " + std::to_string(d.m_nStep);
    const std::int64_t expected = d.m_nStep == 0 ? 0 : std::int64_t(1) << (d.m_nStep - 1);
    if (d.m_nCentroids != expected)
        return "step " + std::to_string(d.m_nStep) + " with " + std::to_string(d.m_nCentroids) + " entries";
    for (const FPoint& p : d.m_pPoints)
        if (d.m_nCentroids > 0 && (p.nCentroid < 0 || p.nCentroid >= d.m_nCentroids))
            return "a point assigned outside the codebook";
    return {};
}

} // namespace shelltest
