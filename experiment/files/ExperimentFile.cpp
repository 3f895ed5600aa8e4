#include "experiment/files/ExperimentFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

#include "experiment/files/PointsFile.h"
#include "experiment/memory/MemoryRoom.h"
#include "experiment/memory/StepMemory.h"
#include "framework/AfxTypes.h"
#include "platform/FileStream.h"
#include "platform/Numbers.h"

namespace ExperimentFile {

namespace {

// Assignments written on one line.
constexpr std::size_t kAssignedPerLine = 32;
// No line of ours is near this long; a longer one is damage, refused before it is held.
constexpr std::streamsize kLineMax = 4096;

// Single precision in nine digits and double in seventeen read back exactly. A NaN
// is written with its bits, which a decimal form would not keep.
template <class Bits, class T> void PutReal(std::string& out, T v, int nDigits) {
    char buf[40];
    if (std::isnan(v)) {
        Bits bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        const auto res = std::to_chars(buf, buf + sizeof buf, bits, 16);
        out += "nan:";
        out.append(buf, res.ptr);
        return;
    }
    const auto res =
        Numbers::ToChars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, nDigits);
    out.append(buf, res.ptr);
}

void PutFloat(std::string& out, float v) {
    PutReal<std::uint32_t>(out, v, 9);
}

void PutDouble(std::string& out, double v) {
    PutReal<std::uint64_t>(out, v, 17);
}

template <class T> bool ParseInt(std::string_view s, T& v) {
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && res.ec == std::errc() && res.ptr == s.data() + s.size();
}

template <class T> bool ParseHex(std::string_view s, T& v) {
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return !s.empty() && res.ec == std::errc() && res.ptr == s.data() + s.size();
}

template <class F, class Bits> bool ParseReal(std::string_view s, F& v) {
    if (s.starts_with("nan:")) {
        Bits bits = 0;
        if (!ParseHex(s.substr(4), bits))
            return false;
        std::memcpy(&v, &bits, sizeof v);
        return std::isnan(v);
    }
    const auto res = Numbers::FromChars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    return !s.empty() && res.ec == std::errc() && res.ptr == s.data() + s.size();
}

using PointsFile::Quote;

struct Refusal {
    std::string message;
};

class CLineReader {
public:
    explicit CLineReader(std::istream& in) : m_in(in), m_buf(std::make_unique<char[]>(kLineMax)) {}

