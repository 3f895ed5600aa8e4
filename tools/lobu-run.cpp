// lobu-run: runs an experiment without a window, for scripts, teaching material
// and benchmarks. It drives the same document and view code as the window.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "experiment/files/DataFit.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/files/PointsFile.h"
#include "experiment/files/SignalRebuild.h"
#include "experiment/files/SignalSource.h"
#include "experiment/lobuDoc.h"
#include "experiment/search/StepThreads.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "framework/OutputFiles.h"
#include "framework/Progress.h"
#include "platform/System.h"
#include "resources/resource.h"
#include "tools/CurveWriter.h"
#include "tools/ParamsExchange.h"
#include "tools/PictureWriter.h"
#include "view/lobuView.h"

// Data is fitted when the area that holds it could not be drawn.
static_assert(DataFit::kMaxPictureSide == kMaxPictureSide &&
              DataFit::kStatusStrip == CLobuView::kStatusHeight);

namespace {

constexpr int kMaxGifSide = 65535;

constexpr const char* kUsage =
    "usage: lobu-run [--seed S] [--width W] [--height H] [--points N] [--max-steps M] [--threshold T]\n"
    "                [--steps K] [--dump] [--exhaustive] [--svg FILE] [--png FILE] [--curve FILE]\n"
    "                [--input FILE] [--cells] [--save FILE] [--no-fit] [--gif FILE] [--frame-time MS]\n"
    "                [--reconstruct FILE] [--lloyd N] [--converge EPS]\n"
    "       lobu-run --help | --version\n";

constexpr const char* kOptionHelp =
    "Runs a vector quantization experiment without a window and prints every step.\n"
    "\n"
    "  --seed S          the calendar time (0 to 4294967295) the experiment seeds with; default now\n"
    "  --width W         width of the plotting area in pixels (default 100)\n"
    "  --height H        height of the plotting area in pixels (default 100)\n"
    "  --points N        number of points, 2 to 10000 (default 64)\n"
    "  --max-steps M     the step limit, 1 to 100 (default 12)\n"
    "  --threshold T     the mean-error threshold (default -1: none)\n"
    "  --steps K         how many steps to run (default: the step limit)\n"
    "  --dump            after each status line, every centroid and every point's assignment\n"
    "  --exhaustive      use the plain exhaustive nearest-entry search (same results)\n"
    "  --svg FILE        write the final picture as SVG\n"
    "  --png FILE        write the final picture as PNG\n"
    "  --curve FILE      write the mean error of every step against the codebook size as SVG, PNG or CSV\n"
    "  --input FILE      read the points from a text file of x,y lines, '-' for standard input;\n"
    "                    a saved experiment is continued where it stood; an image (PNG, JPEG, BMP,\n"
    "                    GIF, PGM/PPM) or a WAV sound gives its pairs of neighbouring samples\n"
    "  --cells           tint the picture's pixels by their nearest entry\n"
    "  --save FILE       write the experiment after the run, as the window's Save does\n"
    "  --no-fit          run the input's coordinates as they are, never fitted to the plotting area\n"
    "  --gif FILE        write every step of the run as a frame of an animated GIF\n"
    "  --frame-time MS   how long each frame of the GIF is shown, 10 to 655350 ms (default 1000)\n"
    "  --reconstruct FILE  write the image (.png) or sound (.wav) rebuilt from the final codebook\n"
    "  --lloyd N         N Lloyd iterations after each step, 0 to 1000000; with --dump, every step\n"
    "                    and iteration prints its mean squared error on a line after its status line\n"
    "  --converge EPS    iterate only while the mean squared error falls by more than EPS of its new\n"
    "                    value, at most N times (--lloyd, default 100); stop where it reaches 0\n"
    "  --help, -h        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 an output could not be written after the run, 2 bad command line, refused\n"
    "value or an output refused before the run, 3 out of memory.\n"
    "\n"
    "LOBU_THREADS=N in the environment: N threads read the points and run each step's searches,\n"
    "whatever their number (by default one for small data, else one a processor).\n";

struct Options {
    std::uint32_t nSeed = 0;
    bool bSeed = false;
    std::int32_t nWidth = 100;
    std::int32_t nHeight = 100;
    std::optional<std::string> points, maxSteps, threshold;
    std::optional<std::int64_t> nSteps;
    bool bDump = false;
    bool bExhaustive = false;
    std::string svgPath, pngPath;
    std::string curvePath;
    std::optional<std::string> inputPath;
    std::string savePath;
    bool bNoFit = false;
    bool bCells = false;
    std::string gifPath;
    int nFrameMs = 1000;
    std::string reconstructPath;
    bool bWidth = false, bHeight = false;
    std::optional<std::int32_t> nLloyd;
    std::optional<double> converge;
    bool Iterates() const { return nLloyd || converge; }
};

[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "lobu-run: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

template <class T> T ParseNumber(std::string_view option, std::string_view text, T minVal, T maxVal) {
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto res = std::from_chars(first, last, value);
    if (text.empty() || res.ec != std::errc() || res.ptr != last)
        UsageError(std::string(option) + " needs a whole number, not '" + std::string(text) + "'");
    if (value < static_cast<std::int64_t>(minVal) || value > static_cast<std::int64_t>(maxVal))
        UsageError(std::string(option) + " must be from " + std::to_string(minVal) + " to " +
                   std::to_string(maxVal) + ", not " + std::string(text));
    return static_cast<T>(value);
}

// Whether a path ends in "." and the extension, in any case.
bool ExtensionIs(const std::string& path, std::string_view ext) {
    if (path.size() <= ext.size() || path[path.size() - ext.size() - 1] != '.')
        return false;
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - ext.size() + i])) != ext[i])
            return false;
    return true;
}

