// The points-file reader against the C library: every line it takes as a point
// holds two fields that strtof reads, in the classic locale, to the same singles,
// and every line whose two fields strtof reads whole to finite singles is taken as
// that point; every file it accepts holds finite points only, and every refusal
// names a line; the text shared among threads reads exactly as one thread reads
// it; and a line read the fast way reads as ParseLine reads it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/files/PointsFile.h"
#include "experiment/search/StepThreads.h"

namespace {

locale_t Classic() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The fields as the file's rules describe them, written out again.
std::vector<std::string> Fields(std::string_view line) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string> out;
    const bool bComma = line.find(',') != std::string_view::npos;
    std::string cur;
    for (char c : line) {
        if (bComma ? c == ',' : IsBlank(c)) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    std::vector<std::string> fields;
    for (std::string& f : out) {
        while (!f.empty() && IsBlank(f.back()))
            f.pop_back();
        std::size_t i = 0;
        while (i < f.size() && IsBlank(f[i]))
            ++i;
        f.erase(0, i);
        if (bComma || !f.empty())
            fields.push_back(f);
    }
    return fields;
}

bool SameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two fields, each a decimal number (no hexadecimal, no "inf" or "nan") that strtof
// reads whole in the classic locale to a finite single.
bool ModelPoint(const std::vector<std::string>& fields, float (&values)[2]) {
    if (fields.size() != 2)
        return false;
    for (int f = 0; f < 2; ++f) {
        const std::string& s = fields[f];
        if (s.empty() || s.find_first_of("xXnN") != std::string::npos)
            return false;
        char* endp = nullptr;
        values[f] = strtof_l(s.c_str(), &endp, Classic());
        // Read whole: up to the field's end, not to a NUL inside it.
        if (endp == s.c_str() || endp != s.c_str() + s.size() || !std::isfinite(values[f]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::istringstream in(text);
    CStepThreads::SetForcedThreads(1);
    const PointsFile::Result r = PointsFile::Read(in, 50);
    std::istringstream again(text);
    CStepThreads::SetForcedThreads(3);
    const PointsFile::Result shared = PointsFile::Read(again, 50);
    CStepThreads::SetForcedThreads(0);
    if (shared.bOk != r.bOk || shared.bPoints != r.bPoints || shared.nLine != r.nLine ||
        shared.message != r.message || shared.points.size() != r.points.size())
        std::abort();
    for (std::size_t i = 0; i < r.points.size(); ++i)
        if (!SameFloat(r.points[i].x, shared.points[i].x) || !SameFloat(r.points[i].y, shared.points[i].y))
            std::abort();
    if (r.bOk) {
        if (r.points.empty() || r.points.size() > 50)
            std::abort();
        for (const FPoint& p : r.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.nCentroid != 0)
                std::abort();
    } else if (r.nLine < 1 || r.message.empty() || !r.points.empty()) {
        std::abort();
    }

    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        FPoint p;
        std::string why;
        const PointsFile::LineKind kind = PointsFile::ParseLine(line, false, p, why);
        if (kind == PointsFile::LineKind::Header)
            std::abort(); // not allowed here
        if ((kind == PointsFile::LineKind::Malformed || kind == PointsFile::LineKind::NotFinite) &&
            why.empty())
            std::abort();
        // The fast reading of common lines: the point ParseLine reads there, or none.
        FPoint fast;
        const char* const fastEnd = PointsFile::ReadPlainLine(line.data(), line.data() + line.size(), fast);
        if (fastEnd && (fastEnd != line.data() + line.size() || kind != PointsFile::LineKind::Point ||
                        !SameFloat(fast.x, p.x) || !SameFloat(fast.y, p.y)))
            std::abort();
        const std::vector<std::string> fields = Fields(line);
        if (kind == PointsFile::LineKind::Point) {
            if (fields.size() != 2)
                std::abort();
            const float want[2] = {p.x, p.y};
            for (int f = 0; f < 2; ++f) {
                char* endp = nullptr;
                const float v = strtof_l(fields[f].c_str(), &endp, Classic());
                if (*endp != '\0' || !SameFloat(v, want[f]) || !std::isfinite(want[f]))
                    std::abort();
            }
        }
        // The converse: a line that the rules call a point is read as that point,
        // so a reader that refuses too much is caught as well as one that takes too much.
        float model[2];
        if (ModelPoint(fields, model) &&
            (kind != PointsFile::LineKind::Point || !SameFloat(p.x, model[0]) || !SameFloat(p.y, model[1])))
            std::abort();
    }
    return 0;
}
