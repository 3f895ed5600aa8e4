#include "experiment/files/PointsFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <new>

#include "experiment/memory/StepMemory.h"
#include "experiment/search/StepThreads.h"
#include "platform/Numbers.h"
#include "platform/System.h"

namespace PointsFile {

namespace {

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
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+')
        s.remove_prefix(1);
    if (s.empty())
        return NumberKind::NotANumber;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    const auto res = Numbers::FromChars(first, last, value, std::chars_format::general);
    if (res.ptr != last || (res.ec != std::errc() && res.ec != std::errc::result_out_of_range))
        return NumberKind::NotANumber;
    if (res.ec == std::errc::result_out_of_range) {
        // Either beyond the largest single or below half its least step: the
        // second rounds to a zero of the number's sign.
        double wide = 0;
        const auto dres = Numbers::FromChars(first, last, wide, std::chars_format::general);
        if (dres.ec == std::errc() && std::fabs(wide) < 1.0) {
            value = std::signbit(wide) ? -0.0f : 0.0f;
            return NumberKind::Finite;
        }
        if (dres.ec == std::errc::result_out_of_range && dres.ptr == last) {
            // Beyond even double: tell a tiny exponent from a huge one.
            const auto e = s.find_first_of("eE");
            if (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-') {
                value = s.front() == '-' ? -0.0f : 0.0f;
                return NumberKind::Finite;
            }
        }
        return NumberKind::NotFinite;
    }
    return std::isfinite(value) ? NumberKind::Finite : NumberKind::NotFinite;
}

bool LooksNumeric(std::string_view field) {
    if (field.empty())
        return false;
    const char c = field.front();
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

LineKind ParseLine(std::string_view line, bool bHeaderAllowed, FPoint& point, std::string& why) {
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty())
        return LineKind::Empty;

    float values[2] = {0, 0};
    NumberKind kinds[2] = {NumberKind::NotANumber, NumberKind::NotANumber};
    std::string_view firstTwo[2];
    bool bAnyNumber = false;
    std::size_t nFields = 0;
    auto field = [&](std::string_view f) {
        if (nFields < 2) {
            kinds[nFields] = ParseNumber(f, values[nFields]);
            firstTwo[nFields] = f;
            bAnyNumber = bAnyNumber || kinds[nFields] != NumberKind::NotANumber || LooksNumeric(f);
        } else if (bHeaderAllowed && !bAnyNumber) {
            // Beyond the second, a field only tells whether the line may be a header.
            float v = 0;
            bAnyNumber = ParseNumber(f, v) != NumberKind::NotANumber || LooksNumeric(f);
        }
        ++nFields;
    };
    // Fields: split at commas when there is one, otherwise at runs of blanks.
    if (line.find(',') != std::string_view::npos) {
        std::size_t start = 0;
        for (;;) {
            const auto comma = line.find(',', start);
            field(Trim(line.substr(start, comma - start)));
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
            field(line.substr(i, j - i));
            while (j < line.size() && IsBlank(line[j]))
                ++j;
            i = j;
        }
    }

    if (bHeaderAllowed && !bAnyNumber)
        return LineKind::Header;
    if (nFields != 2 || kinds[0] == NumberKind::NotANumber || kinds[1] == NumberKind::NotANumber) {
        why = "expected two numbers, x and y, not " + Quote(line);
        return LineKind::Malformed;
    }
    for (int f = 0; f < 2; ++f) {
        if (kinds[f] == NumberKind::NotFinite) {
            why = Quote(firstTwo[f]) + " is not a finite number in single precision";
            return LineKind::NotFinite;
        }
    }
    point.x = values[0];
    point.y = values[1];
    point.nCentroid = 0;
    return LineKind::Point;
}

namespace {

const char* SkipBlanks(const char* p, const char* last) {
    while (p != last && IsBlank(*p))
        ++p;
    return p;
}

// A decimal as PlainNumber scans it (nDigits digits making the whole number
// nWhole, nAfter of them after its one point) read as from_chars reads it, where
// that is quickly done: at most 19 digits, at most 22 after the point, the whole
// number within 2^53. Both it and the power of ten are exact in double, so their
// quotient is the decimal rounded once; rounded again to single it is the single
// nearest the decimal, unless it lies exactly halfway between two singles, where
// the first rounding may have made the tie: false there, and for any other number.
bool QuickNumber(bool bNegative, std::uint64_t nWhole, int nDigits, int nAfter, float& value) {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (nDigits == 0 || nDigits > 19 || nWhole > (std::uint64_t(1) << 53) || nAfter > 22)
        return false;
    const double d = static_cast<double>(nWhole) / kTens[nAfter];
    // Every such nonzero number is a normal single: the bits below a single's
    // precision are the double's lowest 29; halfway is the highest of them alone.
    std::uint64_t nBits = 0;
    std::memcpy(&nBits, &d, sizeof d);
    constexpr std::uint64_t kBelow = (std::uint64_t(1) << 29) - 1;
    if ((nBits & kBelow) == (std::uint64_t(1) << 28))
        return false;
    const float f = static_cast<float>(d);
    value = bNegative ? -f : f;
    return true;
}

// A '-' or none, then digits and points, read whole by from_chars to a finite
// single: where it ends, or null.
const char* PlainNumber(const char* p, const char* last, float& value) {
    const char* const first = p;
    const bool bNegative = p != last && *p == '-';
    p += bNegative;
    const char* const digits = p;
    std::uint64_t nWhole = 0; // wraps past 19 digits, which QuickNumber refuses
    int nDigits = 0, nPoints = 0, nAfter = 0;
    for (; p != last; ++p) {
        const unsigned nDigit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (nDigit < 10) {
            nWhole = nWhole * 10 + nDigit;
            ++nDigits;
            nAfter += nPoints;
        } else if (*p == '.') {
            ++nPoints;
        } else {
            break;
        }
    }
    if (p == digits)
        return nullptr;
    if (nPoints <= 1 && QuickNumber(bNegative, nWhole, nDigits, nAfter, value))
        return p;
    const auto res = Numbers::FromChars(first, p, value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != p || !std::isfinite(value))
        return nullptr;
    return p;
}

} // namespace

const char* ReadPlainLine(const char* first, const char* last, FPoint& point) {
    float x = 0, y = 0;
    const char* const afterX = PlainNumber(SkipBlanks(first, last), last, x);
    if (!afterX)
        return nullptr;
    const char* p = SkipBlanks(afterX, last);
    if (p != last && *p == ',')
        p = SkipBlanks(p + 1, last);
    else if (p == afterX)
        return nullptr;
    p = PlainNumber(p, last, y);
    if (!p)
        return nullptr;
    p = SkipBlanks(p, last);
    if (p != last && *p != '\n')
        return nullptr;
    point.x = x;
    point.y = y;
    point.nCentroid = 0;
    return p;
}

namespace {

// Longer lines than this are no one's data; they are refused before they are held.
constexpr std::size_t kLineMax = 65535;
// The text is read so much at a time; its whole lines are parsed, on several
// threads where there are many, while the rest waits for the next piece.
constexpr std::size_t kPieceBytes = std::size_t(4) << 20;
// Below this much text one thread parses faster than several.
constexpr std::size_t kMinParallelBytes = std::size_t(1) << 20;
// Points are made present (CStepMemory::MakePresent) this many at a time at least.
constexpr std::size_t kMinRoom = 1024;
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// The line at the start of text, taken off it.
std::string_view NextLine(std::string_view& text) {
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    return line;
}

// Where the line that ReadPlainLine ended at `end` leaves the rest.
const char* PastLine(const char* end, const char* last) {
    return end == last ? last : end + 1;
}

// Lines a byte in a sample of the text: how many points its whole may hold.
double LinesPerByte(std::string_view text) {
    const std::string_view sample = text.substr(0, std::size_t(1) << 18);
    if (sample.empty())
        return 0;
    const auto nLines = std::count(sample.begin(), sample.end(), '\n');
    return static_cast<double>(nLines + 1) / static_cast<double>(sample.size());
}

// An array of points that grows, what it is about to hold made present ahead of
// the writes: on a virtual machine a fault a page costs more than the parsing.
//
// The bound on the points is the memory of the points and their pixels, 20 bytes a
// point; the array holds to it while it grows: below two thirds of the bound it
// doubles, past them it takes the whole bound at once, so that the old array and the
// new one together never hold more than the bound's 20 bytes a point.
class CPointArray {
public:
    CPointArray(std::vector<FPoint>& v, std::uint64_t nMaxPoints)
        : m_v(v), m_nMax(static_cast<std::size_t>(
                      std::min<std::uint64_t>(nMaxPoints, std::numeric_limits<std::size_t>::max() / 2))) {}

