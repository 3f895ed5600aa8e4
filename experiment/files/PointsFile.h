// Reading a data set of one's own: points in the plane from text, one `x,y` (or
// `x y`) a line. Holds no Qt and no document, so tests and the fuzzer use it alone.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/FPoint.h"
#include "platform/FileStream.h"

namespace PointsFile {

// What one line holds once comments and blanks are set aside.
enum class LineKind { Empty, Point, Header, Malformed, NotFinite };

// Reads one line (its line feed removed). A line is a header only where the caller
// allows one and no field on it is, or looks like, a number. `why` explains a
// Malformed or NotFinite line.
LineKind ParseLine(std::string_view line, bool bHeaderAllowed, FPoint& point, std::string& why);

// The common line, two plain decimals (digits and a point, perhaps a leading '-')
// apart by a comma or blanks, read fast: the line from `first` to its line feed or
// to `last`. Returns where it ends (the line feed, or last), with the point as
// ParseLine reads it; null for any other line, which ParseLine reads.
const char* ReadPlainLine(const char* first, const char* last, FPoint& point);

struct Result {
    std::vector<FPoint> points;
    bool bOk = false;
    std::int64_t nLine = 0; // where the failure is: 1-based
    std::string message;    // what is wrong there
    // The first line past the header holds a point, or two numbers beyond single
    // precision: the file is meant as points, whatever fails later.
    bool bPoints = false;
};

// Reads every line of `in`. Fails on the first malformed or non-finite line, on
// more than nMaxPoints points, on a read error, and when no point is found.
Result Read(std::istream& in, std::uint64_t nMaxPoints);

} // namespace PointsFile

namespace PointsFile {

// Reads a named file, or standard input for "-". On failure `error` says where:
// "FILE:LINE: what", or why the file could not be opened.
bool ReadFile(const std::string& path, std::uint64_t nMaxPoints, std::vector<FPoint>& points,
              std::string& error);

// The smallest plotting area from the origin in which the view draws every point
// (column trunc(x) < width, row height - trunc(y) >= 0), at least 1 by 1 and at most
// the given bounds.
void Extent(const std::vector<FPoint>& points, std::int32_t nMaxWidth, std::int32_t nMaxHeight,
            std::int32_t& nWidth, std::int32_t& nHeight);

// Opens a named file to read, a folder refused; on failure `error` says why. A
// named pipe is waited on until a writer comes, and then read as it writes.
bool OpenToRead(const std::string& path, CFileInStream& file, std::string& error);

// Text from a file as a one-line message shows it: quoted, at most 60 characters,
// anything unprintable as '?'.
std::string Quote(std::string_view s);

} // namespace PointsFile