    // The next line without its line feed (and a carriage return before it); false at the end.
    bool Next() {
        if (m_bAgain) {
            m_bAgain = false;
            return true;
        }
        if (m_bEnd)
            return false;
        m_in.getline(m_buf.get(), kLineMax);
        const std::streamsize n = m_in.gcount();
        if (n == 0 && (m_in.eof() || m_in.bad())) {
            m_bEnd = true;
            if (m_in.bad())
                throw Refusal{"the file could not be read to its end"};
            return false;
        }
        ++m_nLine;
        if (m_in.fail() && !m_in.eof() && !m_in.bad())
            throw Refusal{"the line is longer than " + std::to_string(kLineMax - 1) + " characters"};
        std::size_t len =
            !m_in.eof() && n > 0 ? static_cast<std::size_t>(n - 1) : static_cast<std::size_t>(n);
        if (len > 0 && m_buf[len - 1] == '\r')
            --len;
        m_line = std::string_view(m_buf.get(), len);
        if (m_in.eof() || m_in.bad())
            m_bEnd = true;
        return true;
    }
    // The next line, which must be there.
    std::string_view Must(std::string_view what) {
        if (!Next()) {
            ++m_nLine;
            throw Refusal{"the file ends where " + std::string(what) + " should be: it was cut short"};
        }
        return m_line;
    }
    std::string_view Line() const { return m_line; }
    // The line read last comes again at the next call.
    void Again() { m_bAgain = true; }
    std::int64_t LineNumber() const { return m_nLine; }

private:
    std::istream& m_in;
    std::unique_ptr<char[]> m_buf;
    std::string_view m_line;
    std::int64_t m_nLine = 0;
    bool m_bEnd = false;
    bool m_bAgain = false;
};

// The values of a "# key v1 v2 ..." line, at least one, split at single spaces.
std::vector<std::string_view> Values(CLineReader& lines, std::string_view key) {
    const std::string prefix = "# " + std::string(key) + " ";
    const std::string_view line = lines.Must("'# " + std::string(key) + "'");
    if (!line.starts_with(prefix))
        throw Refusal{"expected '# " + std::string(key) + "', not " + Quote(line)};
    std::vector<std::string_view> values;
    std::string_view rest = line.substr(prefix.size());
    for (;;) {
        const auto space = rest.find(' ');
        values.push_back(rest.substr(0, space));
        if (space == std::string_view::npos)
            break;
        rest = rest.substr(space + 1);
    }
    return values;
}

std::vector<std::string_view> Values(CLineReader& lines, std::string_view key, std::size_t n) {
    auto values = Values(lines, key);
    if (values.size() != n)
        throw Refusal{"'# " + std::string(key) + "' holds " + std::to_string(values.size()) +
                      " values, not " + std::to_string(n) + ": " + Quote(lines.Line())};
    return values;
}

template <class T> T IntValue(std::string_view key, std::string_view text, T minVal, T maxVal) {
    T v{};
    if (!ParseInt(text, v) || v < minVal || v > maxVal)
        throw Refusal{"'# " + std::string(key) + "' holds " + Quote(text) + ", not a whole number from " +
                      std::to_string(minVal) + " to " + std::to_string(maxVal)};
    return v;
}

double DoubleValue(std::string_view key, std::string_view text) {
    double v = 0;
    if (!ParseReal<double, std::uint64_t>(text, v))
        throw Refusal{"'# " + std::string(key) + "' holds " + Quote(text) + ", not a number"};
    return v;
}

void ReadCodebook(CLineReader& lines, std::string_view key, std::size_t n, std::vector<FPoint>& out) {
    out.clear();
    out.reserve(std::min<std::size_t>(n, 1 << 16));
    for (std::size_t k = 0; k < n; ++k) {
        const auto v = Values(lines, key, 2);
        FPoint p;
        if (!ParseReal<float, std::uint32_t>(v[0], p.x) || !ParseReal<float, std::uint32_t>(v[1], p.y))
            throw Refusal{"'# " + std::string(key) + "' holds " + Quote(lines.Line().substr(key.size() + 3)) +
                          ", not two numbers"};
        out.push_back(p);
    }
}

// `# signal image W H` or `# signal sound RATE`; an image's pairs fill its rows.
void ReadSignalLine(CLineReader& lines, std::int64_t nPoints, SignalSource::Signal& signal) {
    constexpr auto kMaxInt = std::numeric_limits<std::int32_t>::max();
    auto v = Values(lines, "signal");
    if (v[0] == "image" && v.size() == 3) {
        signal.kind = SignalSource::Kind::Image;
        signal.nWidth = IntValue<std::int32_t>("signal", v[1], 2, kMaxInt);
        signal.nHeight = IntValue<std::int32_t>("signal", v[2], 1, kMaxInt);
        if (static_cast<std::int64_t>(signal.nWidth / 2) * signal.nHeight != nPoints)
            throw Refusal{"an image of " + std::to_string(signal.nWidth) + " x " +
                          std::to_string(signal.nHeight) + " pixels has not the " + std::to_string(nPoints) +
                          " pairs the header gives"};
    } else if (v[0] == "sound" && v.size() == 2) {
        signal.kind = SignalSource::Kind::Sound;
        signal.nRate = IntValue<std::int32_t>("signal", v[1], 1, kMaxInt);
    } else {
        throw Refusal{"expected '# signal image WIDTH HEIGHT' or '# signal sound RATE', not " +
                      Quote(lines.Line())};
    }
}

// The counts and the state the next step needs, up to `# mapped-at`; the number
// of points and the codebook's size, which the arrays take.
struct Counts {
    std::int64_t nPoints = 0;
    std::int32_t nCentroids = 0;
};

// The codebook's size at a step: doubled at every step from one entry at the first,
// or from the entries of a start at step 0. 0 where none can be.
std::int64_t EntriesAt(std::int32_t nStep, std::int32_t nStartEntries) {
    if (nStartEntries == 0)
        return nStep == 0 ? 0 : nStep > 31 ? -1 : std::int64_t(1) << (nStep - 1);
    return nStep > 30 ? -1 : static_cast<std::int64_t>(nStartEntries) << nStep;
}

Counts ReadHeader(CLineReader& lines, const Bounds& bounds, Stored& st, int nVersion) {
    constexpr auto kMaxInt = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMinInt = std::numeric_limits<std::int32_t>::min();
    Counts c;
    c.nPoints = IntValue<std::int64_t>(
        "points", Values(lines, "points", 1)[0], 1,
        static_cast<std::int64_t>(std::min<std::uint64_t>(bounds.nMaxPoints, kMaxInt)));
    st.nMaxSteps = IntValue<std::int32_t>("max-steps", Values(lines, "max-steps", 1)[0], 1, 100);
    st.dThreshold = DoubleValue("threshold", Values(lines, "threshold", 1)[0]);
    auto area = Values(lines, "area", 2);
    // What a window's client area less the status strip can be, and lobu-run's
    // --width and --height take: a file opens no area they would refuse.
    st.nWidth = IntValue<std::int32_t>("area", area[0], 0, kMaxInt);
    constexpr auto kStrip = static_cast<std::int32_t>(DataFit::kStatusStrip);
    st.nHeight = IntValue<std::int32_t>("area", area[1], -kStrip, kMaxInt - kStrip);
    st.nStep = IntValue<std::int32_t>("step", Values(lines, "step", 1)[0], 0, kMaxInt);
    c.nCentroids = IntValue<std::int32_t>("centroids", Values(lines, "centroids", 1)[0], 0, kMaxCentroids);
    // A codebook doubles at every step from one entry at the first (from version 5
    // a start may give it more: checked once its line is read).
    if (nVersion < 5 && c.nCentroids != EntriesAt(st.nStep, 0))
        throw Refusal{"'# centroids " + std::to_string(c.nCentroids) + "' cannot follow step " +
                      std::to_string(st.nStep) + ": the codebook doubles at every step"};
    if (bounds.codebookFits && !bounds.codebookFits(static_cast<std::uint64_t>(c.nCentroids)))
        throw Refusal{"a codebook of " + std::to_string(c.nCentroids) +
                      " entries needs more memory than is allowed"};
    st.nRandom = IntValue<std::uint32_t>("random", Values(lines, "random", 1)[0], 0,
                                         std::numeric_limits<std::uint32_t>::max());
    st.dTotalError = DoubleValue("total-error", Values(lines, "total-error", 1)[0]);
    st.dMeanError = DoubleValue("mean-error", Values(lines, "mean-error", 1)[0]);
    auto mapped = Values(lines, "mapped-at", 2);
    st.nPointsMappedAt = IntValue<std::int32_t>("mapped-at", mapped[0], kMinInt, kMaxInt);
    st.nCodebookMappedAt = IntValue<std::int32_t>("mapped-at", mapped[1], kMinInt, kMaxInt);
    return c;
}

// Version 4: `# iteration` and `# squared-error`.
void ReadIterations(CLineReader& lines, Stored& st) {
    st.bIterations = true;
    st.nIteration = IntValue<std::int32_t>("iteration", Values(lines, "iteration", 1)[0], 0,
                                           std::numeric_limits<std::int32_t>::max());
    if (st.nIteration > 0 && st.nStep == 0 && st.startKind == CodebookStart::Kind::Split)
        throw Refusal{"'# iteration " + std::to_string(st.nIteration) +
                      "' cannot follow step 0: there is no codebook to iterate"};
    auto squared = Values(lines, "squared-error", 2);
    st.dSquaredError = DoubleValue("squared-error", squared[0]);
    st.dSquaredErrorBefore = DoubleValue("squared-error", squared[1]);
}

// Whether the optional line that comes next (from the version that made it
// optional on) begins with `# key `; before that version, whether the version has it.
bool HasLine(CLineReader& lines, int nVersion, int nOptionalFrom, bool bBefore, std::string_view key,
             std::string_view what) {
    if (nVersion < nOptionalFrom)
        return bBefore;
    const bool bHas = lines.Must(what).starts_with("# " + std::string(key) + " ");
    lines.Again();
    return bHas;
}

DataFit::Mapping ReadFitLine(CLineReader& lines) {
    auto fit = Values(lines, "fit", 3);
    DataFit::Mapping m;
    m.dScale = DoubleValue("fit", fit[0]);
    m.dOffsetX = DoubleValue("fit", fit[1]);
    m.dOffsetY = DoubleValue("fit", fit[2]);
    if (!(std::isfinite(m.dScale) && m.dScale > 0 && std::isfinite(m.dOffsetX) && std::isfinite(m.dOffsetY)))
        throw Refusal{"'# fit' holds " + Quote(lines.Line().substr(6)) +
                      ", not a positive scale and two offsets"};
    return m;
}

// n assignments, each of an entry of the codebook (entry 0 before the first step).
std::vector<std::int32_t> ReadAssignments(CLineReader& lines, std::size_t n, std::int32_t nCentroids) {
    // Room for all the header gives (within the bound) at once: only what is read is
    // touched, and no array grows by a copy beside itself.
    std::vector<std::int32_t> assigned;
    assigned.reserve(n);
    const std::int32_t nEntries = std::max(nCentroids, 1);
    while (assigned.size() < n) {
        for (std::string_view v : Values(lines, "assigned")) {
            if (assigned.size() == n)
                throw Refusal{"more assignments than the " + std::to_string(n) + " points"};
            assigned.push_back(IntValue<std::int32_t>("assigned", v, 0, nEntries - 1));
        }
    }
    return assigned;
}

// The points as `x,y` lines up to `# end`, each with its assignment.
void ReadPoints(CLineReader& lines, const std::vector<std::int32_t>& assigned, std::vector<FPoint>& points) {
    const std::size_t n = assigned.size();
    points.clear();
    points.reserve(n);
    for (;;) {
        const std::string_view line = lines.Must("'# end'");
        if (line == "# end")
            break;
        if (line.starts_with("#"))
            throw Refusal{"expected a point or '# end', not " + Quote(line)};
        FPoint p;
        std::string why;
        switch (PointsFile::ParseLine(line, false, p, why)) {
        case PointsFile::LineKind::Empty:
            throw Refusal{"an extra line among the points: " + Quote(line)};
        case PointsFile::LineKind::Point:
            if (points.size() == n)
                throw Refusal{"more points than the " + std::to_string(n) + " the header gives"};
            p.nCentroid = assigned[points.size()];
            points.push_back(p);
            break;
        default:
            throw Refusal{why};
        }
    }
    if (points.size() != n)
        throw Refusal{"the file holds " + std::to_string(points.size()) + " points, not the " +
                      std::to_string(n) + " the header gives"};
}

// Nothing but empty lines after `# end`.
void ReadEnd(CLineReader& lines) {
    while (lines.Next())
        if (!lines.Line().empty())
            throw Refusal{"text after '# end': " + Quote(lines.Line())};
}

// Version 5: `# start NAME K`, and the codebook's size it makes at this step.
void ReadStartLine(CLineReader& lines, const Counts& counts, Stored& st) {
    auto v = Values(lines, "start", 2);
    const std::optional<CodebookStart::Kind> kind = CodebookStart::KindNamed(v[0]);
    if (!kind || *kind == CodebookStart::Kind::Split)
        throw Refusal{"'# start' names no start (random, kmeans++ or hand): " + Quote(lines.Line())};
    st.startKind = *kind;
    st.nStartEntries = IntValue<std::int32_t>("start", v[1], 1, kMaxCentroids);
    if (st.nStartEntries > counts.nPoints)
        throw Refusal{"a start of " + std::to_string(st.nStartEntries) + " entries on " +
                      std::to_string(counts.nPoints) + " points"};
}

void ReadDistributionLine(CLineReader& lines, Stored& st) {
    auto v = Values(lines, "distribution", 1);
    std::string error;
    const std::optional<Distributions::Recipe> recipe = Distributions::Parse(v[0], error);
    if (!recipe)
        throw Refusal{"'# distribution': " + error};
    st.distribution = recipe;
}

// Version 5: `# split OFFSET random|fixed`.
void ReadSplitLine(CLineReader& lines, Stored& st) {
    auto v = Values(lines, "split", 2);
    const double d = DoubleValue("split", v[0]);
    if (!(d > 0 && d <= 1000000) || static_cast<double>(static_cast<float>(d)) != d)
        throw Refusal{"'# split' needs an offset above 0 and up to 1000000 in single precision, not " +
                      Quote(v[0])};
    if (v[1] != "random" && v[1] != "fixed")
        throw Refusal{"'# split' goes in a random or a fixed direction, not " + Quote(v[1])};
    st.fSplitOffset = static_cast<float>(d);
    st.bSplitFixed = v[1] == "fixed";
}

void ReadBody(CLineReader& lines, int nVersion, const Bounds& bounds, Stored& st) {
    const Counts counts = ReadHeader(lines, bounds, st, nVersion);
    if (nVersion >= 5) {
        if (HasLine(lines, nVersion, 5, false, "start", "'# codebook'"))
            ReadStartLine(lines, counts, st);
        if (HasLine(lines, nVersion, 5, false, "distribution", "'# codebook'"))
            ReadDistributionLine(lines, st);
        if (HasLine(lines, nVersion, 5, false, "split", "'# codebook'"))
            ReadSplitLine(lines, st);
        if (counts.nCentroids != EntriesAt(st.nStep, st.nStartEntries))
            throw Refusal{"'# centroids " + std::to_string(counts.nCentroids) + "' cannot follow step " +
                          std::to_string(st.nStep) +
                          (st.nStartEntries
                               ? " of a start of " + std::to_string(st.nStartEntries) + " entries"
                               : std::string()) +
                          ": the codebook doubles at every step"};
    }
    if (nVersion == 4 || HasLine(lines, nVersion, 5, false, "iteration", "'# codebook'"))
        ReadIterations(lines, st);
    // From version 3 a fit is there only when the points were fitted, from version 4
    // a signal only when the points are one's.
    if (HasLine(lines, nVersion, 3, nVersion == 2, "fit", "'# signal'"))
        st.fit = ReadFitLine(lines);
    if (HasLine(lines, nVersion, 4, nVersion == 3, "signal", "'# codebook'"))
        ReadSignalLine(lines, counts.nPoints, st.signal);
    ReadCodebook(lines, "codebook", static_cast<std::size_t>(counts.nCentroids), st.codebook);
    ReadCodebook(lines, "previous", static_cast<std::size_t>(counts.nCentroids), st.prevCodebook);
    const std::vector<std::int32_t> assigned =
        ReadAssignments(lines, static_cast<std::size_t>(counts.nPoints), counts.nCentroids);
    ReadPoints(lines, assigned, st.points);
    ReadEnd(lines);
}

// The whole of a stream that cannot be read twice after its first bytes, in large
// reads, into memory made present as it grows: false past nMaxBytes. The buffer
// doubles, but never past the bound and a read beyond it.
bool ReadWhole(const std::string& first, std::streambuf& in, std::uint64_t nMaxBytes, std::string& text) {
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    text = first;
    std::size_t nHeld = text.size();
    const std::uint64_t nMostCapacity =
        std::min<std::uint64_t>(nMaxBytes, std::numeric_limits<std::size_t>::max() / 4) + 2 * kChunk;
    for (;;) {
        if (nHeld > nMaxBytes)
            return false;
        if (text.capacity() < nHeld + kChunk) {
            std::string bigger;
            bigger.reserve(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max(2 * text.capacity(), 4 * kChunk), nMostCapacity)));
            CStepMemory::MakePresent(bigger.data(), bigger.capacity());
            bigger.append(text, 0, nHeld);
            text.swap(bigger);
        }
        text.resize(nHeld + kChunk);
        const std::streamsize n = in.sgetn(text.data() + nHeld, static_cast<std::streamsize>(kChunk));
        nHeld += static_cast<std::size_t>(std::max<std::streamsize>(n, 0));
        text.resize(nHeld);
        if (n < static_cast<std::streamsize>(kChunk))
            return nHeld <= nMaxBytes;
    }
}

