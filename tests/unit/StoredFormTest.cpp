// The stored form on its own, with no document: an experiment made here as plain
// data is written in the lowest version that holds it and reads back to the same
// bits; the bounds the reader is given refuse at the line that breaks them; a file
// and a pipe of the same bytes read alike.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "experiment/FPoint.h"
#include "experiment/files/ExperimentFile.h"

namespace {

using ExperimentFile::Bounds;
using ExperimentFile::ReadKind;
using ExperimentFile::Stored;

// CI runs with the fixed seed; LOBU_TEST_SEED tries another.
std::uint32_t TestSeed() {
    // The printed seed of a failing run can be put in this variable to repeat its draws. Text that
    // is not a number parses as 0, which is still a usable seed.
    const char* pSeed = std::getenv("LOBU_TEST_SEED");
    return pSeed ? static_cast<std::uint32_t>(std::strtoul(pSeed, nullptr, 10)) : 20270102u;
}

// Compares object bytes instead of values, because == calls a NaN unequal to itself and -0.0 equal
// to 0.0. Here a NaN matches itself when its payload is the same, and the two zeros differ.
template <class T> bool SameBits(T a, T b) {
    using Bits = std::array<unsigned char, sizeof(T)>;
    return std::bit_cast<Bits>(a) == std::bit_cast<Bits>(b);
}

// Float bits of every kind a codebook can hold: NaNs keep their payload.
float AnyFloat(std::mt19937& gen) {
    // Half of the draws fall through to ordinary numbers; NaNs, tiny values and negative zero get
    // a sixth each.
    switch (gen() % 6) {
    case 0: {
        // Exponent bits all ones with the top mantissa bit set make a quiet NaN. That set bit also
        // keeps the mantissa nonzero, so no draw can turn the pattern into an infinity. The 22
        // bits below it and the sign are random.
        const std::uint32_t bits = 0x7fc00000u | (gen() & 0x3fffffu) | (gen() % 2 ? 0x80000000u : 0u);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case 1:
        // Multiples up to 999 of the smallest subnormal stay far below the smallest normal float,
        // 2^23 of them; a draw of 0 gives plain zero.
        return std::numeric_limits<float>::denorm_min() * static_cast<float>(gen() % 1000);
    case 2:
        return -0.0f;
    default:
        return std::uniform_real_distribution<float>(-1e6f, 1e6f)(gen);
    }
}

// A point is plain data: finite coordinates.
FPoint AnyPoint(std::mt19937& gen, std::int32_t nEntries) {
    std::uniform_real_distribution<float> coord(-3e4f, 3e4f);
    // The link is an index from 0 to nEntries - 1, so nEntries must be at least 1: zero would
    // divide by zero here.
    return {coord(gen), coord(gen), static_cast<std::int32_t>(gen() % static_cast<std::uint32_t>(nEntries))};
}

// Names the optional part MakeStored adds to the plain experiment; FittedImage adds two at once.
enum class Extra { None, Fit, Image, Sound, Iterations, FittedImage };

struct Case {
    const char* name;
    Extra extra;
    std::int32_t nStep;
    int nVersion; // the lowest that holds it
};

// Builds an experiment whose counts agree with each other: codebook size with the step, links with
// the codebook, point count with the image. The generator is shared, so adding or moving a draw
// changes what later cases get from the same seed.
Stored MakeStored(const Case& c, std::mt19937& gen) {
    Stored st;
    // Odd steps get a negative threshold; even ones get a multiple of 0.125 from 0 to 12.375.
    st.dThreshold = c.nStep % 2 ? -1.0 : 0.125 * static_cast<double>(gen() % 100);
    st.nMaxSteps = 1 + static_cast<std::int32_t>(gen() % 100);
    st.nWidth = static_cast<std::int32_t>(gen() % 5000);
    // Runs from -20 to 4979, so a negative height has to survive the round trip too.
    st.nHeight = static_cast<std::int32_t>(gen() % 5000) - 20;
    st.nStep = c.nStep;
    st.nRandom = gen();
    st.dTotalError = std::uniform_real_distribution<double>(0, 1e9)(gen);
    // A NaN with a payload, so this field can be compared only by its bits.
    st.dMeanError = std::nan("7");
    st.nPointsMappedAt = static_cast<std::int32_t>(gen());
    st.nCodebookMappedAt = -static_cast<std::int32_t>(gen() % 100000);
    // The codebook doubles with each step from one entry at step 1: step 4 gives 1 << 3 = 8
    // entries, step 5 gives 16. Step 0 is split off because the shift count would be -1.
    const std::int32_t nEntries = c.nStep == 0 ? 0 : std::int32_t(1) << (c.nStep - 1);
    for (std::int32_t k = 0; k < nEntries; ++k) {
        st.codebook.push_back({AnyFloat(gen), AnyFloat(gen), 0});
        st.prevCodebook.push_back({AnyFloat(gen), AnyFloat(gen), 0});
    }
    // At least two points, so that a bound of one point fewer, as BoundsRefuseAtTheirLine sets, is
    // still at least 1.
    std::size_t nPoints = 2 + gen() % 200;
    if (c.extra == Extra::Image || c.extra == Extra::FittedImage) {
        // The odd width makes the halving below round down: 7 / 2 = 3 pairs a row, so a height of
        // 40 needs 120 points.
        st.signal = {SignalSource::Kind::Image, 7, static_cast<std::int32_t>(1 + gen() % 40), 0};
        nPoints =
            static_cast<std::size_t>(st.signal.nWidth / 2) * static_cast<std::size_t>(st.signal.nHeight);
    }
    if (c.extra == Extra::Sound)
        st.signal = {SignalSource::Kind::Sound, 0, 0, 8000 + static_cast<std::int32_t>(gen() % 40000)};
    // A draw of 0 for the x offset gives -1.0 * 0 = -0.0, whose sign must be kept as well.
    if (c.extra == Extra::Fit || c.extra == Extra::FittedImage)
        st.fit =
            DataFit::Mapping{0.5 + static_cast<double>(gen() % 7), -1.0 * static_cast<double>(gen() % 90),
                             1e-3 * static_cast<double>(gen() % 90)};
    if (c.extra == Extra::Iterations) {
        st.bIterations = true;
        st.nIteration = 1 + static_cast<std::int32_t>(gen() % 50);
        // Fractions such as 1/3 have no finite binary form, so text with too few digits would read
        // back to other bits.
        st.dSquaredError = 1.0 / static_cast<double>(1 + gen() % 9);
        st.dSquaredErrorBefore = 2.0 / static_cast<double>(1 + gen() % 9);
    }
    // Before the first step there are no entries; the floor of 1 avoids a remainder by zero and
    // gives every point link 0.
    for (std::size_t j = 0; j < nPoints; ++j)
        st.points.push_back(AnyPoint(gen, std::max(nEntries, 1)));
    return st;
}

// Every field the file holds, bit for bit; "" when equal.
std::string Difference(const Stored& a, const Stored& b) {
    // Lengths are compared first, which keeps y[i] within range in the loop. Links count for
    // points only; both codebooks are compared with bLinks false.
    auto sameBook = [](const std::vector<FPoint>& x, const std::vector<FPoint>& y, bool bLinks) {
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!SameBits(x[i].x, y[i].x) || !SameBits(x[i].y, y[i].y) ||
                (bLinks && x[i].nCentroid != y[i].nCentroid))
                return false;
        return true;
    };
    if (!SameBits(a.dThreshold, b.dThreshold) || a.nMaxSteps != b.nMaxSteps)
        return "parameters";
    if (a.nWidth != b.nWidth || a.nHeight != b.nHeight || a.nStep != b.nStep || a.nRandom != b.nRandom)
        return "area, step or random state";
    if (!SameBits(a.dTotalError, b.dTotalError) || !SameBits(a.dMeanError, b.dMeanError))
        return "errors";
    if (a.bIterations != b.bIterations || a.nIteration != b.nIteration ||
        !SameBits(a.dSquaredError, b.dSquaredError) ||
        !SameBits(a.dSquaredErrorBefore, b.dSquaredErrorBefore))
        return "iterations";
    if (a.nPointsMappedAt != b.nPointsMappedAt || a.nCodebookMappedAt != b.nCodebookMappedAt)
        return "mapped-at";
    // Once has_value agrees, a fit in a means one in b, so both can be dereferenced.
    if (a.fit.has_value() != b.fit.has_value() ||
        (a.fit && (!SameBits(a.fit->dScale, b.fit->dScale) || !SameBits(a.fit->dOffsetX, b.fit->dOffsetX) ||
                   !SameBits(a.fit->dOffsetY, b.fit->dOffsetY))))
        return "fit";
    if (a.signal.kind != b.signal.kind || a.signal.nWidth != b.signal.nWidth ||
        a.signal.nHeight != b.signal.nHeight || a.signal.nRate != b.signal.nRate)
        return "signal";
    if (!sameBook(a.codebook, b.codebook, false) || !sameBook(a.prevCodebook, b.prevCodebook, false))
        return "codebooks";
    if (!sameBook(a.points, b.points, true))
        return "points";
    return "";
}

std::string Written(const Stored& st) {
    std::ostringstream out;
    ExperimentFile::Write(st, out);
    return out.str();
}

ExperimentFile::Result ReadText(const std::string& text, const Bounds& bounds, Stored& st) {
    std::istringstream in(text);
    return ExperimentFile::Read(in, bounds, st);
}

// Other tests pick cases by position: index 2 for its 8 entries and index 7 for the iterations, so
// new cases belong at the end. A case with two parts needs the higher of their versions: a fit
// alone takes 2, an image 3, a fitted image 3.
const Case kCases[] = {
    {"before the first step", Extra::None, 0, 1}, {"one entry", Extra::None, 1, 1},
    {"eight entries", Extra::None, 4, 1},         {"fitted", Extra::Fit, 3, 2},
    {"an image's pairs", Extra::Image, 2, 3},     {"a fitted image", Extra::FittedImage, 3, 3},
    {"a sound's pairs", Extra::Sound, 5, 3},      {"Lloyd iterations", Extra::Iterations, 3, 4},
};

TEST(StoredFormTest, PlainDataReadsBackToTheSameBits) {
    const std::uint32_t nSeed = TestSeed();
    std::printf("seed %u\n", nSeed);
    std::mt19937 gen(nSeed);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Stored st = MakeStored(c, gen);
        const std::string text = Written(st);
        EXPECT_EQ(text.substr(0, text.find('\n')), "# lobu experiment " + std::to_string(c.nVersion));
        Stored read;
        // The bound equals the number of points, which shows that the limit itself is still
        // accepted. The empty function leaves the codebook unbounded.
        const ExperimentFile::Result r = ReadText(text, {st.points.size(), {}}, read);
        ASSERT_EQ(r.kind, ReadKind::Ok) << r.nLine << ": " << r.message;
        EXPECT_EQ(Difference(st, read), "");
        // Writing what was read must give the same text again, including the version line.
        EXPECT_EQ(Written(read), text);
    }
}

