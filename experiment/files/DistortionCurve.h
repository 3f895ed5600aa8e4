// The distortion curve of an experiment: the errors after every step and every Lloyd
// iteration against the codebook size, beside the best any quantizer can do for
// uniform points. Shared by lobu-run's --curve and the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CurveStep {
    std::int32_t nStep;
    std::int32_t nEntries;
    double dTotalError;
    double dMeanError;
    // The rebuilt signal's PSNR or SNR in dB, for an image's or a sound's points.
    double dDecibels = 0;
    // 0 for the step itself, else the Lloyd iteration after it.
    std::int32_t nIteration = 0;
    // The mean squared error, where it was measured.
    std::optional<double> dSquaredError = std::nullopt;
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
    // Points from a file: its name and the data's own area, for the chart's legend
    // (the window's: none).
    std::string source = {};
    double dSourceWidth = 0;
    double dSourceHeight = 0;

    // A step's or an iteration's row, keyed by its step and iteration: rows of that
    // key and beyond, left from before the document went back, give way.
    void AddStep(const CurveStep& row);
    // The points' variance measured apart, where the first step's row cannot give it
    // (a codebook started with K entries).
    std::optional<double> dVariance = std::nullopt;
    bool operator==(const CurveData&) const = default;
    // The area the points were spread over.
    double Area() const;
    // The points' variance: the mean squared error of the one-entry codebook, from
    // the first step's row; none where that row is missing (a continued experiment)
    // or unmeasured.
    std::optional<double> Variance() const;
};

// The signal-to-noise ratio of a row, 10 log10(variance / squared error) in dB:
// +infinity for a squared error of 0, none where either figure is missing or the
// variance is 0 (all points alike: no signal to speak of).
std::optional<double> SnrDecibels(const CurveData& data, const CurveStep& row);
// The rate of a codebook of K entries in the plane: log2(K) / 2 bits per dimension.
double RatePerDimension(std::int64_t nEntries);
// The reference slope of the signal-to-noise ratio: 20 log10(2) dB per bit.
constexpr double kDecibelsPerBit = 6.0205999132796239;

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
// for every step and iteration at full precision, the signal's figure where there is
// one, then iteration,mean_squared_error,snr_db,rate. A figure not measured is an
// empty field; an SNR without error is "inf".
std::string CurveCsv(const CurveData& data);
