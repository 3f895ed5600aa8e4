// The stored experiment: plain text whose `#` lines carry a versioned header and
// the state the next step needs, and whose other lines are the points as `x,y`, so
// that points readers and spreadsheets read the file as data. Numbers are written
// so that they read back to the same bits. Holds no Qt: the window and lobu-run
// share it.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/FPoint.h"
#include "experiment/files/DataFit.h"
#include "experiment/files/SignalSource.h"
#include "experiment/starts/CodebookStart.h"
#include "experiment/starts/Distributions.h"

namespace ExperimentFile {

// The first line: this text, a space and the version. Version 2 adds a `# fit` line
// after `# mapped-at`, for data mapped from its own units; version 3 a `# signal`
// line after them, for the pairs of an image (`# signal image WIDTH HEIGHT`) or a
// sound (`# signal sound RATE`), its `# fit` line there only when fitted. Each
// experiment is written in the lowest version that holds it, so that the programs
// that read only the older versions read it.
// Version 4 adds `# iteration` and `# squared-error` lines right after `# mapped-at`,
// for an experiment part-way through the Lloyd iterations of its codebook size
// (without them the squared error is computed again from the points and the
// codebook), its `# signal` line there only for a signal's pairs.
// Version 5 adds, right after `# mapped-at`, an optional `# start NAME K` line for a
// codebook started with K entries (the codebook then holds K 2^step entries) and an
// optional `# distribution NAME:P1:P2` line for points drawn from a distribution
// other than the uniform one; the `# iteration` lines are there only with
// iterations, and an optional `# split OFFSET random|fixed` line after them for a
// split other than the classic one. It is written only where one of the new lines is.
inline constexpr std::string_view kMagic = "# lobu experiment";
inline constexpr int kVersion = 5;

// Whether a first line (its line feed removed) is an experiment's, of any version.
bool IsMagicLine(std::string_view line);
// A first line that was the magic line before something altered it: a byte order
// mark before it, other blanks after its '#', its version run on.
bool IsDamagedMagicLine(std::string_view line);

// A codebook doubles from one entry: the largest a 32-bit count can double to.
inline constexpr std::int32_t kMaxCentroids = std::int32_t(1) << 30;

// What the file holds beside the arrays.
struct Header {
    double dThreshold = -1.0;
    std::int32_t nMaxSteps = 12;
    std::int32_t nWidth = 100;
    std::int32_t nHeight = 100;
    std::int32_t nStep = 0;
    std::uint32_t nRandom = 0;
    double dTotalError = 0.0;
    double dMeanError = 0.0;
    // Version 4: the iterations since the last step, the squared error and the one
    // before the last iteration. Written only while there are iterations.
    bool bIterations = false;
    std::int32_t nIteration = 0;
    double dSquaredError = 0.0;
    double dSquaredErrorBefore = 0.0;
    // The heights the points' and the codebook's pixels were mapped against: the
    // plotting area may have changed height since.
    std::int32_t nPointsMappedAt = 100;
    std::int32_t nCodebookMappedAt = 100;
    // How the points were mapped from the data's units, when they were.
    std::optional<DataFit::Mapping> fit;
    // The signal the points are pairs of, when they are.
    SignalSource::Signal signal;
    // Version 5: how the codebook was started (Split: no start line), and the
    // distribution the points were drawn from (none: no line).
    CodebookStart::Kind startKind = CodebookStart::Kind::Split;
    std::int32_t nStartEntries = 0;
    std::optional<Distributions::Recipe> distribution;
    // Version 5: the split's offset and direction, written where not the classic
    // one pixel in random directions (`# split OFFSET random|fixed`).
    float fSplitOffset = 1.0f;
    bool bSplitFixed = false;
};

// Everything of an experiment the file holds.
struct Stored : Header {
    std::vector<FPoint> codebook;
    std::vector<FPoint> prevCodebook;
    std::vector<FPoint> points; // with their assignments
};

// An experiment to write: its header, and its arrays where they lie (the codebook
// and the previous one of equal size, the points with their assignments).
struct Contents {
    const Header& header;
    std::span<const FPoint> codebook;
    std::span<const FPoint> prevCodebook;
    std::span<const FPoint> points;
};

// Writes the experiment in the lowest version that holds it.
void Write(const Contents& contents, std::ostream& out);
void Write(const Stored& stored, std::ostream& out);

enum class ReadKind { NotExperiment, Ok, Refused };
struct Result {
    ReadKind kind = ReadKind::NotExperiment;
    std::int64_t nLine = 0; // where a refusal is: 1-based
    std::string message;    // why
};

// What a file may hold: at most nMaxPoints points, and a codebook that the memory
// allowed holds (none: any the format holds).
struct Bounds {
    std::uint64_t nMaxPoints = 0;
    std::function<bool(std::uint64_t nEntries)> codebookFits;
};

// Reads an experiment from the start of `in`. A first line without the magic reads
// nothing more (NotExperiment); a newer version, or a file that breaks the format
// anywhere or the bounds, is Refused.
Result Read(std::istream& in, const Bounds& bounds, Stored& stored);

// Reads a named file, or standard input for "-": a stored experiment (bExperiment),
// or else points as a points file gives them, or the pairs of an image or a sound
// (signal). On failure `error` says where: "FILE:LINE: what", or "FILE: what".
bool ReadFile(const std::string& path, const Bounds& bounds, bool& bExperiment, Stored& stored,
              std::vector<FPoint>& points, SignalSource::Signal& signal, std::string& error);

} // namespace ExperimentFile
