// lobu-run: runs an experiment without a window, for scripts, teaching material
// and benchmarks. It drives the same document and view code as the window.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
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

#include "experiment/decoders/SoundDecoder.h"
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
#include "lobu-run/CurveWriter.h"
#include "lobu-run/ParamsExchange.h"
#include "lobu-run/PictureWriter.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/System.h"
#include "resources/resource.h"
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
    "                [--reconstruct FILE] [--lloyd N] [--converge EPS] [--pdf FILE] [--lang ro|en]\n"
    "                [--distribution NAME[:P1[:P2]]] [--init split|random|kmeans++ --codebook K]\n"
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
    "  --pdf FILE        write the final picture as the page the window prints: A4, the picture and its\n"
    "                    status line scaled to the printable width (or height)\n"
    "  --curve FILE      write the mean error of every step against the codebook size as SVG, PNG or CSV\n"
    "  --input FILE      read the points from a text file of x,y lines, '-' for standard input;\n"
    "                    a saved experiment is continued where it stood; an image (PNG, JPEG, BMP,\n"
    "                    GIF, PGM/PPM) or a WAV sound gives its pairs of neighbouring samples\n"
    "  --cells           tint the picture's pixels by their nearest entry\n"
    "  --lang L          the pictures' status line in Romanian (ro, as written; default) or English (en)\n"
    "  --save FILE       write the experiment after the run, as the window's Save does\n"
    "  --no-fit          run the input's coordinates as they are, never fitted to the plotting area\n"
    "  --gif FILE        write every step of the run as a frame of an animated GIF\n"
    "  --frame-time MS   how long each frame of the GIF is shown, 10 to 655350 ms (default 1000)\n"
    "  --reconstruct FILE  write the image (.png) or sound (.wav) rebuilt from the final codebook\n"
    "  --lloyd N         N Lloyd iterations after each step, 0 to 1000000; with --dump, every step\n"
    "                    and iteration prints its mean squared error on a line after its status line\n"
    "  --converge EPS    iterate only while the mean squared error falls by more than EPS of its new\n"
    "                    value, at most N times (--lloyd, default 100); stop where it reaches 0\n"
    "  --distribution D  draw the points from D: uniform (the default), gaussians[:CLUSTERS[:DEVIATION]],\n"
    "                    annulus[:INNER[:OUTER]], e-shape[:BAR], ar1[:RHO] or laplacian[:SCALE]\n"
    "  --init START      start the codebook: split (the default, from the mean at the first step),\n"
    "                    random (K points of the data) or kmeans++, with --codebook K; the steps split it\n"
    "  --codebook K      how many entries the start gives, 1 to the number of points\n"
    "  --help, -h        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 an output could not be written after the run, 2 bad command line, refused\n"
    "value or an output refused before the run, 3 out of memory.\n"
    "\n"
    "LOBU_THREADS=N in the environment: N threads read the points and run each step's searches,\n"
    "whatever their number (by default one for small data, else one a processor).\n";

// Whether a path ends in "." and the extension, in any case.
bool ExtensionIs(const std::string& path, std::string_view ext) {
    if (path.size() <= ext.size() || path[path.size() - ext.size() - 1] != '.')
        return false;
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - ext.size() + i])) != ext[i])
            return false;
    return true;
}

