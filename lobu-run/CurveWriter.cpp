/*
 * Chooses a curve's format from its path and fills a string with the file's bytes, writing nothing
 * to disk; CSV cannot fail here, pictures can.
 */
#include "lobu-run/CurveWriter.h"

#include <algorithm>
#include <cctype>

std::optional<CurveFormat> CurveFormatOf(const std::string& path) {
    // Stopping at a slash too keeps a folder's dot out: "run.csv/curve" finds the slash and names
    // no format.
    const auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.')
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    // Taken as unsigned char, since tolower is undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "csv")
        return CurveFormat::Csv;
    if (ext == "svg")
        return CurveFormat::Svg;
    if (ext == "png")
        return CurveFormat::Png;
    return std::nullopt;
}

bool DrawCurve(const CurveData& data, CurveFormat format, const std::string& path, std::string& contents) {
    if (format == CurveFormat::Csv) {
        contents = CurveCsv(data);
        return true;
    }
    return DrawCurvePicture(data, format, path, contents);
}