    // Room for n more points, present: as many again as are present at least, up
    // to a huge page's end, so that the next stretch begins a whole huge page.
    void Room(std::size_t n) {
        const std::size_t nNeed = m_v.size() + n;
        if (nNeed > m_v.capacity())
            Resize(Bounded(std::max({nNeed, 2 * m_v.capacity(), kMinRoom}), nNeed));
        if (nNeed > m_nPresent) {
            std::size_t nUpTo = std::max({nNeed, 2 * m_nPresent, kMinRoom});
            const auto base = reinterpret_cast<std::uintptr_t>(m_v.data());
            const std::uintptr_t end =
                (base + nUpTo * sizeof(FPoint) + kHugePage - 1) / kHugePage * kHugePage;
            if ((nUpTo - m_nPresent) * sizeof(FPoint) >= kHugePage)
                nUpTo = static_cast<std::size_t>((end - base) / sizeof(FPoint));
            nUpTo = std::min(m_v.capacity(), nUpTo);
            CStepMemory::MakePresent(m_v.data() + m_nPresent, (nUpTo - m_nPresent) * sizeof(FPoint));
            m_nPresent = nUpTo;
        }
    }
    // Room for about n points in all, nothing made present yet.
    void Expect(std::size_t n) {
        if (n > m_v.capacity())
            Resize(Bounded(n, n));
    }
    void Add(const FPoint& p) {
        if (m_v.size() == m_nPresent)
            Room(1);
        m_v.push_back(p);
    }
    void Add(const FPoint* p, std::size_t n) {
        Room(n);
        m_v.insert(m_v.end(), p, p + n);
    }
    // Gives back what an estimate reserved beyond the points read, where the copy
    // beside what is present stays within the bound.
    void Fit() {
        if (m_v.capacity() - m_v.size() > m_v.size() / 4 + kMinRoom &&
            static_cast<double>(m_nPresent) + static_cast<double>(m_v.size()) <=
                5.0 / 3.0 * static_cast<double>(m_nMax))
            Resize(m_v.size());
    }
    void Forget() {
        m_v.clear();
        m_v.shrink_to_fit();
        m_nPresent = 0;
    }

private:
    // A capacity of at least nNeed: the whole bound past two thirds of it.
    std::size_t Bounded(std::size_t nCapacity, std::size_t nNeed) const {
        if (nCapacity / 2 > m_nMax / 3)
            nCapacity = std::max(m_nMax, nNeed);
        return nCapacity;
    }
    void Resize(std::size_t nCapacity) {
        std::vector<FPoint> bigger;
        bigger.reserve(nCapacity);
        CStepMemory::MakePresent(bigger.data(), m_v.size() * sizeof(FPoint));
        bigger.insert(bigger.end(), m_v.begin(), m_v.end());
        m_v.swap(bigger);
        m_nPresent = m_v.size();
    }
    std::vector<FPoint>& m_v;
    const std::size_t m_nMax;
    std::size_t m_nPresent = 0; // points' room known present, from the start
};

// The reading so far: the lines seen, in file order.
class CReader {
public:
    explicit CReader(std::uint64_t nMaxPoints) : m_nMaxPoints(nMaxPoints), m_points(m_r.points, nMaxPoints) {}

