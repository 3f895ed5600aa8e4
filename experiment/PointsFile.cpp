/*
 * Turns text with one x and y pair a line into points, and sizes an area to hold them. ReadFile
 * opens a path through OpenToRead or takes standard input, and hands the stream to Read, which
 * passes each line to ParseLine and stops at the first one it cannot accept. A failure travels up
 * as a line number and a message, and ReadFile puts the source's name in front. Reading is all or
 * nothing: the caller's vector is replaced after the whole input has parsed.
 */
#include "experiment/PointsFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace PointsFile {

namespace {

// The carriage return counts as a blank because files are opened in binary, so a line ending in CR
// LF still carries it. The line feed is absent since getline has already removed it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

enum class NumberKind { Finite, NotFinite, NotANumber };

// A whole field as a number in the C locale, rounded once to single precision.
NumberKind ParseNumber(std::string_view s, float& value) {
    // from_chars takes a minus but no plus, so one leading plus is dropped here. "+5" reads as 5,
    // while "+-5" keeps its plus and is refused.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+')
        s.remove_prefix(1);
    if (s.empty())
        return NumberKind::NotANumber;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    // The pointer test demands that the whole field was used: "12abc" stops at the a and is no
    // number.
    if (res.ptr != last || (res.ec != std::errc() && res.ec != std::errc::result_out_of_range))
        return NumberKind::NotANumber;
    // Out of range, from_chars leaves value as it was, so each path to Finite below must set it.
    if (res.ec == std::errc::result_out_of_range) {
        // Either beyond the largest single or below half its least step: the
        // second rounds to a zero of the number's sign.
        double wide = 0;
        const auto dres = std::from_chars(first, last, wide, std::chars_format::general);
        // An out-of-range single is either huge or tiny, so 1.0 separates the two: 1e-60 becomes
        // 0, 1e60 falls through to NotFinite.
        if (dres.ec == std::errc() && std::fabs(wide) < 1.0) {
            value = std::signbit(wide) ? -0.0f : 0.0f;
            return NumberKind::Finite;
        }
        if (dres.ec == std::errc::result_out_of_range && dres.ptr == last) {
            // Beyond even double: tell a tiny exponent from a huge one.
            const auto e = s.find_first_of("eE");
            // With no value to compare, the exponent's sign decides: 1e-400 becomes 0, 1e400 does
            // not.
            if (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-') {
                value = s.front() == '-' ? -0.0f : 0.0f;
                return NumberKind::Finite;
            }
        }
        return NumberKind::NotFinite;
    }
    // from_chars also reads "inf" and "nan" without an error; they are caught here.
    return std::isfinite(value) ? NumberKind::Finite : NumberKind::NotFinite;
}

// Tells a damaged number from a word by its first character, so that a first line such as
// "12abc,7x" is reported as malformed rather than skipped as a header.
bool LooksNumeric(std::string_view field) {
    if (field.empty())
        return false;
    const char c = field.front();
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

// Sets point for LineKind::Point alone, and why for Malformed and NotFinite alone. A '#' starts a
// comment anywhere in the line, so a line holding nothing else is Empty.
LineKind ParseLine(std::string_view line, bool bHeaderAllowed, FPoint& point, std::string& why) {
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty())
        return LineKind::Empty;

    // Fields: split at commas when there is one, otherwise at runs of blanks.
    std::vector<std::string_view> fields;
    if (line.find(',') != std::string_view::npos) {
        std::size_t start = 0;
        for (;;) {
            const auto comma = line.find(',', start);
            // At the last field comma is npos and the count is huge; substr cuts it to the end of
            // the line. Empty fields are kept, so "1,2," has three and is refused.
            fields.push_back(Trim(line.substr(start, comma - start)));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    } else {
        std::size_t i = 0;
        while (i < line.size()) {
            std::size_t j = i;
            while (j < line.size() && !IsBlank(line[j]))
                ++j;
            fields.push_back(line.substr(i, j - i));
            while (j < line.size() && IsBlank(line[j]))
                ++j;
            i = j;
        }
    }

    float values[2] = {0, 0};
    NumberKind kinds[2] = {NumberKind::NotANumber, NumberKind::NotANumber};
    bool bAnyNumber = false;
    // Every field is examined, beyond the two stored as well, because a number anywhere rules out
    // a header.
    for (std::size_t f = 0; f < fields.size(); ++f) {
        float v = 0;
        const NumberKind k = ParseNumber(fields[f], v);
        bAnyNumber = bAnyNumber || k != NumberKind::NotANumber || LooksNumeric(fields[f]);
        if (f < 2) {
            values[f] = v;
            kinds[f] = k;
        }
    }
    if (bHeaderAllowed && !bAnyNumber)
        return LineKind::Header;
    if (fields.size() != 2 || kinds[0] == NumberKind::NotANumber || kinds[1] == NumberKind::NotANumber) {
        why = "expected two numbers, x and y, not " + Quote(line);
        return LineKind::Malformed;
    }
    for (int f = 0; f < 2; ++f) {
        if (kinds[f] == NumberKind::NotFinite) {
            why = Quote(fields[f]) + " is not a finite number in single precision";
            return LineKind::NotFinite;
        }
    }
    point.x = values[0];
    point.y = values[1];
    point.nCentroid = 0;
    return LineKind::Point;
}

// The first line that is neither empty nor a header settles bPoints, even if that line then fails,
// so a caller can still tell whether the input began as points.
Result Read(std::istream& in, std::uint64_t nMaxPoints) {
    // Longer lines than this are no one's data; they are refused before they are held.
    constexpr std::streamsize kLineMax = 65536;
    const auto buf = std::make_unique<char[]>(kLineMax);
    Result r;
    bool bHeaderAllowed = true;
    bool bHeader = false;
    bool bData = false;
    std::int64_t nLine = 0;
    // Moves r out, so each use must return at once. The points go, but bPoints stays.
    auto fail = [&](std::string message) {
        r.points.clear();
        r.points.shrink_to_fit();
        r.nLine = nLine;
        r.message = std::move(message);
        return std::move(r);
    };
    for (;;) {
        in.getline(buf.get(), kLineMax);
        const std::streamsize n = in.gcount();
        // A last line without a line feed sets eof yet has n above 0, so it is still parsed.
        if (n == 0 && (in.eof() || in.bad()))
            break;
        ++nLine;
        // getline sets failbit without eof when the buffer fills before a line feed turns up.
        if (in.fail() && !in.eof() && !in.bad())
            return fail("the line is longer than " + std::to_string(kLineMax - 1) + " characters");
        // gcount counts the line feed that getline consumed.
        const std::size_t len =
            !in.eof() && n > 0 ? static_cast<std::size_t>(n - 1) : static_cast<std::size_t>(n);
        std::string why;
        FPoint p;
        const LineKind kind = ParseLine(std::string_view(buf.get(), len), bHeaderAllowed, p, why);
        if (!bData && kind != LineKind::Empty && kind != LineKind::Header) {
            bData = true;
            r.bPoints = kind == LineKind::Point || kind == LineKind::NotFinite;
        }
        switch (kind) {
        case LineKind::Empty:
            // Skips the reset of bHeaderAllowed below, so a header may follow blank or comment
            // lines.
            continue;
        case LineKind::Header:
            bHeader = true;
            break;
        case LineKind::Point:
            if (r.points.size() >= nMaxPoints)
                return fail("more points than the memory bound allows (" + std::to_string(nMaxPoints) + ")");
            r.points.push_back(p);
            break;
        case LineKind::Malformed:
        case LineKind::NotFinite:
            return fail(why);
        }
        bHeaderAllowed = false;
        if (in.eof() || in.bad())
            break;
    }
    if (in.bad())
        return fail("the file could not be read to its end");
    if (r.points.empty()) {
        // Points at the line after the last one read: 1 for an empty input.
        ++nLine;
        return fail(bHeader ? "no points after the header" : "no points in the file");
    }
    r.bOk = true;
    return r;
}

bool ReadFile(const std::string& path, std::uint64_t nMaxPoints, std::vector<FPoint>& points,
              std::string& error) {
    const bool bStdin = path == "-";
    const std::string name = bStdin ? "standard input" : path;
    std::ifstream file;
    if (!bStdin && !OpenToRead(path, file, error))
        return false;
    Result r = Read(bStdin ? std::cin : file, nMaxPoints);
    if (!r.bOk) {
        error = name + ":" + std::to_string(r.nLine) + ": " + r.message;
        return false;
    }
    // Reached on success alone; after a failure points is as the caller passed it.
    points = std::move(r.points);
    return true;
}

// Both sizes start at 1, so no points, or none but negative ones, give 1 by 1.
void Extent(const std::vector<FPoint>& points, std::int32_t nMaxWidth, std::int32_t nMaxHeight,
            std::int32_t& nWidth, std::int32_t& nHeight) {
    // In double: every float's floor is exact there, and far points cannot overflow.
    double w = 1, h = 1;
    for (const FPoint& p : points) {
        w = std::max(w, std::floor(static_cast<double>(p.x)) + 1);
        h = std::max(h, std::floor(static_cast<double>(p.y)));
    }
    // The cap is applied before the cast, as converting a double beyond the integer's range is
    // undefined.
    nWidth = static_cast<std::int32_t>(std::min(w, static_cast<double>(nMaxWidth)));
    nHeight = static_cast<std::int32_t>(std::min(h, static_cast<double>(nMaxHeight)));
}

bool OpenToRead(const std::string& path, std::ifstream& file, std::string& error) {
    std::error_code ec;
    // On POSIX systems a directory can be opened for reading and fails later, at the first read,
    // hence the test beforehand. With ec nothing is thrown: a missing path gives false and is
    // reported by the open below.
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    file.open(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Makes input fit for a one-line message: bytes outside printable ASCII become '?', one for each
// byte, and text beyond 60 bytes is cut and marked with dots.
std::string Quote(std::string_view s) {
    constexpr std::size_t kMax = 60;
    std::string out = "'";
    for (std::size_t i = 0; i < s.size() && i < kMax; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (s.size() > kMax)
        out += "...";
    return out + "'";
}

} // namespace PointsFile
