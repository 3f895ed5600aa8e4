/*
 * Collects one row of errors per step and writes the rows as CSV beside the hexagon bound for the
 * same codebook size. AddStep fills the rows as the document advances, and CurveCsv later reads
 * them, computing each bound from Area and the row's entry count. The signal column appears in
 * header and rows under the same condition, so the columns line up.
 */
#include "experiment/DistortionCurve.h"

#include <cmath>
#include <cstdio>

#include "experiment/lobuDoc.h"

void CurveData::AddStep(const CLobuDoc& doc) {
    // With rows 1 to 5 and the document back at step 3, rows 5, 4 and 3 go and a new 3 is added,
    // so step numbers strictly rise.
    while (!steps.empty() && steps.back().nStep >= doc.m_nStep)
        steps.pop_back();
    steps.push_back({doc.m_nStep, doc.m_nCentroids, doc.m_dTotalError, doc.m_dMeanError});
}

double CurveData::Area() const {
    // A negative height spreads the points below the axis: the area is the same.
    return std::fabs(static_cast<double>(nWidth) * static_cast<double>(nHeight));
}

double HexagonOptimum(double dArea, std::int64_t nEntries) {
    return kHexagonMeanDistance * std::sqrt(dArea / static_cast<double>(nEntries));
}

bool OptimumApplies(std::int32_t nPoints, std::int64_t nEntries) {
    // The product is 64-bit. For 10000 points, 512 entries pass (5120) and 1024 do not (10240).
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
    csv += '\n';
    for (const CurveStep& s : data.steps) {
        char line[200];
        int n = std::snprintf(line, sizeof line, "%d,%d,%.17g,%.17g,%.17g", s.nStep, s.nEntries,
                              s.dTotalError, s.dMeanError, HexagonOptimum(data.Area(), s.nEntries));
        if (!data.signalFigure.empty())
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ",%.17g", s.dDecibels);
        csv.append(line, static_cast<std::size_t>(n));
        csv += '\n';
    }
    return csv;
}