    // How many bytes the whole text holds, where known: room for its points is
    // made once, as soon as a sample tells how long its lines are.
    void ExpectBytes(std::uint64_t nBytes) { m_nExpectedBytes = nBytes; }

    // The lines of text (each ended by a line feed, the last one perhaps not);
    // false once one fails.
    bool Lines(std::string_view text) {
        if (!m_bExpected && !text.empty()) {
            m_bExpected = true;
            m_dLinesPerByte = LinesPerByte(text);
            const double dPoints = static_cast<double>(m_nExpectedBytes) * m_dLinesPerByte * 1.02 + 64;
            if (m_nExpectedBytes && dPoints < static_cast<double>(m_nMaxPoints))
                m_points.Expect(static_cast<std::size_t>(dPoints));
        }
        // Until the data begins a line can be a header and tells what the file is
        // meant as: those few lines one by one.
        while (!m_bData && !text.empty())
            if (!Line(NextLine(text)))
                return false;
        if (text.empty())
            return true;
        const int nThreads = CStepThreads::GetForcedThreads()  ? CStepThreads::GetForcedThreads()
                             : text.size() < kMinParallelBytes ? 1
                                                               : CStepThreads::MachineThreads();
        if (nThreads <= 1)
            return Serial(text);
        return Parallel(text, nThreads);
    }