Options ParseArguments(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        auto value = [&]() -> std::string_view {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                UsageError(std::string(arg) + " needs a value");
            return argv[++i];
        };
        auto flag = [&] {
            if (inlineValue)
                UsageError(std::string(arg) + " takes no value");
        };
        if (arg == "--seed") {
            o.nSeed = ParseNumber<std::uint32_t>(arg, value(), 0, std::numeric_limits<std::uint32_t>::max());
            o.bSeed = true;
        } else if (arg == "--width") {
            o.nWidth = ParseNumber<std::int32_t>(arg, value(), 0, std::numeric_limits<std::int32_t>::max());
            o.bWidth = true;
        } else if (arg == "--height") {
            // A client area's height less the status strip.
            o.nHeight = ParseNumber<std::int32_t>(arg, value(), -CLobuView::kStatusHeight,
                                                  std::numeric_limits<std::int32_t>::max() -
                                                      CLobuView::kStatusHeight);
            o.bHeight = true;
        } else if (arg == "--points") {
            o.points = std::string(value());
        } else if (arg == "--max-steps") {
            o.maxSteps = std::string(value());
        } else if (arg == "--threshold") {
            o.threshold = std::string(value());
        } else if (arg == "--steps") {
            o.nSteps = ParseNumber<std::int64_t>(arg, value(), 0, std::numeric_limits<std::int32_t>::max());
        } else if (arg == "--dump") {
            flag();
            o.bDump = true;
        } else if (arg == "--exhaustive") {
            flag();
            o.bExhaustive = true;
        } else if (arg == "--svg") {
            o.svgPath = std::string(value());
        } else if (arg == "--png") {
            o.pngPath = std::string(value());
        } else if (arg == "--gif") {
            o.gifPath = std::string(value());
        } else if (arg == "--lloyd") {
            o.nLloyd = ParseNumber<std::int32_t>(arg, value(), 0, 1000000);
        } else if (arg == "--converge") {
            const std::string_view text = value();
            double eps = 0;
            const auto res = std::from_chars(text.data(), text.data() + text.size(), eps);
            if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() ||
                !std::isfinite(eps) || eps < 0)
                UsageError("--converge needs a number of 0 or more, not '" + std::string(text) + "'");
            o.converge = eps;
        } else if (arg == "--frame-time") {
            o.nFrameMs = ParseNumber<int>(arg, value(), 10, 655350);
        } else if (arg == "--curve") {
            o.curvePath = std::string(value());
            if (!CurveFormatOf(o.curvePath))
                UsageError("--curve writes .svg, .png or .csv, not '" + o.curvePath + "'");
        } else if (arg == "--input") {
            o.inputPath = std::string(value());
        } else if (arg == "--save") {
            o.savePath = std::string(value());
        } else if (arg == "--reconstruct") {
            o.reconstructPath = std::string(value());
            if (!ExtensionIs(o.reconstructPath, "png") && !ExtensionIs(o.reconstructPath, "wav"))
                UsageError("--reconstruct writes .png (an image) or .wav (a sound), not '" +
                           o.reconstructPath + "'");
        } else if (arg == "--no-fit") {
            flag();
            o.bNoFit = true;
        } else if (arg == "--cells") {
            flag();
            o.bCells = true;
        } else if (arg == "--help" || arg == "-h") {
            flag();
            std::fputs(kUsage, stdout);
            std::fputs(kOptionHelp, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            flag();
            std::puts("lobu-run " LOBU_VERSION);
            std::exit(0);
        } else {
            UsageError("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    if (o.inputPath && o.points)
        UsageError("--points and --input exclude each other: the file gives the points");
    if (o.bCells && o.svgPath.empty() && o.pngPath.empty() && o.gifPath.empty())
        UsageError("--cells tints a picture: give --png, --svg or --gif too");
    return o;
}

// The window the batch view lives in: a fixed client area. A repaint request
// during a step prints what the window would show.
class CBatchWindow : public IViewWindow {
public:
    CBatchWindow(CLobuDoc& doc, std::int32_t nWidth, std::int32_t nHeight, bool bDump, bool bSquaredError)
        : m_doc(doc), m_rect{0, 0, nWidth, nHeight + CLobuView::kStatusHeight}, m_bDump(bDump),
          m_bSquaredError(bSquaredError) {}

    CRect GetClientRect() const override { return m_rect; }
    void Invalidate() override {
        if (m_bInStep)
            PrintState();
    }
    void SetInStep(bool b) { m_bInStep = b; }

private:
    void PrintState() const {
        std::string out = CLobuView::StatusText(m_doc);
        out += '\n';
        char buf[64];
        if (m_bSquaredError) {
            const auto res =
                std::to_chars(buf, buf + sizeof buf, m_doc.m_dSquaredError, std::chars_format::general, 17);
            out += "mean squared error ";
            out.append(buf, res.ptr);
            out += '\n';
        }
        if (m_bDump) {
            for (std::int32_t k = 0; k < m_doc.m_nCentroids; ++k) {
                out += "centroid " + std::to_string(k);
                for (float v : {m_doc.m_pCodebook[k].x, m_doc.m_pCodebook[k].y}) {
                    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v),
                                                   std::chars_format::general, 9);
                    out += ' ';
                    out.append(buf, res.ptr);
                }
                out += '\n';
            }
            for (std::int32_t j = 0; j < m_doc.m_nPoints; ++j)
                out +=
                    "assign " + std::to_string(j) + ' ' + std::to_string(m_doc.m_pPoints[j].nCentroid) + '\n';
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }

    CLobuDoc& m_doc;
    CRect m_rect;
    bool m_bDump;
    bool m_bSquaredError;
    bool m_bInStep = false;
};

// Step messages go to standard output, one line each, where the box would open.
class CStdoutMessageHost : public IMessageHost {
public:
    int ShowMessage(std::string_view text, UINT) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        return IDOK;
    }
};

