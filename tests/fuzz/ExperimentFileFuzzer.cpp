// The stored experiment's reader, which a double click feeds any file: a refusal
// names a line of the file and says why on one line; a file that reads is written
// back as the same experiment, bit for bit, and that writing reads back and is
// written again to the same bytes; the writing cut short anywhere before its end
// is never read as a whole experiment. The plain form alone, without a document,
// is written as it was read, and what it writes reads back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzReport.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/lobuDoc.h"

namespace {

// Few points, so that a run tries many files.
constexpr std::uint64_t kMaxPoints = 256;

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: ", what);
    PrintQuoted(text);
    std::fputc('\n', stderr);
    std::abort();
}

template <class T> bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class Points> bool SamePoints(const Points& a, const Points& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i].x, b[i].x) || !SameBits(a[i].y, b[i].y) || a[i].nCentroid != b[i].nCentroid)
            return false;
    return true;
}

template <class Pixels> bool SamePixels(const Pixels& a, const Pixels& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

// The experiment as a document holds it, with the random state it goes on from.
struct Loaded {
    CLobuDoc doc;
    std::uint32_t nRandom = 0;
};

// Everything the next step and the picture depend on.
bool SameExperiment(const Loaded& la, const Loaded& lb) {
    const CLobuDoc &a = la.doc, &b = lb.doc;
    if (a.m_fit.has_value() != b.m_fit.has_value())
        return false;
    if (a.m_fit &&
        (!SameBits(a.m_fit->dScale, b.m_fit->dScale) || !SameBits(a.m_fit->dOffsetX, b.m_fit->dOffsetX) ||
         !SameBits(a.m_fit->dOffsetY, b.m_fit->dOffsetY)))
        return false;
    if (a.m_signal.kind != b.m_signal.kind || a.m_signal.nWidth != b.m_signal.nWidth ||
        a.m_signal.nHeight != b.m_signal.nHeight || a.m_signal.nRate != b.m_signal.nRate)
        return false;
    return la.nRandom == lb.nRandom && SameBits(a.m_dThreshold, b.m_dThreshold) &&
           a.m_nMaxSteps == b.m_nMaxSteps && a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           a.m_nAreaWidth == b.m_nAreaWidth && a.m_nAreaHeight == b.m_nAreaHeight && a.m_nStep == b.m_nStep &&
           a.m_nPoints == b.m_nPoints && a.m_nCentroids == b.m_nCentroids &&
           SameBits(a.m_dTotalError, b.m_dTotalError) && SameBits(a.m_dMeanError, b.m_dMeanError) &&
           SamePoints(a.m_pCodebook, b.m_pCodebook) && SamePoints(a.m_pPrevCodebook, b.m_pPrevCodebook) &&
           SamePoints(a.m_pPoints, b.m_pPoints) && SamePixels(a.m_pPointPix, b.m_pPointPix) &&
           SamePixels(a.m_pCentroidPix, b.m_pCentroidPix);
}

ExperimentFile::Result Load(const std::string& text, Loaded& loaded) {
    std::istringstream in(text);
    ExperimentFile::Stored stored;
    const ExperimentFile::Result r = ExperimentFile::Read(in, kMaxPoints, stored);
    if (r.kind == ExperimentFile::ReadKind::Ok) {
        loaded.nRandom = stored.nRandom;
        ExperimentFile::Apply(std::move(stored), loaded.doc);
    }
    return r;
}

std::string Written(const Loaded& loaded) {
    std::ostringstream out;
    ExperimentFile::Write(loaded.doc, loaded.nRandom, out);
    return out.str();
}

std::string Written(const ExperimentFile::Stored& stored) {
    std::ostringstream out;
    ExperimentFile::Write(stored, out);
    return out.str();
}

ExperimentFile::ReadKind ReadPlain(const std::string& text, ExperimentFile::Stored& stored) {
    std::istringstream in(text);
    return ExperimentFile::Read(in, CLobuDoc::StoredBounds(kMaxPoints), stored).kind;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Loaded loaded;
    const ExperimentFile::Result r = Load(text, loaded);
    if (r.kind == ExperimentFile::ReadKind::Refused) {
        // The line it names is one of the file's, or the one after its last where
        // the file was cut short.
        const auto nLines = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        if (r.nLine < 1 || r.nLine > nLines + 1)
            Fail("a refusal names no line of the file", text);
        if (r.message.empty() || r.message.find('\n') != std::string::npos)
            Fail("a refusal says nothing, or more than one line", text);
        return 0;
    }
    if (r.kind != ExperimentFile::ReadKind::Ok)
        return 0;
    if (loaded.doc.m_pPoints.empty() || loaded.doc.m_pPoints.size() > kMaxPoints)
        Fail("an experiment read with a count of points out of bounds", text);

    const std::string written = Written(loaded);
    Loaded again;
    if (Load(written, again).kind != ExperimentFile::ReadKind::Ok)
        Fail("what was written does not read back", text);
    if (!SameExperiment(loaded, again))
        Fail("what was written reads back as another experiment", text);
    if (Written(again) != written)
        Fail("what was read back is written with other bytes", text);

    // Cut short, before its "# end" is whole: never an experiment. The input
    // chooses where.
    Loaded cut;
    if (Load(written.substr(0, size % (written.size() - 1)), cut).kind == ExperimentFile::ReadKind::Ok)
        Fail("the writing cut short reads as a whole experiment", text);

    ExperimentFile::Stored plain, plainAgain;
    if (ReadPlain(text, plain) != ExperimentFile::ReadKind::Ok)
        Fail("the plain reader refuses what the document's reads", text);
    const std::string plainWritten = Written(plain);
    if (ReadPlain(plainWritten, plainAgain) != ExperimentFile::ReadKind::Ok)
        Fail("what the plain form wrote does not read back", text);
    if (Written(plainAgain) != plainWritten)
        Fail("the plain form read back is written with other bytes", text);
    return 0;
}