// A stream that cannot be read twice, read once: its first line, already taken to
// tell an experiment from points, given again, then the rest straight from the
// stream, so that the readers hold it to their bound as they read it.
class CFirstLineAgain : public std::streambuf {
public:
    CFirstLineAgain(std::string firstLine, std::streambuf* pRest)
        : m_first(std::move(firstLine)), m_pRest(pRest), m_buf(std::make_unique<char[]>(kBufBytes)) {
        setg(m_first.data(), m_first.data(), m_first.data() + m_first.size());
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const std::streamsize n = m_pRest->sgetn(m_buf.get(), kBufBytes);
        if (n <= 0)
            return traits_type::eof();
        setg(m_buf.get(), m_buf.get(), m_buf.get() + n);
        return traits_type::to_int_type(*gptr());
    }
    // Large reads go past the buffer, straight into the reader's.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        const std::streamsize nHeld = std::min<std::streamsize>(egptr() - gptr(), n);
        std::memcpy(s, gptr(), static_cast<std::size_t>(nHeld));
        gbump(static_cast<int>(nHeld));
        return nHeld == n ? n : nHeld + std::max<std::streamsize>(m_pRest->sgetn(s + nHeld, n - nHeld), 0);
    }

private:
    static constexpr std::streamsize kBufBytes = 1 << 16;
    std::string m_first;
    std::streambuf* m_pRest;
    std::unique_ptr<char[]> m_buf;
};