    // A line that has no end in sight.
    bool TooLong() {
        ++m_nLine;
        return Fail("the line is longer than " + std::to_string(kLineMax) + " characters");
    }
    bool Fail(std::string message) {
        m_points.Forget();
        m_r.nLine = m_nLine;
        m_r.message = std::move(message);
        return false;
    }
    Result Finish() {
        if (m_r.points.empty()) {
            ++m_nLine;
            Fail(m_bHeader ? "no points after the header" : "no points in the file");
            return std::move(m_r);
        }
        m_points.Fit();
        m_r.bOk = true;
        return std::move(m_r);
    }
    Result Failed() { return std::move(m_r); }

private:
    // Lines in order: the common ones read by ReadPlainLine, the rest by Line.
    bool Serial(std::string_view text) {
        const char* p = text.data();
        const char* const last = p + text.size();
        while (p != last) {
            FPoint point;
            const char* const end = ReadPlainLine(p, last, point);
            if (end && static_cast<std::size_t>(end - p) <= kLineMax) {
                ++m_nLine;
                if (!AddPoint(point))
                    return false;
                p = PastLine(end, last);
                continue;
            }
            std::string_view rest(p, static_cast<std::size_t>(last - p));
            if (!Line(NextLine(rest)))
                return false;
            p = rest.data();
        }
        return true;
    }

    bool AddPoint(const FPoint& point) {
        if (m_r.points.size() >= m_nMaxPoints)
            return Fail("more points than the memory bound allows (" + std::to_string(m_nMaxPoints) + ")");
        m_points.Add(point);
        return true;
    }

    bool Line(std::string_view line) {
        ++m_nLine;
        if (line.size() > kLineMax)
            return Fail("the line is longer than " + std::to_string(kLineMax) + " characters");
        std::string why;
        FPoint p;
        const LineKind kind = ParseLine(line, m_bHeaderAllowed, p, why);
        if (!m_bData && kind != LineKind::Empty && kind != LineKind::Header) {
            m_bData = true;
            m_r.bPoints = kind == LineKind::Point || kind == LineKind::NotFinite;
        }
        switch (kind) {
        case LineKind::Empty:
            return true;
        case LineKind::Header:
            m_bHeader = true;
            break;
        case LineKind::Point:
            if (!AddPoint(p))
                return false;
            break;
        case LineKind::Malformed:
        case LineKind::NotFinite:
            return Fail(why);
        }
        m_bHeaderAllowed = false;
        return true;
    }

    // A stretch of whole lines, parsed apart from the others.
    struct Piece {
        std::string_view text;
        std::int64_t nLines = 0;
        bool bClean = true;
    };

    // Past the data's first line every line is read alone: pieces of whole lines
    // are parsed apart, then joined in order. A piece that holds a failure, or
    // points beyond the bound, is read again in order, which finds the first.
    bool Parallel(std::string_view text, int nThreads) {
        std::vector<Piece> pieces = Cut(text, static_cast<std::size_t>(nThreads) * 4);
        // Each piece's points in an array of its own, kept for the next text.
        if (m_pieceArrays.size() < pieces.size())
            m_pieceArrays.resize(pieces.size());
        const std::uint64_t nRoom = m_nMaxPoints - std::min<std::uint64_t>(m_nMaxPoints, m_r.points.size());
        CStepThreads::Shared().For(pieces.size(), nThreads, [&](std::size_t b, std::size_t e) {
            for (; b < e; ++b) {
                // Worked on in locals and stored once: the pieces' records and their
                // arrays' own lie side by side, and a write to one line of memory
                // from two processors at once makes each wait for the other.
                Piece& piece = pieces[b];
                std::vector<FPoint> out = std::move(m_pieceArrays[b]);
                std::int64_t nLines = 0;
                piece.bClean = ParsePiece(piece.text, nRoom, out, nLines);
                piece.nLines = nLines;
                m_pieceArrays[b] = std::move(out);
            }
        });
        return Join(pieces);
    }