// A failed save says why on standard error.
class CStderrMessageHost : public IMessageHost {
public:
    int ShowMessage(std::string_view text, UINT) override {
        std::fprintf(stderr, "lobu-run: %.*s\n", static_cast<int>(text.size()), text.data());
        return IDOK;
    }
};

// A surface that draws nothing: a paint that only records the plotting area.
class CNullDC : public CDC {
protected:
    void DrawLine(CPoint, CPoint, const CPen&) override {}
    void DrawText(int, int, std::string_view) override {}
};

} // namespace

#ifndef LOBU_RUN_DRAWS
// The twin that draws: beside this program in a build tree, in the library folder
// of an installation. Found from this program's own path, never from the caller's.
void HandToTheDrawingTwin(char** argv) {
    const CSystem& system = System();
    const std::string strSelf = system.OwnPath();
    if (strSelf.empty())
        return;
    const std::filesystem::path self = strSelf;
    for (const std::filesystem::path& twin :
         {self.parent_path() / "lobu-run-qt",
          self.parent_path().parent_path() / "libexec" / "lobu" / "lobu-run-qt"}) {
        if (system.IsExecutable(twin)) {
            std::fflush(nullptr);
            system.RunInstead(twin, argv);
        }
    }
    // No twin: the run goes on, and the picture writer says it cannot draw.
}