// The rest of the stream's first line with its line feed, at most nMax characters.
std::string FirstLine(std::streambuf& in, std::size_t nMax) {
    std::string line;
    while (line.size() < nMax) {
        const auto c = in.sbumpc();
        if (c == std::char_traits<char>::eof())
            break;
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return line;
}

// The text of a file built in memory and handed to the stream a large piece at a
// time, so that a big experiment is never held whole.
struct CChunkedText {
    explicit CChunkedText(std::ostream& out) : m_out(out) {}
    void Flush() {
        if (s.size() >= 1 << 16)
            Finish();
    }
    void Finish() {
        m_out.write(s.data(), static_cast<std::streamsize>(s.size()));
        s.clear();
    }
    // A header line: "# key value value ...".
    void Line(std::string_view key, std::initializer_list<std::string> values) {
        s += "# ";
        s += key;
        for (const std::string& v : values) {
            s += ' ';
            s += v;
        }
        s += '\n';
    }
    std::string s;

private:
    std::ostream& m_out;
};

std::string DoubleText(double v) {
    std::string t;
    PutDouble(t, v);
    return t;
}

void WriteHeader(const Contents& c, CChunkedText& text) {
    const Header& h = c.header;
    // Each version only where the experiment needs what it adds.
    const bool bIterations = h.nIteration > 0;
    const bool bStart = h.startKind != CodebookStart::Kind::Split;
    const bool bSplit = h.fSplitOffset != 1.0f || h.bSplitFixed;
    text.s += kMagic;
    const bool bSignal = h.signal.kind != SignalSource::Kind::None;
    text.s += ' ' +
              std::to_string(bStart || h.distribution || bSplit ? 5
                             : bIterations                      ? 4
                             : bSignal                          ? 3
                             : h.fit                            ? 2
                                                                : 1) +
              '\n';
    text.Line("points", {std::to_string(c.points.size())});
    text.Line("max-steps", {std::to_string(h.nMaxSteps)});
    text.Line("threshold", {DoubleText(h.dThreshold)});
    text.Line("area", {std::to_string(h.nWidth), std::to_string(h.nHeight)});
    text.Line("step", {std::to_string(h.nStep)});
    text.Line("centroids", {std::to_string(c.codebook.size())});
    text.Line("random", {std::to_string(h.nRandom)});
    text.Line("total-error", {DoubleText(h.dTotalError)});
    text.Line("mean-error", {DoubleText(h.dMeanError)});
    text.Line("mapped-at", {std::to_string(h.nPointsMappedAt), std::to_string(h.nCodebookMappedAt)});
    if (bStart)
        text.Line("start", {CodebookStart::NameOf(h.startKind), std::to_string(h.nStartEntries)});
    if (h.distribution)
        text.Line("distribution", {Distributions::Describe(*h.distribution)});
    if (bSplit) {
        std::string offset;
        PutFloat(offset, h.fSplitOffset);
        text.Line("split", {offset, h.bSplitFixed ? "fixed" : "random"});
    }
    if (bIterations) {
        text.Line("iteration", {std::to_string(h.nIteration)});
        text.Line("squared-error", {DoubleText(h.dSquaredError), DoubleText(h.dSquaredErrorBefore)});
    }
    if (h.fit)
        text.Line("fit",
                  {DoubleText(h.fit->dScale), DoubleText(h.fit->dOffsetX), DoubleText(h.fit->dOffsetY)});
    if (h.signal.kind == SignalSource::Kind::Image)
        text.Line("signal", {"image", std::to_string(h.signal.nWidth), std::to_string(h.signal.nHeight)});
    else if (h.signal.kind == SignalSource::Kind::Sound)
        text.Line("signal", {"sound", std::to_string(h.signal.nRate)});
}

void WriteCodebooks(const Contents& c, CChunkedText& text) {
    for (const auto& [key, book] :
         {std::pair{"# codebook ", c.codebook}, std::pair{"# previous ", c.prevCodebook}}) {
        for (std::size_t k = 0; k < c.codebook.size(); ++k) {
            text.s += key;
            PutFloat(text.s, book[k].x);
            text.s += ' ';
            PutFloat(text.s, book[k].y);
            text.s += '\n';
            text.Flush();
        }
    }
}

void WriteAssignments(const Contents& c, CChunkedText& text) {
    const std::size_t nPoints = c.points.size();
    for (std::size_t j = 0; j < nPoints; j += kAssignedPerLine) {
        text.s += "# assigned";
        for (std::size_t i = j; i < nPoints && i < j + kAssignedPerLine; ++i) {
            text.s += ' ';
            text.s += std::to_string(c.points[i].nCentroid);
        }
        text.s += '\n';
        text.Flush();
    }
}

void WritePoints(const Contents& c, CChunkedText& text) {
    for (const FPoint& p : c.points) {
        PutFloat(text.s, p.x);
        text.s += ',';
        PutFloat(text.s, p.y);
        text.s += '\n';
        text.Flush();
    }
}

} // namespace