    // About nPieces pieces, each ended by a line feed but perhaps the last.
    static std::vector<Piece> Cut(std::string_view text, std::size_t nPieces) {
        std::vector<Piece> pieces;
        const std::size_t nAbout = text.size() / nPieces + 1;
        for (std::string_view rest = text; !rest.empty();) {
            std::size_t cut = std::min(nAbout, rest.size());
            cut = rest.find('\n', cut - 1);
            cut = cut == std::string_view::npos ? rest.size() : cut + 1;
            pieces.push_back({rest.substr(0, cut), 0, true});
            rest.remove_prefix(cut);
        }
        return pieces;
    }

    // A piece's points into out, at most nRoom of them, and how many lines were
    // looked at; false where a line is no point or the room is full.
    bool ParsePiece(std::string_view text, std::uint64_t nRoom, std::vector<FPoint>& out,
                    std::int64_t& nLines) const {
        out.clear();
        const auto nAboutPoints =
            static_cast<std::size_t>(static_cast<double>(text.size()) * m_dLinesPerByte * 1.1 + 64);
        if (out.capacity() < nAboutPoints) {
            std::vector<FPoint>().swap(out);
            out.reserve(nAboutPoints);
            CStepMemory::MakePresent(out.data(), nAboutPoints * sizeof(FPoint));
        }
        std::string why;
        const char* p = text.data();
        const char* const last = p + text.size();
        while (p != last) {
            ++nLines;
            FPoint point;
            const char* const end = ReadPlainLine(p, last, point);
            LineKind kind = LineKind::Point;
            if (end && static_cast<std::size_t>(end - p) <= kLineMax) {
                p = PastLine(end, last);
            } else {
                std::string_view rest(p, static_cast<std::size_t>(last - p));
                const std::string_view line = NextLine(rest);
                p = rest.data();
                kind = line.size() > kLineMax ? LineKind::Malformed : ParseLine(line, false, point, why);
            }
            if (kind == LineKind::Point && out.size() < nRoom)
                out.push_back(point);
            else if (kind != LineKind::Empty)
                return false;
        }
        return true;
    }

    // The pieces' points after those read, in order; a piece that did not parse
    // clean, or would pass the bound, read again line by line.
    bool Join(const std::vector<Piece>& pieces) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            const std::vector<FPoint>& points = m_pieceArrays[i];
            if (!piece.bClean || points.size() > m_nMaxPoints - m_r.points.size()) {
                if (!Serial(piece.text))
                    return false;
                continue;
            }
            m_points.Add(points.data(), points.size());
            m_nLine += piece.nLines;
        }
        return true;
    }

    const std::uint64_t m_nMaxPoints;
    Result m_r;
    CPointArray m_points;
    bool m_bHeaderAllowed = true;
    bool m_bHeader = false;
    bool m_bData = false;
    std::int64_t m_nLine = 0;
    std::uint64_t m_nExpectedBytes = 0;
    bool m_bExpected = false;
    double m_dLinesPerByte = 0;
    std::vector<std::vector<FPoint>> m_pieceArrays;
};

// The bytes left from the stream's position to its end, where it can tell (a
// file, text in memory); 0 where it cannot (a pipe, a terminal).
std::uint64_t BytesLeft(std::istream& in) {
    std::streambuf* const pBuf = in.rdbuf();
    if (!pBuf)
        return 0;
    const std::streampos here = pBuf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(std::streamoff(-1)))
        return 0;
    const std::streampos end = pBuf->pubseekoff(0, std::ios::end, std::ios::in);
    pBuf->pubseekpos(here, std::ios::in);
    if (end == std::streampos(std::streamoff(-1)) || end < here)
        return 0;
    return static_cast<std::uint64_t>(end - here);
}

} // namespace