char** g_argv = nullptr;

// Images are read by the twin's Qt readers: the run is handed over as it reads its
// input. Standard input, already read whole, is handed on in memory.
bool HandImageToTheTwin(const std::string& path, std::istream& in, std::uint64_t, SignalSource::GreyImage&,
                        std::string& error) {
    std::error_code ec;
    if (path == "-") {
        std::string why;
        if (!System().StandardInputFrom(in, why)) {
            error = "the image cannot be handed on: " + why;
            return false;
        }
    } else if (!std::filesystem::is_regular_file(path, ec)) {
        error = "an image is read from a file or standard input, not from a pipe or device";
        return false;
    }
    HandToTheDrawingTwin(g_argv);
    error = "this build reads no images (its Qt helper lobu-run-qt is missing)";
    return false;
}
#endif

namespace {

// Long work on a terminal: one line on standard error, written over as the work
// goes on and wiped at its end. Never where standard error is a file or a pipe,
// whose bytes stay as they always were.
class CTerminalProgress : public IProgressHost {
public:
    void Begin(const std::string& strText) override {
        m_strText = strText;
        m_started = Clock::now();
        m_last = {};
        m_bShown = false;
    }
    bool Update(CProgress&, double dDone) override {
        const auto now = Clock::now();
        if (now - m_started < std::chrono::milliseconds(500) || now - m_last < std::chrono::milliseconds(100))
            return true;
        m_last = now;
        m_bShown = true;
        if (dDone < 0)
            std::fprintf(stderr, "\r%s", m_strText.c_str());
        else
            std::fprintf(stderr, "\r%s %3d%%", m_strText.c_str(), static_cast<int>(dDone * 100));
        std::fflush(stderr);
        return true;
    }
    void End() override {
        if (m_bShown)
            std::fputs("\r\033[K", stderr);
        m_bShown = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::string m_strText;
    Clock::time_point m_started, m_last;
    bool m_bShown = false;
};

void ShowProgressOnATerminal() {
    static CTerminalProgress host;
    if (System().StandardErrorIsTerminal())
        AfxSetProgressHost(&host);
}

// The signal rebuilt from the document's codebook; false without one.
bool RebuildSignal(const CLobuDoc& doc, SignalRebuild::Rebuilt& rebuilt) {
    return SignalRebuild::Rebuild(doc.m_signal, doc.m_pPoints, doc.m_pCodebook.data(), doc.m_nCentroids,
                                  doc.m_fit, rebuilt);
}

const char* FigureName(SignalSource::Kind kind) {
    return kind == SignalSource::Kind::Image ? "psnr" : "snr";
}

} // namespace

int main(int argc, char** argv) {
    Options o = ParseArguments(argc, argv);
    ShowProgressOnATerminal();
#ifdef LOBU_RUN_DRAWS
    InstallImageReader();
#else
    g_argv = argv;
    SignalSource::SetImageDecoder(&HandImageToTheTwin);
#endif
    // Every output is claimed before anything runs: a run can take long.
    COutputFiles outputs("lobu-run");
    // A file size limit is a failed write like a full disk: said, naming the file,
    // and the file left as it was, not a kill that leaves the temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // How many threads share the reading and the steps, at every size: for tests
    // and measurements; unset, threads work on large data only.
    if (const char* pszThreads = std::getenv("LOBU_THREADS")) {
        int nThreads = 0;
        const std::string_view text(pszThreads);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), nThreads);
        if (ec != std::errc() || end != text.data() + text.size() || nThreads < 1 || nThreads > 1024) {
            std::fprintf(stderr, "lobu-run: LOBU_THREADS: a count from 1 to 1024, not '%s'\n", pszThreads);
            return 2;
        }
        CStepThreads::SetForcedThreads(nThreads);
    }
    const bool bCurvePicture = !o.curvePath.empty() && CurveFormatOf(o.curvePath) != CurveFormat::Csv;