bool IsMagicLine(std::string_view line) {
    if (!line.starts_with(kMagic))
        return false;
    line.remove_prefix(kMagic.size());
    return line.empty() || line.front() == ' ';
}

bool IsDamagedMagicLine(std::string_view line) {
    if (IsMagicLine(line))
        return false;
    // An editor's byte order mark, other blanks after the '#', the version run on.
    if (line.starts_with("\xef\xbb\xbf"))
        line.remove_prefix(3);
    if (!line.starts_with('#'))
        return false;
    line.remove_prefix(1);
    const std::size_t nWord = line.find_first_not_of(" \t\v\f\r");
    if (nWord == std::string_view::npos || !line.substr(nWord).starts_with(kMagic.substr(2)))
        return false;
    const std::string_view rest = line.substr(nWord + kMagic.size() - 2);
    return rest.empty() ||
           std::string_view(" \t\v\f\r0123456789").find(rest.front()) != std::string_view::npos;
}

void Write(const Contents& c, std::ostream& out) {
    CChunkedText text(out);
    WriteHeader(c, text);
    WriteCodebooks(c, text);
    WriteAssignments(c, text);
    WritePoints(c, text);
    text.s += "# end\n";
    text.Finish();
}

void Write(const Stored& stored, std::ostream& out) {
    Write(Contents{stored, stored.codebook, stored.prevCodebook, stored.points}, out);
}