struct Options {
    std::uint32_t nSeed = 0;
    bool bSeed = false;
    std::int32_t nWidth = 100;
    std::int32_t nHeight = 100;
    std::optional<std::string> points, maxSteps, threshold;
    std::optional<std::int64_t> nSteps;
    bool bDump = false;
    bool bExhaustive = false;
    std::string svgPath, pngPath, pdfPath;
    std::string curvePath;
    std::optional<std::string> inputPath;
    std::string savePath;
    bool bNoFit = false;
    bool bCells = false;
    // The language of the pictures' status line: "ro" as written, or "en".
    std::string lang = "ro";
    std::string gifPath;
    int nFrameMs = 1000;
    std::string reconstructPath;
    bool bWidth = false, bHeight = false;
    std::optional<std::int32_t> nLloyd;
    std::optional<double> converge;
    std::optional<Distributions::Spec> distribution;
    std::optional<CodebookStart::Kind> init;
    std::optional<std::int32_t> nCodebook;
    bool Starts() const { return init && *init != CodebookStart::Kind::Split; }
    bool Iterates() const { return nLloyd || converge; }
    bool CurveIsPicture() const { return !curvePath.empty() && CurveFormatOf(curvePath) != CurveFormat::Csv; }
    bool RebuildsImage() const { return ExtensionIs(reconstructPath, "png"); }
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

// The command line one option at a time, with its value given as "--name=value"
// or as the next argument.
class CArguments {
public:
    CArguments(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

    // Moves on to the next option; false past the last.
    bool Next() {
        if (++m_i >= m_argc)
            return false;
        m_name = m_argv[m_i];
        m_inlineValue.reset();
        if (const auto eq = m_name.find('='); m_name.starts_with("--") && eq != std::string_view::npos) {
            m_inlineValue = m_name.substr(eq + 1);
            m_name = m_name.substr(0, eq);
        }
        return true;
    }
    // The option's name, without a value given with it.
    std::string_view Name() const { return m_name; }
    // The option as it was typed.
    const char* Typed() const { return m_argv[m_i]; }
    std::string_view Value() {
        if (m_inlineValue)
            return *m_inlineValue;
        if (m_i + 1 >= m_argc)
            UsageError(std::string(m_name) + " needs a value");
        return m_argv[++m_i];
    }
    std::string Text() { return std::string(Value()); }
    template <class T> T Number(T minVal, T maxVal) {
        return ParseNumber<T>(m_name, Value(), minVal, maxVal);
    }
    // An option that takes no value: true, or refused when one is given.
    bool Flag() const {
        if (m_inlineValue)
            UsageError(std::string(m_name) + " takes no value");
        return true;
    }

private:
    const int m_argc;
    char** const m_argv;
    int m_i = 0;
    std::string_view m_name;
    std::optional<std::string_view> m_inlineValue;
};

// A number of 0 or more, the whole text of it.
double ParseConvergence(std::string_view text) {
    double eps = 0;
    const auto res = Numbers::FromChars(text.data(), text.data() + text.size(), eps);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() ||
        !std::isfinite(eps) || eps < 0)
        UsageError("--converge needs a number of 0 or more, not '" + std::string(text) + "'");
    return eps;
}

// The experiment and where its points come from; false for another option.
bool ParseExperimentOption(CArguments& args, Options& o) {
    const std::string_view name = args.Name();
    if (name == "--seed") {
        o.nSeed = args.Number<std::uint32_t>(0, std::numeric_limits<std::uint32_t>::max());
        o.bSeed = true;
    } else if (name == "--width") {
        o.nWidth = args.Number<std::int32_t>(0, std::numeric_limits<std::int32_t>::max());
        o.bWidth = true;
    } else if (name == "--height") {
        // A client area's height less the status strip.
        o.nHeight = args.Number<std::int32_t>(
            -CLobuView::kStatusHeight, std::numeric_limits<std::int32_t>::max() - CLobuView::kStatusHeight);
        o.bHeight = true;
    } else if (name == "--points") {
        o.points = args.Text();
    } else if (name == "--max-steps") {
        o.maxSteps = args.Text();
    } else if (name == "--threshold") {
        o.threshold = args.Text();
    } else if (name == "--input") {
        o.inputPath = args.Text();
    } else if (name == "--no-fit") {
        o.bNoFit = args.Flag();
    } else if (name == "--distribution") {
        std::string error;
        o.distribution = Distributions::Parse(args.Value(), error);
        if (!o.distribution)
            UsageError("--distribution: " + error);
    } else if (name == "--init") {
        const std::string_view start = args.Value();
        o.init = CodebookStart::KindNamed(start);
        if (!o.init || *o.init == CodebookStart::Kind::Hand)
            UsageError("--init starts split, random or kmeans++, not '" + std::string(start) + "'");
    } else if (name == "--codebook") {
        o.nCodebook = args.Number<std::int32_t>(1, CLobuDoc::kMaxCentroids);
    } else {
        return false;
    }
    return true;
}

// How the run goes and what it prints; false for another option.
bool ParseRunOption(CArguments& args, Options& o) {
    const std::string_view name = args.Name();
    if (name == "--steps")
        o.nSteps = args.Number<std::int64_t>(0, std::numeric_limits<std::int32_t>::max());
    else if (name == "--dump")
        o.bDump = args.Flag();
    else if (name == "--exhaustive")
        o.bExhaustive = args.Flag();
    else if (name == "--lloyd")
        o.nLloyd = args.Number<std::int32_t>(0, 1000000);
    else if (name == "--converge")
        o.converge = ParseConvergence(args.Value());
    else
        return false;
    return true;
}

// The files written after the run; false for another option.
bool ParseOutputOption(CArguments& args, Options& o) {
    const std::string_view name = args.Name();
    if (name == "--svg") {
        o.svgPath = args.Text();
    } else if (name == "--png") {
        o.pngPath = args.Text();
    } else if (name == "--pdf") {
        o.pdfPath = args.Text();
    } else if (name == "--gif") {
        o.gifPath = args.Text();
    } else if (name == "--frame-time") {
        o.nFrameMs = args.Number<int>(10, 655350);
    } else if (name == "--curve") {
        o.curvePath = args.Text();
        if (!CurveFormatOf(o.curvePath))
            UsageError("--curve writes .svg, .png or .csv, not '" + o.curvePath + "'");
    } else if (name == "--save") {
        o.savePath = args.Text();
    } else if (name == "--reconstruct") {
        o.reconstructPath = args.Text();
        if (!ExtensionIs(o.reconstructPath, "png") && !ExtensionIs(o.reconstructPath, "wav"))
            UsageError("--reconstruct writes .png (an image) or .wav (a sound), not '" + o.reconstructPath +
                       "'");
    } else if (name == "--cells") {
        o.bCells = args.Flag();
    } else if (name == "--lang") {
        o.lang = args.Text();
        if (o.lang != "ro" && o.lang != "en")
            UsageError("--lang is ro or en, not '" + o.lang + "'");
    } else {
        return false;
    }
    return true;
}

// --help and --version answer and end the program; false for another option.
bool ParseProgramOption(CArguments& args) {
    const std::string_view name = args.Name();
    if (name == "--help" || name == "-h") {
        args.Flag();
        std::fputs(kUsage, stdout);
        std::fputs(kOptionHelp, stdout);
        std::exit(0);
    }
    if (name == "--version") {
        args.Flag();
        std::puts("lobu-run " LOBU_VERSION);
        std::exit(0);
    }
    return false;
}

Options ParseArguments(int argc, char** argv) {
    Options o;
    for (CArguments args(argc, argv); args.Next();)
        if (!ParseExperimentOption(args, o) && !ParseRunOption(args, o) && !ParseOutputOption(args, o) &&
            !ParseProgramOption(args))
            UsageError("unknown option '" + std::string(args.Typed()) + "'");
    // Options that need or exclude each other.
    if (o.inputPath && o.points)
        UsageError("--points and --input exclude each other: the file gives the points");
    if (o.inputPath && o.distribution)
        UsageError("--distribution and --input exclude each other: the file gives the points");
    if (o.Starts() && !o.nCodebook)
        UsageError(std::string("--init ") + CodebookStart::NameOf(*o.init) + " needs --codebook K");
    if (o.nCodebook && !o.Starts())
        UsageError("--codebook needs --init random or --init kmeans++: splitting starts from one entry");
    if (o.bCells && o.svgPath.empty() && o.pngPath.empty() && o.gifPath.empty() && o.pdfPath.empty())
        UsageError("--cells tints a picture: give --png, --svg, --pdf or --gif too");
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
        if (m_bSquaredError) {
            out += "mean squared error ";
            AppendNumber(out, m_doc.m_dSquaredError, 17);
            out += '\n';
        }
        if (m_bDump) {
            for (std::int32_t k = 0; k < m_doc.m_nCentroids; ++k) {
                out += "centroid " + std::to_string(k);
                for (float v : {m_doc.m_pCodebook[k].x, m_doc.m_pCodebook[k].y}) {
                    out += ' ';
                    AppendNumber(out, static_cast<double>(v), 9);
                }
                out += '\n';
            }
            for (std::int32_t j = 0; j < m_doc.m_nPoints; ++j)
                out +=
                    "assign " + std::to_string(j) + ' ' + std::to_string(m_doc.m_pPoints[j].nCentroid) + '\n';
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    // With nDigits significant digits, as %.*g prints it.
    static void AppendNumber(std::string& out, double v, int nDigits) {
        char buf[64];
        const auto res = Numbers::ToChars(buf, buf + sizeof buf, v, std::chars_format::general, nDigits);
        out.append(buf, res.ptr);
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

// A surface that draws nothing; it measures the status line as the window does, for the plotting area.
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

// The twin reads standard input where it was to read a named pipe, whose bytes
// this run has taken.
void ReadStandardInputInstead(const std::string& path) {
    static char szStdin[] = "-";
    static std::string strJoined;
    strJoined = "--input=-";
    for (int i = 1; g_argv[i]; ++i) {
        const std::string_view arg = g_argv[i];
        if (arg == "--input" && g_argv[i + 1] && g_argv[i + 1] == path) {
            g_argv[i + 1] = szStdin;
            return;
        }
        if (arg == "--input=" + path) {
            g_argv[i] = strJoined.data();
            return;
        }
    }
}

// Images are read by the twin's Qt readers: the run is handed over as it reads its
// input. Standard input and a named pipe, already read whole, are handed on in
// memory as standard input.
bool HandImageToTheTwin(const std::string& path, std::istream& in, std::uint64_t, SignalSource::GreyImage&,
                        std::string& error) {
    std::error_code ec;
    const bool bRegular = path != "-" && std::filesystem::is_regular_file(path, ec);
    if (!bRegular) {
        std::string why;
        if (!System().StandardInputFrom(in, why)) {
            error = "the image cannot be handed on: " + why;
            return false;
        }
        if (path != "-")
            ReadStandardInputInstead(path);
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

// "lobu-run: " and the text, a line on standard error.
void PrintError(const std::string& text) {
    std::fprintf(stderr, "lobu-run: %s\n", text.c_str());
}

// An output refused, naming it and why.
void PrintCannotWrite(const std::string& path, const std::string& reason) {
    PrintError("cannot write " + path + ": " + reason);
}

// How many threads share the reading and the steps, at every size: for tests
// and measurements; unset, threads work on large data only. False for a bad count.
bool ForceThreadsFromEnvironment() {
    const char* pszThreads = std::getenv("LOBU_THREADS");
    if (!pszThreads)
        return true;
    int nThreads = 0;
    const std::string_view text(pszThreads);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), nThreads);
    if (ec != std::errc() || end != text.data() + text.size() || nThreads < 1 || nThreads > 1024) {
        PrintError("LOBU_THREADS: a count from 1 to 1024, not '" + std::string(text) + "'");
        return false;
    }
    CStepThreads::SetForcedThreads(nThreads);
    return true;
}

// The outputs that only a build that draws can make, in the order of the claims.
std::vector<std::string> PictureOutputs(const Options& o) {
    std::vector<std::string> paths;
    for (const std::string& path :
         {o.svgPath, o.pngPath, o.pdfPath, o.gifPath, o.CurveIsPicture() ? o.curvePath : std::string(),
          o.RebuildsImage() ? o.reconstructPath : std::string()})
        if (!path.empty())
            paths.push_back(path);
    return paths;
}

// Every output is claimed before anything runs: a run can take long.
bool ClaimOutputs(const Options& o, COutputFiles& outputs) {
    for (const std::string& path :
         {o.svgPath, o.pngPath, o.pdfPath, o.gifPath, o.curvePath, o.savePath, o.reconstructPath})
        if (!path.empty() && !outputs.Claim(path))
            return false;
    // No output replaces what it is made from, standard input's file too.
    return !o.inputPath || outputs.Spare(*o.inputPath == "-" ? "/dev/stdin" : *o.inputPath);
}

// What --input gave: points of one's own or a signal's pairs, or a saved
// experiment to continue.
struct Input {
    std::vector<FPoint> points;
    ExperimentFile::Stored stored;
    bool bContinue = false;
    std::optional<DataFit::Mapping> fit;
    SignalSource::Signal signal;
};

// Points of one's own, or a saved experiment, are read before anything runs; a
// bad file runs nothing.
bool ReadInput(const Options& o, Input& in) {
    if (o.inputPath) {
        std::string error;
        if (!ExperimentFile::ReadFile(*o.inputPath, CLobuDoc::MaxInputPoints(), in.bContinue, in.stored,
                                      in.points, in.signal, error)) {
            PrintError(error);
            return false;
        }
    }
    if (in.bContinue)
        in.signal = in.stored.signal;
    return true;
}

// A signal is rebuilt as what it was, and only a signal is.
bool CheckReconstruct(const Options& o, const SignalSource::Signal& signal) {
    if (o.reconstructPath.empty())
        return true;
    const bool bImage = signal.kind == SignalSource::Kind::Image;
    if (signal.kind != SignalSource::Kind::None && o.RebuildsImage() == bImage)
        return true;
    PrintCannotWrite(o.reconstructPath, signal.kind == SignalSource::Kind::None
                                            ? "--reconstruct rebuilds an image or a sound given as --input"
                                        : bImage ? "an image is rebuilt as .png"
                                                 : "a sound is rebuilt as .wav");
    return false;
}

// The plotting area's sides, where the command line gives none.
void TakeAreaUnlessGiven(Options& o, std::int32_t nWidth, std::int32_t nHeight) {
    if (!o.bWidth)
        o.nWidth = nWidth;
    if (!o.bHeight)
        o.nHeight = nHeight;
}

// The file holds the parameters, the plotting area and the random source's state.
bool TakeStoredArea(Options& o, Input& in) {
    for (const auto& [bGiven, pszOption] : {std::pair{o.points.has_value(), "--points"},
                                            {o.maxSteps.has_value(), "--max-steps"},
                                            {o.threshold.has_value(), "--threshold"},
                                            {o.bSeed, "--seed"}})
        if (bGiven) {
            PrintError(std::string(pszOption) + ": " + *o.inputPath +
                       " continues a saved experiment, which gives it");
            return false;
        }
    TakeAreaUnlessGiven(o, in.stored.nWidth, in.stored.nHeight);
    in.fit = in.stored.fit;
    return true;
}

// Points of one's own run in the area that holds them, or fitted to the plotting area.
bool FitInput(Options& o, Input& in) {
    std::int32_t nWidth = 0, nHeight = 0;
    PointsFile::Extent(in.points, std::numeric_limits<std::int32_t>::max(),
                       std::numeric_limits<std::int32_t>::max() - CLobuView::kStatusHeight, nWidth, nHeight);
    DataFit::Fault fault =
        DataFit::Check(in.points, o.bWidth ? o.nWidth : nWidth, o.bHeight ? o.nHeight : nHeight);
    // An area given too large for a picture is the caller's: a picture of it is refused below.
    if (fault == DataFit::Fault::TooLarge && o.bWidth && o.bHeight)
        fault = DataFit::Fault::None;
    if (fault == DataFit::Fault::None || o.bNoFit) {
        if (o.bNoFit && (fault == DataFit::Fault::Overflow || fault == DataFit::Fault::Reach)) {
            PrintError(*o.inputPath + ": " + DataFit::Describe(fault) +
                       "; without --no-fit they are fitted to the plotting area");
            return false;
        }
        TakeAreaUnlessGiven(o, nWidth, nHeight);
        return true;
    }
    // An area without room would take every point onto one spot, at a scale of
    // 0 that nothing maps back from.
    if (o.nWidth < 1 || o.nHeight < 1) {
        PrintError(*o.inputPath + ": " + DataFit::Describe(fault) + ", and a plotting area of " +
                   std::to_string(o.nWidth) + " x " + std::to_string(o.nHeight) +
                   " pixels has no room to fit them; give --width and --height of 1 or more");
        return false;
    }
    // One scale and offset onto the given area (by default 100 by 100).
    in.fit = DataFit::Fit(in.points, o.nWidth, o.nHeight);
    return true;
}

// The plotting area the input asks for, and the fit onto it.
bool SettleArea(Options& o, Input& in) {
    // A signal's pairs run in their own area as they are, unless another is given.
    const bool bSignalArea =
        in.signal.kind != SignalSource::Kind::None && !in.bContinue && !o.bWidth && !o.bHeight;
    if (bSignalArea)
        TakeAreaUnlessGiven(o, SignalSource::kSide, SignalSource::kSide);
    if (in.bContinue)
        return TakeStoredArea(o, in);
    if (o.inputPath && !bSignalArea)
        return FitInput(o, in);
    return true;
}

// A picture that cannot be made is refused before the run, not found out after it.
bool CheckPictureSizes(const Options& o) {
    const std::int64_t nClientHeight = static_cast<std::int64_t>(o.nHeight) + CLobuView::kStatusHeight;
    const std::string sides = std::to_string(o.nWidth) + " x " + std::to_string(nClientHeight);
    for (const std::string& path : {o.svgPath, o.pngPath, o.pdfPath, o.gifPath}) {
        if (path.empty())
            continue;
        if (o.nWidth < 1 || nClientHeight < 1) {
            PrintCannotWrite(path, "the picture would be empty (" + sides + " pixels)");
            return false;
        }
        if (o.nWidth > kMaxPictureSide || nClientHeight > kMaxPictureSide) {
            PrintCannotWrite(path, "a picture is at most " + std::to_string(kMaxPictureSide) +
                                       " pixels a side, not " + sides);
            return false;
        }
        // A GIF says its sides in 16 bits.
        if (path == o.gifPath && (o.nWidth > kMaxGifSide || nClientHeight > kMaxGifSide)) {
            PrintCannotWrite(path, "an animation is at most " + std::to_string(kMaxGifSide) +
                                       " pixels a side, not " + sides);
            return false;
        }
    }
    return true;
}

// One run of the experiment: the document and its view in the batch window, and
// what the outputs gather as the steps go.
class CBatchRun {
public:
    CBatchRun(const Options& o, COutputFiles& outputs)
        : m_o(o), m_outputs(outputs), m_window(m_doc, o.nWidth, o.nHeight, o.bDump, o.bDump && o.Iterates()) {
        m_doc.SetExhaustiveSearch(o.bExhaustive);
        m_doc.SetTitle("Lobu1");
        // The squared error is measured where it is printed, saved or ruled on; the
        // CSV curve carries every row's squared error and its SNR.
        m_doc.SetMeasureSquaredError(o.converge || (o.Iterates() && (o.bDump || !o.savePath.empty())) ||
                                     (!o.curvePath.empty() && !o.CurveIsPicture()));
        m_view.SetWindow(&m_window);
        m_doc.AddView(&m_view);
        SettleArea();
    }

    // The experiment started from the input or continued, and the animation begun;
    // false when refused.
    bool Start(Input& in) {
        if (!StartExperiment(in))
            return false;
        StartCurve(in.fit);
        m_messageScope.emplace(&m_stdoutMessages);
        if (m_o.Starts() && !StartCodebook())
            return false;
        if (in.fit && m_o.bDump)
            // Pixels back to the data's units: data = (pixel - offset) / scale; errors / scale.
            std::printf("fit scale %.17g offset %.17g %.17g\n", in.fit->dScale, in.fit->dOffsetX,
                        in.fit->dOffsetY);
        // A continued experiment runs on to its step limit.
        m_nSteps = m_o.nSteps ? *m_o.nSteps : std::max(m_doc.m_nMaxSteps - m_doc.m_nStep, 0);
        return BeginAnimation();
    }

    // The steps, each with its iterations; false when out of memory.
    bool Run() {
        if (m_o.Iterates() && !Iterate())
            return false;
        for (std::int64_t s = 0; s < m_nSteps; ++s) {
            if (!Command(&CLobuDoc::NextStep))
                return false;
            Record();
            if (m_o.Iterates() && !Iterate())
                return false;
        }
        std::fflush(stdout);
        m_window.SetInStep(false);
        return true;
    }

    // Each output whole: drawn into memory, then put in place. False when one
    // could not be written.
    bool WriteOutputs() {
        std::string contents;
        return WritePicture(m_o.svgPath, PictureFormat::Svg, contents) &&
               WritePicture(m_o.pngPath, PictureFormat::Png, contents) &&
               WritePicture(m_o.pdfPath, PictureFormat::Pdf, contents) && WriteAnimation(contents) &&
               WriteCurve(contents) && WriteRebuilt(contents) && Save();
    }

private:
    // The plotting area as the window's paint would settle it.
    void SettleArea() {
        CNullDC dc;
        m_view.SettleArea(&dc);
    }

    // The parameters go through the dialog's own exchange.
    bool StartExperiment(Input& in) {
        if (in.bContinue) {
            ExperimentFile::Apply(std::move(in.stored), m_doc);
            SettleArea(); // the area is the window's again, as after opening the file
            return true;
        }
        std::vector<std::string> dialogMessages;
        int nField = 0;
        if (!StartExperimentWith(m_doc, {m_o.points, m_o.maxSteps, m_o.threshold}, dialogMessages, &nField)) {
            // The field the dialog returned to names the option, as a command line should.
            const char* pszOption = nField == IDC_POINTS      ? "--points: "
                                    : nField == IDC_STEPS     ? "--max-steps: "
                                    : nField == IDC_THRESHOLD ? "--threshold: "
                                                              : "";
            for (const std::string& text : dialogMessages)
                PrintError(pszOption + text);
            if (dialogMessages.empty())
                PrintError("the parameters were not accepted");
            return false;
        }
        if (m_o.inputPath) {
            m_doc.TakePoints(std::move(in.points), in.signal, in.fit);
        }
        if (m_o.distribution) {
            m_doc.GenerateFrom(*m_o.distribution);
            m_doc.ComputePixels();
        }
        return true;
    }

    // The codebook started as asked, printed as a step is; false when refused.
    bool StartCodebook() {
        if (static_cast<std::int64_t>(*m_o.nCodebook) > m_doc.m_nPoints) {
            PrintError("--codebook: " + std::to_string(*m_o.nCodebook) +
                       " entries need as many points; the " + "experiment has " +
                       std::to_string(m_doc.m_nPoints));
            return false;
        }
        m_window.SetInStep(true);
        try {
            m_doc.StartCodebook(*m_o.init, *m_o.nCodebook);
        } catch (const std::bad_alloc&) {
            std::fflush(stdout);
            std::fputs("Out of memory.\n", stderr);
            std::exit(3);
        }
        m_window.SetInStep(false);
        Record();
        return true;
    }

    void StartCurve(const std::optional<DataFit::Mapping>& fit) {
        m_curve = {m_o.bSeed ? std::optional(m_o.nSeed) : std::nullopt,
                   m_doc.m_nPoints,
                   m_doc.m_nWidth,
                   m_doc.m_nHeight,
                   {},
                   fit ? std::optional(fit->dScale) : std::nullopt};
        // Only points the random source spread are uniform.
        m_curve.bUniform =
            !m_o.inputPath && (!m_o.distribution || m_o.distribution->kind == Distributions::Kind::Uniform);
        const bool bSignal = m_doc.m_signal.kind != SignalSource::Kind::None;
        if (bSignal)
            m_curve.signalFigure = FigureName(m_doc.m_signal.kind);
        // The figure of every step, where it is shown.
        m_bStepFigures = bSignal && (m_o.bDump || !m_o.curvePath.empty());
    }

    // One frame a step run: without steps there is nothing to animate.
    bool BeginAnimation() {
        if (m_o.gifPath.empty())
            return true;
        if (m_nSteps == 0) {
            PrintCannotWrite(m_o.gifPath, "the animation would have no frames (no steps run)");
            return false;
        }
        m_animation = StartAnimation(m_o.gifPath, m_o.bCells, m_o.nFrameMs);
        return m_animation != nullptr;
    }

    // One step or iteration, printed as the window would show it; false when out of memory.
    bool Command(void (CLobuDoc::*operation)()) {
        m_window.SetInStep(true);
        try {
            (m_doc.*operation)();
        } catch (const std::bad_alloc&) {
            std::fflush(stdout);
            std::fputs("Out of memory.\n", stderr);
            return false;
        }
        m_window.SetInStep(false);
        // A frame that cannot be made ends the animation; the run goes on.
        if (m_animation && !m_bAnimationFailed)
            m_bAnimationFailed = !m_animation->AddStep(m_view);
        return true;
    }

    // The curve's row of a step or an iteration, and the signal's figure after it
    // where it is shown; the figure goes on the row too.
    void Record() {
        m_curve.AddStep(m_doc.CurveRow());
        if (!m_bStepFigures)
            return;
        SignalRebuild::Rebuilt rebuilt;
        if (RebuildSignal(m_doc, rebuilt)) {
            m_curve.steps.back().dDecibels = rebuilt.dDecibels;
            if (m_o.bDump)
                std::printf("%s %.17g\n", FigureName(m_doc.m_signal.kind), rebuilt.dDecibels);
        }
    }

    // The iterations of the current codebook size: N of them, or with --converge
    // until they settle. A continued experiment part-way through them finishes them.
    bool Iterate() {
        const std::int32_t nCap = m_o.nLloyd.value_or(CLobuDoc::kDefaultLbgCap);
        for (;;) {
            const bool bMore =
                m_o.converge ? m_doc.WantsIteration(*m_o.converge, nCap)
                             : m_doc.m_bExperiment && m_doc.m_nCentroids > 0 && m_doc.m_nIteration < nCap;
            if (!bMore)
                return true;
            std::printf("Lloyd iteration %d\n", m_doc.m_nIteration + 1);
            if (!Command(&CLobuDoc::LloydIteration))
                return false;
            Record();
        }
    }

    // Contents made (false when they could not be) put in place.
    bool Put(const std::string& path, bool bMade, const std::string& contents) {
        return bMade && m_outputs.Write(path, contents);
    }

    bool WritePicture(const std::string& path, PictureFormat format, std::string& contents) {
        return path.empty() || Put(path, DrawPicture(m_view, format, path, m_o.bCells, contents), contents);
    }

    bool WriteAnimation(std::string& contents) {
        return !m_animation ||
               (!m_bAnimationFailed && Put(m_o.gifPath, m_animation->Finish(contents), contents));
    }

    bool WriteCurve(std::string& contents) {
        return m_o.curvePath.empty() ||
               Put(m_o.curvePath, DrawCurve(m_curve, *CurveFormatOf(m_o.curvePath), m_o.curvePath, contents),
                   contents);
    }

    // The signal rebuilt from the final codebook, and a line that says what it is.
    bool WriteRebuilt(std::string& contents) {
        if (m_o.reconstructPath.empty())
            return true;
        SignalRebuild::Rebuilt rebuilt;
        if (!RebuildSignal(m_doc, rebuilt)) {
            PrintCannotWrite(m_o.reconstructPath, "there is no codebook to rebuild from (no step run)");
            return false;
        }
        const bool bWritten = m_doc.m_signal.kind == SignalSource::Kind::Image
                                  ? WriteRebuiltImage(rebuilt, contents)
                                  : WriteRebuiltSound(rebuilt, contents);
        if (bWritten)
            std::fflush(stdout);
        return bWritten;
    }

    double BitsPerSample() const { return std::log2(static_cast<double>(m_doc.m_nCentroids)) / 2; }

    bool WriteRebuiltImage(const SignalRebuild::Rebuilt& rebuilt, std::string& contents) {
        const std::string& path = m_o.reconstructPath;
        if (!Put(path, EncodeGreyPng(rebuilt.rebuilt.data(), rebuilt.nWidth, rebuilt.nHeight, path, contents),
                 contents))
            return false;
        std::printf("rebuilt %s: %d x %d pixels, %d entries, %.9g bits per pixel, PSNR %.9g dB\n",
                    path.c_str(), rebuilt.nWidth, rebuilt.nHeight, m_doc.m_nCentroids, BitsPerSample(),
                    rebuilt.dDecibels);
        return true;
    }

    bool WriteRebuiltSound(const SignalRebuild::Rebuilt& rebuilt, std::string& contents) {
        const std::string& path = m_o.reconstructPath;
        std::vector<std::int16_t> samples(rebuilt.rebuilt.begin(), rebuilt.rebuilt.end());
        std::string why;
        if (!SoundDecoder::WriteSound(samples, m_doc.m_signal.nRate, contents, why)) {
            PrintCannotWrite(path, why);
            return false;
        }
        if (!m_outputs.Write(path, contents))
            return false;
        std::printf("rebuilt %s: %zu samples at %d a second, %d entries, %.9g bits per sample, SNR %.9g dB\n",
                    path.c_str(), samples.size(), m_doc.m_signal.nRate, m_doc.m_nCentroids, BitsPerSample(),
                    rebuilt.dDecibels);
        return true;
    }

    // The window's own Save: a new file beside the target, renamed over it when whole.
    bool Save() {
        if (m_o.savePath.empty())
            return true;
        CStderrMessageHost stderrMessages;
        CMessageHostScope saveScope(&stderrMessages);
        return m_doc.OnSaveDocument(m_o.savePath);
    }

    const Options& m_o;
    COutputFiles& m_outputs;
    CLobuDoc m_doc;
    CLobuView m_view;
    CBatchWindow m_window;
    CurveData m_curve;
    bool m_bStepFigures = false;
    CStdoutMessageHost m_stdoutMessages;
    std::optional<CMessageHostScope> m_messageScope;
    std::int64_t m_nSteps = 0;
    std::unique_ptr<CStepAnimation> m_animation;
    bool m_bAnimationFailed = false;
};

} // namespace

int main(int argc, char** argv) {
    Options o = ParseArguments(argc, argv);
    ShowProgressOnATerminal();
#ifdef LOBU_RUN_DRAWS
    InstallImageReader();
    if (!UsePictureLanguage(o.lang)) {
        std::fprintf(stderr, "lobu-run: the %s translation cannot be loaded\n", o.lang.c_str());
        return 2;
    }
#else
    g_argv = argv;
    SignalSource::SetImageDecoder(&HandImageToTheTwin);
#endif
    COutputFiles outputs("lobu-run");
    // A file size limit is a failed write like a full disk: said, naming the file,
    // and the file left as it was, not a kill that leaves the temporary file behind.
    FailWritesPastSizeLimit();
    if (!ForceThreadsFromEnvironment())
        return 2;
    const std::vector<std::string> pictures = PictureOutputs(o);
#ifndef LOBU_RUN_DRAWS
    // Before anything is read: the twin reads the points itself, standard input too.
    if (!pictures.empty())
        HandToTheDrawingTwin(argv);
#endif
    if (!pictures.empty() && !CanWritePictures()) {
        PrintCannotWrite(pictures.front(), "this build has no picture output");
        return 2;
    }
    if (!ClaimOutputs(o, outputs))
        return 2;
    Input in;
    if (!ReadInput(o, in) || !CheckReconstruct(o, in.signal) || !SettleArea(o, in) || !CheckPictureSizes(o))
        return 2;
    if (o.bSeed)
        AfxSetClock([seed = o.nSeed] { return seed; });

    CBatchRun run(o, outputs);
    if (!run.Start(in))
        return 2;
    if (!run.Run())
        return 3;
    if (!run.WriteOutputs())
        return 1;
    return std::ferror(stdout) ? 1 : 0;
}