#ifndef LOBU_RUN_DRAWS
    // Before anything is read: the twin reads the points itself, standard input too.
    if (!o.svgPath.empty() || !o.pngPath.empty() || !o.gifPath.empty() || bCurvePicture ||
        ExtensionIs(o.reconstructPath, "png"))
        HandToTheDrawingTwin(argv);
#endif
    for (const std::string& path :
         {o.svgPath, o.pngPath, o.gifPath, bCurvePicture ? o.curvePath : std::string(),
          ExtensionIs(o.reconstructPath, "png") ? o.reconstructPath : std::string()})
        if (!path.empty() && !CanWritePictures()) {
            std::fprintf(stderr, "lobu-run: cannot write %s: this build has no picture output\n",
                         path.c_str());
            return 2;
        }
    for (const std::string& path :
         {o.svgPath, o.pngPath, o.gifPath, o.curvePath, o.savePath, o.reconstructPath})
        if (!path.empty() && !outputs.Claim(path))
            return 2;
    // Points of one's own, or a saved experiment, are read before anything runs; a
    // bad file runs nothing.
    std::vector<FPoint> input;
    ExperimentFile::Stored stored;
    bool bContinue = false;
    std::optional<DataFit::Mapping> fit;
    SignalSource::Signal signal;
    if (o.inputPath) {
        std::string error;
        if (!ExperimentFile::ReadFile(*o.inputPath, CLobuDoc::MaxInputPoints(), bContinue, stored, input,
                                      signal, error)) {
            std::fprintf(stderr, "lobu-run: %s\n", error.c_str());
            return 2;
        }
    }
    if (bContinue)
        signal = stored.signal;
    if (!o.reconstructPath.empty()) {
        const bool bImage = signal.kind == SignalSource::Kind::Image;
        if (signal.kind == SignalSource::Kind::None || ExtensionIs(o.reconstructPath, "png") != bImage) {
            std::fprintf(stderr, "lobu-run: cannot write %s: %s\n", o.reconstructPath.c_str(),
                         signal.kind == SignalSource::Kind::None
                             ? "--reconstruct rebuilds an image or a sound given as --input"
                         : bImage ? "an image is rebuilt as .png"
                                  : "a sound is rebuilt as .wav");
            return 2;
        }
    }
    // A signal's pairs run in their own area as they are, unless another is given.
    const bool bSignalArea = signal.kind != SignalSource::Kind::None && !bContinue && !o.bWidth && !o.bHeight;
    if (bSignalArea) {
        o.nWidth = SignalSource::kSide;
        o.nHeight = SignalSource::kSide;
    }
    if (bContinue) {
        // The file holds the parameters, the plotting area and the random source's state.
        for (const auto& [bGiven, pszOption] : {std::pair{o.points.has_value(), "--points"},
                                                {o.maxSteps.has_value(), "--max-steps"},
                                                {o.threshold.has_value(), "--threshold"},
                                                {o.bSeed, "--seed"}})
            if (bGiven) {
                std::fprintf(stderr, "lobu-run: %s: %s continues a saved experiment, which gives it\n",
                             pszOption, o.inputPath->c_str());
                return 2;
            }
        if (!o.bWidth)
            o.nWidth = stored.nWidth;
        if (!o.bHeight)
            o.nHeight = stored.nHeight;
        fit = stored.fit;
    } else if (o.inputPath && !bSignalArea) {
        std::int32_t nWidth = 0, nHeight = 0;
        PointsFile::Extent(input, std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::max() - CLobuView::kStatusHeight, nWidth,
                           nHeight);
        DataFit::Fault fault =
            DataFit::Check(input, o.bWidth ? o.nWidth : nWidth, o.bHeight ? o.nHeight : nHeight);
        // An area given too large for a picture is the caller's: a picture of it is refused below.
        if (fault == DataFit::Fault::TooLarge && o.bWidth && o.bHeight)
            fault = DataFit::Fault::None;
        if (fault == DataFit::Fault::None || o.bNoFit) {
            if (o.bNoFit && (fault == DataFit::Fault::Overflow || fault == DataFit::Fault::Reach)) {
                std::fprintf(stderr,
                             "lobu-run: %s: %s; without --no-fit they are fitted to the plotting area\n",
                             o.inputPath->c_str(), DataFit::Describe(fault).c_str());
                return 2;
            }
            if (!o.bWidth)
                o.nWidth = nWidth;
            if (!o.bHeight)
                o.nHeight = nHeight;
        } else {
            // An area without room would take every point onto one spot, at a scale of
            // 0 that nothing maps back from.
            if (o.nWidth < 1 || o.nHeight < 1) {
                std::fprintf(stderr,
                             "lobu-run: %s: %s, and a plotting area of %d x %d pixels has no room to fit "
                             "them; give --width and --height of 1 or more\n",
                             o.inputPath->c_str(), DataFit::Describe(fault).c_str(), o.nWidth, o.nHeight);
                return 2;
            }
            // One scale and offset onto the given area (by default 100 by 100).
            fit = DataFit::Fit(input, o.nWidth, o.nHeight);
        }
    }
    // A picture that cannot be made is refused before the run, not found out after it.
    const std::int64_t nClientHeight = static_cast<std::int64_t>(o.nHeight) + CLobuView::kStatusHeight;
    for (const std::string& path : {o.svgPath, o.pngPath, o.gifPath}) {
        if (path.empty())
            continue;
        if (o.nWidth < 1 || nClientHeight < 1) {
            std::fprintf(stderr, "lobu-run: cannot write %s: the picture would be empty (%d x %lld pixels)\n",
                         path.c_str(), o.nWidth, static_cast<long long>(nClientHeight));
            return 2;
        }
        if (o.nWidth > kMaxPictureSide || nClientHeight > kMaxPictureSide) {
            std::fprintf(
                stderr, "lobu-run: cannot write %s: a picture is at most %lld pixels a side, not %d x %lld\n",
                path.c_str(), static_cast<long long>(kMaxPictureSide), o.nWidth,
                static_cast<long long>(nClientHeight));
            return 2;
        }
        // A GIF says its sides in 16 bits.
        if (path == o.gifPath && (o.nWidth > kMaxGifSide || nClientHeight > kMaxGifSide)) {
            std::fprintf(
                stderr,
                "lobu-run: cannot write %s: an animation is at most %d pixels a side, not %d x %lld\n",
                path.c_str(), kMaxGifSide, o.nWidth, static_cast<long long>(nClientHeight));
            return 2;
        }
    }
    if (o.bSeed)
        AfxSetClock([seed = o.nSeed] { return seed; });

    CLobuDoc doc;
    doc.SetExhaustiveSearch(o.bExhaustive);
    doc.SetTitle("Lobu1");
    CLobuView view;
    // The squared error is measured where it is printed, saved or ruled on.
    const bool bDumpSquares = o.bDump && o.Iterates();
    // The CSV curve carries every row's squared error and its SNR.
    const bool bCurveSquares = !o.curvePath.empty() && CurveFormatOf(o.curvePath) == CurveFormat::Csv;
    doc.SetMeasureSquaredError(o.converge || (o.Iterates() && (o.bDump || !o.savePath.empty())) ||
                               bCurveSquares);
    CBatchWindow window(doc, o.nWidth, o.nHeight, o.bDump, bDumpSquares);
    view.SetWindow(&window);
    doc.AddView(&view);
    {
        CNullDC dc;
        view.OnDraw(&dc); // sets the plotting area as a paint of the window would
    }

    // The parameters go through the dialog's own exchange.
    std::vector<std::string> dialogMessages;
    int nField = 0;
    if (bContinue) {
        ExperimentFile::Apply(std::move(stored), doc);
        CNullDC dc;
        view.OnDraw(&dc); // the area is the window's again, as after opening the file
    } else if (!StartExperimentWith(doc, {o.points, o.maxSteps, o.threshold}, dialogMessages, &nField)) {
        // The field the dialog returned to names the option, as a command line should.
        const char* pszOption = nField == IDC_POINTS      ? "--points: "
                                : nField == IDC_STEPS     ? "--max-steps: "
                                : nField == IDC_THRESHOLD ? "--threshold: "
                                                          : "";
        for (const std::string& text : dialogMessages)
            std::fprintf(stderr, "lobu-run: %s%s\n", pszOption, text.c_str());
        if (dialogMessages.empty())
            std::fprintf(stderr, "lobu-run: the parameters were not accepted\n");
        return 2;
    }
    if (o.inputPath && !bContinue) {
        doc.TakePoints(std::move(input), signal);
        doc.m_fit = fit;
    }

    CurveData curve{
        o.bSeed ? std::optional(o.nSeed) : std::nullopt, doc.m_nPoints, doc.m_nWidth, doc.m_nHeight, {},
        fit ? std::optional(fit->dScale) : std::nullopt};
    // Only points the random source spread are uniform.
    curve.bUniform = !o.inputPath;
    const bool bSignal = doc.m_signal.kind != SignalSource::Kind::None;
    if (bSignal)
        curve.signalFigure = FigureName(doc.m_signal.kind);
    // The figure of every step, where it is shown.
    const bool bStepFigures = bSignal && (o.bDump || !o.curvePath.empty());
    CStdoutMessageHost stdoutMessages;
    CMessageHostScope messageScope(&stdoutMessages);
    if (fit && o.bDump)
        // Pixels back to the data's units: data = (pixel - offset) / scale; errors / scale.
        std::printf("fit scale %.17g offset %.17g %.17g\n", fit->dScale, fit->dOffsetX, fit->dOffsetY);
    // A continued experiment runs on to its step limit.
    const std::int64_t nSteps = o.nSteps ? *o.nSteps : std::max(doc.m_nMaxSteps - doc.m_nStep, 0);
    // One frame a step run: without steps there is nothing to animate.
    std::unique_ptr<CStepAnimation> animation;
    bool bAnimationFailed = false;
    if (!o.gifPath.empty()) {
        if (nSteps == 0) {
            std::fprintf(stderr,
                         "lobu-run: cannot write %s: the animation would have no frames (no steps run)\n",
                         o.gifPath.c_str());
            return 2;
        }
        animation = StartAnimation(o.gifPath, o.bCells, o.nFrameMs);
        if (!animation)
            return 2;
    }
    // One step or iteration, printed as the window would show it; false when out of memory.
    auto run = [&](UINT nID) {
        window.SetInStep(true);
        try {
            doc.OnCmdMsg(nID, nullptr);
        } catch (const std::bad_alloc&) {
            std::fflush(stdout);
            std::fputs("Out of memory.\n", stderr);
            return false;
        }
        window.SetInStep(false);
        // A frame that cannot be made ends the animation; the run goes on.
        if (animation && !bAnimationFailed)
            bAnimationFailed = !animation->AddStep(view);
        return true;
    };
    // The signal's figure after a step or an iteration, where it is shown; it goes on
    // the curve's row too.
    auto figure = [&] {
        if (!bStepFigures)
            return;
        SignalRebuild::Rebuilt rebuilt;
        if (RebuildSignal(doc, rebuilt)) {
            curve.steps.back().dDecibels = rebuilt.dDecibels;
            if (o.bDump)
                std::printf("%s %.17g\n", FigureName(doc.m_signal.kind), rebuilt.dDecibels);
        }
    };
    // The iterations of the current codebook size: N of them, or with --converge
    // until they settle. A continued experiment part-way through them finishes them.
    const std::int32_t nCap = o.nLloyd.value_or(CLobuDoc::kDefaultLbgCap);
    auto iterate = [&] {
        for (;;) {
            const bool bMore = o.converge
                                   ? doc.WantsIteration(*o.converge, nCap)
                                   : doc.m_bExperiment && doc.m_nCentroids > 0 && doc.m_nIteration < nCap;
            if (!bMore)
                return true;
            std::printf("Lloyd iteration %d\n", doc.m_nIteration + 1);
            if (!run(ID_LLOYD_ITERATION))
                return false;
            curve.AddStep(doc);
            figure();
        }
    };
    if (o.Iterates() && !iterate())
        return 3;
    for (std::int64_t s = 0; s < nSteps; ++s) {
        if (!run(ID_EDIT_COPY))
            return 3;
        curve.AddStep(doc);
        figure();
        if (o.Iterates() && !iterate())
            return 3;
    }
    std::fflush(stdout);

    window.SetInStep(false);
    // Each output whole: drawn into memory, then put in place.
    std::string contents;
    if (!o.svgPath.empty() && !(DrawPicture(view, PictureFormat::Svg, o.svgPath, o.bCells, contents) &&
                                outputs.Write(o.svgPath, contents)))
        return 1;
    if (!o.pngPath.empty() && !(DrawPicture(view, PictureFormat::Png, o.pngPath, o.bCells, contents) &&
                                outputs.Write(o.pngPath, contents)))
        return 1;
    if (animation &&
        (bAnimationFailed || !(animation->Finish(contents) && outputs.Write(o.gifPath, contents))))
        return 1;
    if (!o.curvePath.empty() && !(DrawCurve(curve, *CurveFormatOf(o.curvePath), o.curvePath, contents) &&
                                  outputs.Write(o.curvePath, contents)))
        return 1;
    if (!o.reconstructPath.empty()) {
        SignalRebuild::Rebuilt rebuilt;
        if (!RebuildSignal(doc, rebuilt)) {
            std::fprintf(stderr,
                         "lobu-run: cannot write %s: there is no codebook to rebuild from (no step run)\n",
                         o.reconstructPath.c_str());
            return 1;
        }
        const double dBits = std::log2(static_cast<double>(doc.m_nCentroids)) / 2;
        if (doc.m_signal.kind == SignalSource::Kind::Image) {
            if (!(EncodeGreyPng(rebuilt.rebuilt.data(), rebuilt.nWidth, rebuilt.nHeight, o.reconstructPath,
                                contents) &&
                  outputs.Write(o.reconstructPath, contents)))
                return 1;
            std::printf("rebuilt %s: %d x %d pixels, %d entries, %.9g bits per pixel, PSNR %.9g dB\n",
                        o.reconstructPath.c_str(), rebuilt.nWidth, rebuilt.nHeight, doc.m_nCentroids, dBits,
                        rebuilt.dDecibels);
        } else {
            std::vector<std::int16_t> samples(rebuilt.rebuilt.begin(), rebuilt.rebuilt.end());
            std::string why;
            if (!SignalSource::WriteSound(samples, doc.m_signal.nRate, contents, why)) {
                std::fprintf(stderr, "lobu-run: cannot write %s: %s\n", o.reconstructPath.c_str(),
                             why.c_str());
                return 1;
            }
            if (!outputs.Write(o.reconstructPath, contents))
                return 1;
            std::printf(
                "rebuilt %s: %zu samples at %d a second, %d entries, %.9g bits per sample, SNR %.9g dB\n",
                o.reconstructPath.c_str(), samples.size(), doc.m_signal.nRate, doc.m_nCentroids, dBits,
                rebuilt.dDecibels);
        }
        std::fflush(stdout);
    }
    if (!o.savePath.empty()) {
        // The window's own Save: a new file beside the target, renamed over it when whole.
        CStderrMessageHost stderrMessages;
        CMessageHostScope saveScope(&stderrMessages);
        if (!doc.OnSaveDocument(o.savePath))
            return 1;
    }
    return std::ferror(stdout) ? 1 : 0;
}