Result Read(std::istream& in, const Bounds& bounds, Stored& stored) {
    CLineReader lines(in);
    Result r;
    try {
        if (!lines.Next())
            return r;
        // A saved experiment whose first line was altered is refused, not read as
        // points of a new experiment.
        if (IsDamagedMagicLine(lines.Line()))
            throw Refusal{"the first line " + Quote(lines.Line()) +
                          " is a saved experiment's, damaged: it reads '" + std::string(kMagic) + " N'"};
        if (!IsMagicLine(lines.Line()))
            return r;
        std::string_view version = lines.Line().substr(kMagic.size());
        if (!version.empty())
            version.remove_prefix(1);
        int nVersion = 0;
        if (!ParseInt(version, nVersion) || nVersion < 1)
            throw Refusal{"the version " + Quote(version) + " is not a version of this format"};
        if (nVersion > kVersion)
            throw Refusal{"written by a newer lobu (experiment version " + std::to_string(nVersion) +
                          "); this one reads up to version " + std::to_string(kVersion)};
        Stored st;
        ReadBody(lines, nVersion, bounds, st);
        stored = std::move(st);
        r.kind = ReadKind::Ok;
    } catch (const Refusal& refusal) {
        r.kind = ReadKind::Refused;
        r.nLine = lines.LineNumber();
        r.message = refusal.message;
    }
    return r;
}