Result Read(std::istream& in, std::uint64_t nMaxPoints) {
    const std::uint64_t nBytesLeft = BytesLeft(in);
    // The text's memory is mapped apart from the heap, so that giving it back
    // changes nothing in how the C library lays out the step's arrays later; as
    // large as a piece, or as the text where it is known to be smaller.
    const std::size_t nPiece =
        nBytesLeft && nBytesLeft < kPieceBytes ? static_cast<std::size_t>(nBytesLeft) + 1 : kPieceBytes;
    const std::size_t nBufferBytes = nPiece + kLineMax + 1;
    // A large one starts a huge page, so that making it present takes few.
    const std::size_t nAlign = nBufferBytes >= kHugePage ? kHugePage : 0;
    const CSystem& system = System();
    void* const pMapped = system.Map(nBufferBytes + nAlign);
    if (!pMapped)
        throw std::bad_alloc();
    struct CUnmap {
        const CSystem& system;
        void* p;
        std::size_t n;
        ~CUnmap() { system.Unmap(p, n); }
    } unmap{system, pMapped, nBufferBytes + nAlign};
    const auto mapped = reinterpret_cast<std::uintptr_t>(pMapped);
    char* const buf = reinterpret_cast<char*>(nAlign ? (mapped + nAlign - 1) / nAlign * nAlign : mapped);
    if (nBytesLeft)
        CStepMemory::MakePresent(buf, std::min<std::uint64_t>(nBytesLeft + 1, nBufferBytes));
    CReader reader(nMaxPoints);
    reader.ExpectBytes(nBytesLeft);
    std::size_t nKept = 0; // the start of a line, carried over from the last piece
    for (;;) {
        in.read(buf + nKept, static_cast<std::streamsize>(nPiece));
        const std::size_t nHeld = nKept + static_cast<std::size_t>(in.gcount());
        const bool bEnd = !in.good();
        // Whole lines now; at the end, whatever is left is the last line.
        std::size_t nWhole = nHeld;
        if (!bEnd) {
            // The last line's end lies within a line of the piece's end.
            const std::size_t nl = std::string_view(buf, nHeld).rfind('\n');
            nWhole = nl == std::string_view::npos ? 0 : nl + 1;
        }
        if (!reader.Lines(std::string_view(buf, nWhole)))
            return reader.Failed();
        if (bEnd)
            break;
        nKept = nHeld - nWhole;
        if (nKept > kLineMax) {
            reader.TooLong();
            return reader.Failed();
        }
        std::memmove(buf, buf + nWhole, nKept);
    }
    if (in.bad()) {
        reader.Fail("the file could not be read to its end");
        return reader.Failed();
    }
    return reader.Finish();
}

bool ReadFile(const std::string& path, std::uint64_t nMaxPoints, std::vector<FPoint>& points,
              std::string& error) {
    const bool bStdin = path == "-";
    const std::string name = bStdin ? "standard input" : path;
    CFileInStream file;
    if (!bStdin && !OpenToRead(path, file, error))
        return false;
    Result r = Read(bStdin ? std::cin : file, nMaxPoints);
    if (!r.bOk) {
        error = name + ":" + std::to_string(r.nLine) + ": " + r.message;
        return false;
    }
    points = std::move(r.points);
    return true;
}

void Extent(const std::vector<FPoint>& points, std::int32_t nMaxWidth, std::int32_t nMaxHeight,
            std::int32_t& nWidth, std::int32_t& nHeight) {
    // The floor of the largest coordinate is the largest floor; in double, where
    // every float's floor is exact and far points cannot overflow.
    float fMaxX = -std::numeric_limits<float>::infinity(), fMaxY = fMaxX;
    for (const FPoint& p : points) {
        fMaxX = std::max(fMaxX, p.x);
        fMaxY = std::max(fMaxY, p.y);
    }
    const double w = std::max(1.0, std::floor(static_cast<double>(fMaxX)) + 1);
    const double h = std::max(1.0, std::floor(static_cast<double>(fMaxY)));
    nWidth = static_cast<std::int32_t>(std::min(w, static_cast<double>(nMaxWidth)));
    nHeight = static_cast<std::int32_t>(std::min(h, static_cast<double>(nMaxHeight)));
}

bool OpenToRead(const std::string& path, CFileInStream& file, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    if (const int nErr = file.Open(path, EPipeOpen::waitForWriter)) {
        error = "cannot read " + path + ": " + std::strerror(nErr);
        return false;
    }
    return true;
}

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
