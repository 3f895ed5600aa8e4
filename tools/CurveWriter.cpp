/*
 * Gathers one record per finished step and writes the run as a distortion curve. The path's
 * extension picks the format: CSV is written here, and the picture formats go to a separate
 * picture writer. Each CSV row sets a step's measured mean error beside the theoretical optimum
 * for its number of entries, worked out from the plotting area.
 */
#include "tools/CurveWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "experiment/lobuDoc.h"

void CurveData::AddStep(const CLobuDoc& doc) {
    steps.push_back({doc.m_nStep, doc.m_nCentroids, doc.m_dTotalError, doc.m_dMeanError});
}

double CurveData::Area() const {
    // A negative height spreads the points below the axis: the area is the same.
    return std::fabs(static_cast<double>(nWidth) * static_cast<double>(nHeight));
}

std::optional<CurveFormat> CurveFormatOf(const std::string& path) {
    // Searching for a slash as well keeps a dot in a folder name from counting: "out.d/curve"
    // stops at the slash and gives none, while "out.d/curve.PNG" gives "png".
    const auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.')
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "csv")
        return CurveFormat::Csv;
    if (ext == "svg")
        return CurveFormat::Svg;
    if (ext == "png")
        return CurveFormat::Png;
    return std::nullopt;
}

// Goes with the square root of the area per entry, so four times the entries halve it. nEntries
// must not be 0.
double HexagonOptimum(double dArea, std::int64_t nEntries) {
    return kHexagonMeanDistance * std::sqrt(dArea / static_cast<double>(nEntries));
}

bool OptimumApplies(std::int32_t nPoints, std::int64_t nEntries) {
    return nEntries >= 1 && nEntries * kPointsPerEntryForOptimum <= nPoints;
}

namespace {

bool WriteCsv(const CurveData& data, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "lobu-run: cannot write %s: the file could not be opened\n", path.c_str());
        return false;
    }
    // %.17g gives back the very doubles the status line formats.
    if (data.fitScale)
        std::fprintf(f, "# fitted: pixels are the data's units times %.17g; divide the errors by it\n",
                     *data.fitScale);
    std::fputs("step,entries,total_error,mean_error,optimum\n", f);
    for (const CurveStep& s : data.steps)
        std::fprintf(f, "%d,%d,%.17g,%.17g,%.17g\n", s.nStep, s.nEntries, s.dTotalError, s.dMeanError,
                     HexagonOptimum(data.Area(), s.nEntries));
    // Read before fclose, which ends the stream. fclose flushes what is still buffered, so a full
    // disk may show only there.
    const bool bFailed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || bFailed) {
        std::fprintf(stderr, "lobu-run: cannot write %s: the file could not be written\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

bool WriteCurve(const CurveData& data, CurveFormat format, const std::string& path) {
    if (format == CurveFormat::Csv)
        return WriteCsv(data, path);
    return WriteCurvePicture(data, format, path);
}