namespace {

// What ReadFile gives back, and where its messages name the file.
struct FileRead {
    const std::string& path;
    const std::string& name;
    const Bounds& bounds;
    bool& bExperiment;
    Stored& stored;
    std::vector<FPoint>& points;
    SignalSource::Signal& signal;
    std::string& error;

    bool Failed(std::int64_t nLine, const std::string& message) {
        error = name + ":" + std::to_string(nLine) + ": " + message;
        return false;
    }
    bool Failed(const std::string& message) {
        error = name + ": " + message;
        return false;
    }
    // The pairs of an image or a sound.
    bool Signal(SignalSource::Kind kind, std::istream& in) {
        SignalSource::Result s = SignalSource::Read(kind, path, in, bounds.nMaxPoints);
        if (!s.bOk)
            return Failed(s.message);
        bExperiment = false;
        points = std::move(s.points);
        signal = s.signal;
        return true;
    }
    // A stored experiment; NotExperiment reads nothing after the first line.
    ReadKind Experiment(std::istream& in) {
        const Result r = Read(in, bounds, stored);
        bExperiment = r.kind == ReadKind::Ok;
        if (r.kind == ReadKind::Refused)
            Failed(r.nLine, r.message);
        return r.kind;
    }
    bool Points(std::istream& in) {
        bExperiment = false;
        PointsFile::Result p = PointsFile::Read(in, bounds.nMaxPoints);
        if (!p.bOk)
            return Failed(p.nLine, p.message);
        points = std::move(p.points);
        return true;
    }
};

// A pipe cannot be read twice: its first bytes tell which reader reads it.
bool ReadPipe(FileRead& read, std::streambuf& source) {
    std::string first(SignalSource::kHeadBytes, '\0');
    first.resize(static_cast<std::size_t>(std::max<std::streamsize>(
        source.sgetn(first.data(), static_cast<std::streamsize>(first.size())), 0)));
    const SignalSource::Kind kind = SignalSource::KindOf(first);
    if (kind != SignalSource::Kind::None) {
        // A picture or a sound is read from memory, no more of it than the points it
        // could give may take (each with its pixel), and no more than a third of the
        // memory there is: its buffer grows by copies, and the decoding needs the rest.
        std::string whole;
        constexpr std::uint64_t kPointBytes = sizeof(FPoint) + sizeof(CPoint);
        std::uint64_t nMaxBytes =
            std::min<std::uint64_t>(read.bounds.nMaxPoints,
                                    std::numeric_limits<std::uint64_t>::max() / kPointBytes) *
            kPointBytes;
        if (const std::optional<std::uint64_t> room = AvailableMemory())
            nMaxBytes = std::min(nMaxBytes, *room / 3);
        if (!ReadWhole(first, source, nMaxBytes, whole))
            return read.Failed("more data than the memory bound allows");
        std::istringstream text(std::move(whole));
        return read.Signal(kind, text);
    }
    if (first.find('\n') == std::string::npos)
        first += FirstLine(source, static_cast<std::size_t>(kLineMax) - first.size());
    const std::string_view firstLine = std::string_view(first).substr(0, first.find('\n'));
    const bool bMagic = IsMagicLine(firstLine) || IsDamagedMagicLine(firstLine);
    CFirstLineAgain again(std::move(first), &source);
    std::istream in(&again);
    if (bMagic)
        return read.Experiment(in) == ReadKind::Ok;
    return read.Points(in);
}

// A file is read again from its start by the points' reader when it holds no experiment.
bool ReadRegular(FileRead& read, std::istream& in) {
    const SignalSource::Kind kind = SignalSource::KindOfStream(in);
    if (kind != SignalSource::Kind::None)
        return read.Signal(kind, in);
    switch (read.Experiment(in)) {
    case ReadKind::Ok:
        return true;
    case ReadKind::Refused:
        return false;
    case ReadKind::NotExperiment:
        break;
    }
    in.clear();
    in.seekg(0);
    return read.Points(in);
}

} // namespace

bool ReadFile(const std::string& path, const Bounds& bounds, bool& bExperiment, Stored& stored,
              std::vector<FPoint>& points, SignalSource::Signal& signal, std::string& error) {
    const bool bStdin = path == "-";
    const std::string name = bStdin ? "standard input" : path;
    CFileInStream file;
    std::error_code ec;
    const bool bPiped = bStdin || !std::filesystem::is_regular_file(path, ec);
    if (!bStdin && !PointsFile::OpenToRead(path, file, error))
        return false;
    FileRead read{path, name, bounds, bExperiment, stored, points, signal, error};
    if (!bPiped)
        return ReadRegular(read, file);
    if (bStdin)
        return ReadPipe(read, *std::cin.rdbuf());
    // Read from the buffer itself, whose read error no stream catches.
    try {
        return ReadPipe(read, *file.rdbuf());
    } catch (const std::ios_base::failure&) {
        error = "cannot read " + path + ": " + std::strerror(file.Reader().Error());
        return false;
    }
}

} // namespace ExperimentFile