// What is written is the arrays' first entries as the contents give them, in place.
TEST(StoredFormTest, ContentsWriteTheArraysWhereTheyLie) {
    std::mt19937 gen(TestSeed());
    Stored st = MakeStored(kCases[2], gen);
    const std::string whole = Written(st);
    std::vector<FPoint> codebook = st.codebook, prev = st.prevCodebook, points = st.points;
    // Arrays larger than the counts, as a document's may be.
    codebook.push_back({1.0f, 2.0f, 0});
    prev.push_back({3.0f, 4.0f, 0});
    points.push_back({5.0f, 6.0f, 0});
    std::ostringstream out;
    // The pointers are taken after the push_backs, since growth may move an array. The counts come
    // from st, so the extra last entries must not appear in the output.
    ExperimentFile::Write({st,
                           {codebook.data(), st.codebook.size()},
                           {prev.data(), st.prevCodebook.size()},
                           {points.data(), st.points.size()}},
                          out);
    EXPECT_EQ(out.str(), whole);
}

// The bounds refuse where the file breaks them, and only there; the codebook's is
// asked about the size the header gives.
TEST(StoredFormTest, BoundsRefuseAtTheirLine) {
    std::mt19937 gen(TestSeed());
    const Stored st = MakeStored(kCases[2], gen); // 8 entries
    const std::string text = Written(st);
    const std::uint64_t n = st.points.size();
    std::vector<std::uint64_t> asked;
    // Makes a bound that records each size it is asked about. nMax is captured by value because it
    // is gone once upTo returns; asked by reference, so that the test sees the calls.
    auto upTo = [&asked](std::uint64_t nMax) {
        return [&asked, nMax](std::uint64_t nEntries) {
            asked.push_back(nEntries);
            return nEntries <= nMax;
        };
    };
    struct Row {
        const char* name;
        Bounds bounds;
        ReadKind kind;
        std::int64_t nLine;
        std::string message;
    };
    const Row rows[] = {
        {"no codebook bound", {n, {}}, ReadKind::Ok, 0, ""},
        {"room for the codebook", {n, upTo(8)}, ReadKind::Ok, 0, ""},
        {"no room for it",
         {n, upTo(7)},
         ReadKind::Refused,
         7,
         "a codebook of 8 entries needs more memory than is allowed"},
        {"one point too many",
         {n - 1, {}},
         ReadKind::Refused,
         2,
         "'# points' holds '" + std::to_string(n) + "', not a whole number from 1 to " +
             std::to_string(n - 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share this record, so sizes from the row before must go.
        asked.clear();
        Stored read;
        const ExperimentFile::Result r = ReadText(text, row.bounds, read);
        EXPECT_EQ(r.kind, row.kind);
        EXPECT_EQ(r.nLine, row.nLine);
        EXPECT_EQ(r.message, row.message);
        if (row.bounds.codebookFits) {
            // One element of value 8: the bound is asked exactly once, whether it accepts or
            // refuses.
            EXPECT_EQ(asked, std::vector<std::uint64_t>{8});
        }
    }
}

struct FileResult {
    bool bOk = false, bExperiment = false;
    Stored stored;
    std::vector<FPoint> points;
    SignalSource::Signal signal;
    std::string error;
};

// Gathers the output arguments of ReadFile in one fresh value, so the pipe's and the file's
// results start out equal and can be compared whole.
FileResult ReadPath(const std::string& path, const Bounds& bounds) {
    FileResult f;
    f.bOk = ExperimentFile::ReadFile(path, bounds, f.bExperiment, f.stored, f.points, f.signal, f.error);
    return f;
}

// The same bytes as a regular file and through a named pipe, which cannot be read
// twice: an experiment, one refused by a bound, points, a sound's pairs, a damaged sound.
TEST(StoredFormTest, FileAndPipeReadAlike) {
    std::mt19937 gen(TestSeed());
    const Stored st = MakeStored(kCases[7], gen);
    const std::string experiment = Written(st);
    // A mono 16-bit sound of 9 samples: 4 pairs.
    std::string sound = "RIFF";
    // Appends the low nBytes of v, lowest byte first, as RIFF wants: 8000 is 0x1F40, so four bytes
    // give 40 1F 00 00.
    auto le = [&sound](std::uint32_t v, int nBytes) {
        for (int i = 0; i < nBytes; ++i)
            sound += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the format chunk, 8 of the data
    // header, then 9 samples of 2 bytes.
    le(36 + 18, 4);
    sound += "WAVEfmt ";
    // Chunk size, PCM, one channel, 8000 samples a second, 16000 bytes a second (8000 * 2), 2
    // bytes a frame, 16 bits a sample.
    le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(16000, 4), le(2, 2), le(16, 2);
    sound += "data";
    le(18, 4);
    // Samples climb from -4000 to 4000; the cast and mask give two's complement, so -4000 is
    // stored as 0xF060.
    for (int i = 0; i < 9; ++i)
        le(static_cast<std::uint32_t>(1000 * i - 4000) & 0xffff, 2);
    struct Row {
        const char* name;
        std::string bytes;
        Bounds bounds;
        bool bOk, bExperiment;
        std::size_t nPoints;
        SignalSource::Kind kind;
    };
    // An experiment's points arrive inside stored, so its nPoints, which counts the separate
    // array, is 0. The cut sound ends 10 bytes into its 16 bytes of format.
    const Row rows[] = {
        {"experiment", experiment, {1000, {}}, true, true, 0, SignalSource::Kind::None},
        {"refused experiment",
         experiment,
         {1000, [](std::uint64_t) { return false; }},
         false,
         false,
         0,
         SignalSource::Kind::None},
        {"points", "1.5,2\n3,4.25\n7,8\n", {1000, {}}, true, false, 3, SignalSource::Kind::None},
        {"sound", sound, {1000, {}}, true, false, 4, SignalSource::Kind::Sound},
        {"cut sound", sound.substr(0, 30), {1000, {}}, false, false, 0, SignalSource::Kind::None},
    };
    // A reader that refuses stops reading: the writer must not die of it.
    struct IgnorePipe {
        // By default SIGPIPE ends the whole process; ignored, the write just fails. The setting is
        // process-wide, so the destructor puts the old handler back.
        void (*pOld)(int) = std::signal(SIGPIPE, SIG_IGN);
        ~IgnorePipe() { std::signal(SIGPIPE, pOld); }
    } ignorePipe;
    CScratchFolder dir("lobu-stored");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = dir / "file", pipe = dir / "pipe";
        std::ofstream(file, std::ios::binary) << row.bytes;
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        // Opening a named pipe blocks until the other end is opened too, so writing and reading on
        // one thread would hang. The lambda holds references to row and pipe, which the join below
        // keeps valid.
        std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << row.bytes; });
        const FileResult fromPipe = ReadPath(pipe, row.bounds);
        writer.join();
        // mkfifo fails on an existing name, so the next row needs this one gone.
        std::filesystem::remove(pipe);
        const FileResult fromFile = ReadPath(file, row.bounds);
        for (const FileResult* p : {&fromPipe, &fromFile}) {
            EXPECT_EQ(p->bOk, row.bOk);
            EXPECT_EQ(p->bExperiment, row.bExperiment);
            EXPECT_EQ(p->points.size(), row.nPoints);
            EXPECT_EQ(p->signal.kind, row.kind);
            EXPECT_EQ(p->error.empty(), row.bOk) << p->error;
        }
        if (row.bExperiment) {
            EXPECT_EQ(Difference(fromFile.stored, st), "");
        }
        // The messages name the file they read, and say the same of it.
        if (!row.bOk) {
            // rfind from position 0 tests for a prefix. These checks end the test on failure,
            // before substr could be given a start beyond the end of a short message.
            ASSERT_EQ(fromPipe.error.rfind(pipe + ":", 0), 0u) << fromPipe.error;
            ASSERT_EQ(fromFile.error.rfind(file + ":", 0), 0u) << fromFile.error;
            EXPECT_EQ(fromPipe.error.substr(pipe.size()), fromFile.error.substr(file.size()));
        }
        // Refused rows are compared as well: whatever a failed read leaves in stored must not
        // depend on the source.
        EXPECT_EQ(Difference(fromPipe.stored, fromFile.stored), "");
        // Bounded by both sizes, because the size checks above report a mismatch without stopping
        // the test.
        for (std::size_t j = 0; j < fromPipe.points.size() && j < fromFile.points.size(); ++j) {
            EXPECT_TRUE(SameBits(fromPipe.points[j].x, fromFile.points[j].x)) << j;
            EXPECT_TRUE(SameBits(fromPipe.points[j].y, fromFile.points[j].y)) << j;
        }
        EXPECT_EQ(fromPipe.signal.nRate, fromFile.signal.nRate);
    }
}

} // namespace
