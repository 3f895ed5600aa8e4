// The distortion curve of an experiment: the errors after every step against the
// codebook size, beside the best any quantizer can do for uniform points. Shared by
// lobu-run's --curve and the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CLobuDoc;

struct CurveStep {
    std::int32_t nStep;
    std::int32_t nEntries;
    double dTotalError;
    double dMeanError;
    // The rebuilt signal's PSNR or SNR in dB, for an image's or a sound's points.
    double dDecibels = 0;
    bool operator==(const CurveStep&) const = default;
};

struct CurveData {
    std::optional<std::uint32_t> seed; // none: the clock's
    std::int32_t nPoints = 0;
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::vector<CurveStep> steps;
    std::optional<double> fitScale; // the points were fitted to the area by this scale
    // The points were spread uniformly by the random source: only then does the
    // hexagon bound describe them.
    bool bUniform = false;
    // The column of the rebuilt signal's figure ("psnr" or "snr"); none for other points.
    std::string signalFigure = {};

    // The document's step as a row, keyed by its number: rows of that step and beyond,
    // left from before the step count went back, give way to it.
    void AddStep(const CLobuDoc& doc);
    bool operator==(const CurveData&) const = default;
    // The area the points were spread over.
    double Area() const;
};

// No quantizer of K entries on an area A does better than about this mean
// distance for points spread uniformly: every cell at best a regular hexagon,
// whose mean distance from its centre is 0.3772 times the root of its area.
double HexagonOptimum(double dArea, std::int64_t nEntries);
constexpr double kHexagonMeanDistance = 0.3772;

// The bound describes a continuum; for a sample it holds only while every cell
// still holds many points.
bool OptimumApplies(std::int32_t nPoints, std::int64_t nEntries);
constexpr int kPointsPerEntryForOptimum = 10;

// The curve as CSV: a header line, then step,entries,total_error,mean_error,optimum
// for every step at full precision, and the signal's figure where there is one.
std::string CurveCsv(const CurveData& data);
