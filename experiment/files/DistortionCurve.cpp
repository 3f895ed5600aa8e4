/*
 * Keeps the rows of a distortion curve in order and works out the figures that go with them, down
 * to the CSV text. AddStep puts rows in; SnrDecibels measures a row against what Variance finds,
 * and CurveCsv computes each row's derived figures as it prints them. A squared error or variance
 * that was not measured stays an empty optional, never a zero, since a squared error of zero means
 * a perfect fit.
 */
#include "experiment/files/DistortionCurve.h"

#include <cmath>
#include <cstdio>

// Keeps the rows strictly ascending by step, then iteration: with (2,0), (2,1), (3,0) held, adding
// (2,1) drops the last two first.
void CurveData::AddStep(const CurveStep& row) {
    while (!steps.empty() && (steps.back().nStep > row.nStep ||
                              (steps.back().nStep == row.nStep && steps.back().nIteration >= row.nIteration)))
        steps.pop_back();
    steps.push_back(row);
}

std::optional<double> CurveData::Variance() const {
    if (dVariance)
        return dVariance;
    for (const CurveStep& s : steps)
        if (s.nEntries == 1 && s.nIteration == 0)
            return s.dSquaredError;
    return std::nullopt;
}

std::optional<double> SnrDecibels(const CurveData& data, const CurveStep& row) {
    const std::optional<double> variance = data.Variance();
    // Written as !(x > 0) so that a NaN is turned away as well.
    if (!variance || !row.dSquaredError || !(*variance > 0) || !std::isfinite(*variance))
        return std::nullopt;
    if (*row.dSquaredError == 0)
        return INFINITY;
    // A variance of 100 and a squared error of 1 give 20 dB.
    return 10 * std::log10(*variance / *row.dSquaredError);
}

// 256 entries take 8 bits for two coordinates, 4 for each.
double RatePerDimension(std::int64_t nEntries) {
    return std::log2(static_cast<double>(nEntries)) / 2;
}

double CurveData::Area() const {
    // A negative height spreads the points below the axis: the area is the same.
    return std::fabs(static_cast<double>(nWidth) * static_cast<double>(nHeight));
}

// An area of 10000 with 100 entries gives 0.3772 * 10 = 3.772.
double HexagonOptimum(double dArea, std::int64_t nEntries) {
    return kHexagonMeanDistance * std::sqrt(dArea / static_cast<double>(nEntries));
}

// 1000 points bear the bound up to 100 entries.
bool OptimumApplies(std::int32_t nPoints, std::int64_t nEntries) {
    return nEntries >= 1 && nEntries * kPointsPerEntryForOptimum <= nPoints;
}

std::string CurveCsv(const CurveData& data) {
    // %.17g gives back the very doubles the status line formats.
    std::string csv;
    if (data.fitScale) {
        char line[160];
        const int n = std::snprintf(
            line, sizeof line, "# fitted: pixels are the data's units times %.17g; divide the errors by it\n",
            *data.fitScale);
        csv.append(line, static_cast<std::size_t>(n));
    }
    csv += "step,entries,total_error,mean_error,optimum";
    if (!data.signalFigure.empty())
        csv += "," + data.signalFigure;
    csv += ",iteration,mean_squared_error,snr_db,rate\n";
    for (const CurveStep& s : data.steps) {
        // Room for the longest row: %.17g takes at most 24 characters and an int 11, so n stays a
        // valid offset into line.
        char line[400];
        int n = std::snprintf(line, sizeof line, "%d,%d,%.17g,%.17g,%.17g", s.nStep, s.nEntries,
                              s.dTotalError, s.dMeanError, HexagonOptimum(data.Area(), s.nEntries));
        if (!data.signalFigure.empty())
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ",%.17g", s.dDecibels);
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ",%d,", s.nIteration);
        if (s.dSquaredError)
            n +=
                std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%.17g", *s.dSquaredError);
        // Written with or without a value before it, so the columns keep their places: iteration 0
        // of 256 entries, unmeasured, ends in "0,,,4".
        line[n++] = ',';
        // Infinity is spelled out here because C lets printf write it as "inf" or "infinity".
        if (const std::optional<double> snr = SnrDecibels(data, s))
            n += std::isinf(*snr)
                     ? std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "inf")
                     : std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%.17g", *snr);
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ",%.17g",
                           RatePerDimension(s.nEntries));
        csv.append(line, static_cast<std::size_t>(n));
        csv += '\n';
    }
    return csv;
}
