/*
 * Turns argv into a checked Options, or ends the program. ParseArguments walks the command line
 * with CArguments and offers each option to four parsers in turn; the one that knows the name
 * takes the value and stores it, while the others return false without touching the arguments.
 * Rules between options are checked after the walk, so the order they are typed in does not
 * matter. What depends on the data, such as a codebook larger than the number of points, is left
 * to the run.
 */
#include "lobu-run/Options.h"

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

namespace {

// Printed on standard output by --help and on standard error after every refused command line.
// Nothing ties this text to the parsers below, so a new option has to be added in both places and
// in kOptionHelp.
constexpr const char* kUsage =
    "usage: lobu-run [--seed S] [--width W] [--height H] [--points N] [--max-steps M] [--threshold T]\n"
    "                [--steps K] [--dump] [--exhaustive] [--svg FILE] [--png FILE] [--curve FILE]\n"
    "                [--input FILE] [--cells] [--save FILE] [--no-fit] [--gif FILE] [--frame-time MS]\n"
    "                [--reconstruct FILE] [--lloyd N] [--converge EPS] [--pdf FILE] [--lang ro|en]\n"
    "                [--distribution NAME[:P1[:P2]]] [--init split|random|kmeans++ --codebook K]\n"
    "                [--split-offset D] [--split-direction random|fixed]\n"
    "       lobu-run --help | --version\n";

// Only --help prints this. The ranges and defaults are written out by hand: "10 to 655350 ms
// (default 1000)" repeats the bounds in ParseOutputOption and the initial nFrameMs in Options, and
// must change with them.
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
    "  --split-offset D  how far a split's copy lies from its entry on each axis (default 1 pixel)\n"
    "  --split-direction random|fixed  the copy's signs drawn (the default) or always (+, +)\n"
    "  --help, -h        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 an output could not be written after the run, 2 bad command line, refused\n"
    "value or an output refused before the run, 3 out of memory.\n"
    "\n"
    "LOBU_THREADS=N in the environment: N threads read the points and run each step's searches,\n"
    "whatever their number (by default one for small data, else one a processor).\n";

} // namespace

// Whether a path ends in "." and the extension, in any case.
bool ExtensionIs(const std::string& path, std::string_view ext) {
    // The path must be longer than the extension, or the index of the dot would wrap below zero.
    // For "a.png" and "png" the dot is looked for at 5 - 3 - 1 = 1.
    if (path.size() <= ext.size() || path[path.size() - ext.size() - 1] != '.')
        return false;
    // Only the path's letters are lowered, so ext has to be given in lower case. The cast keeps
    // bytes above 127 from reaching tolower as negative values, which is undefined.
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - ext.size() + i])) != ext[i])
            return false;
    return true;
}

namespace {

// Callers rely on this not returning: they go on to read an argument or an optional that the check
// before has just shown to be there.
[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "lobu-run: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

// Reads decimal digits with an optional minus; from_chars takes no leading space or plus sign. T's
// limits must fit in 64 signed bits, as those of uint32 do.
template <class T> T ParseNumber(std::string_view option, std::string_view text, T minVal, T maxVal) {
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto res = std::from_chars(first, last, value);
    // The whole text has to be used up: "12x" stops at the x and is refused. A number too long for
    // 64 bits ends here too, with the same message.
    if (text.empty() || res.ec != std::errc() || res.ptr != last)
        UsageError(std::string(option) + " needs a whole number, not '" + std::string(text) + "'");
    // The range is tested in 64 bits before the cast, so --seed 4294967296 is refused instead of
    // wrapping to 0.
    if (value < static_cast<std::int64_t>(minVal) || value > static_cast<std::int64_t>(maxVal))
        UsageError(std::string(option) + " must be from " + std::to_string(minVal) + " to " +
                   std::to_string(maxVal) + ", not " + std::string(text));
    return static_cast<T>(value);
}

// The command line one option at a time, with its value given as "--name=value"
// or as the next argument.
class CArguments {
public:
    // Keeps the pointer to argv, and the names and values handed out are views into its strings,
    // so argv must outlive them.
    CArguments(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

    // Moves on to the next option; false past the last.
    bool Next() {
        // The index starts at 0, the program's own name, so the first call lands on argv[1].
        if (++m_i >= m_argc)
            return false;
        m_name = m_argv[m_i];
        m_inlineValue.reset();
        // Only names with two dashes are split, and at the first equals sign: "--input=a=b" gives
        // the name --input and the value "a=b". "-h=1" stays whole and ends as an unknown option.
        if (const auto eq = m_name.find('='); m_name.starts_with("--") && eq != std::string_view::npos) {
            // Taken before the name is cut, since the value is part of the same view. "--svg="
            // leaves an empty value that still counts as given, so the next argument is not used
            // for it.
            m_inlineValue = m_name.substr(eq + 1);
            m_name = m_name.substr(0, eq);
        }
        return true;
    }
    // The option's name, without a value given with it.
    std::string_view Name() const { return m_name; }
    // The option as it was typed.
    const char* Typed() const { return m_argv[m_i]; }
    // To be called once for each option: without an inline value, a second call would swallow
    // another argument. After it, Typed() may show the value, while Name() still gives the option.
    std::string_view Value() {
        if (m_inlineValue)
            return *m_inlineValue;
        if (m_i + 1 >= m_argc)
            UsageError(std::string(m_name) + " needs a value");
        // The next argument is taken whatever it looks like, which lets "--threshold -1" through.
        return m_argv[++m_i];
    }
    std::string Text() { return std::string(Value()); }
    template <class T> T Number(T minVal, T maxVal) {
        // Value() moves the index but leaves m_name alone, so the order in which these two
        // arguments are evaluated makes no difference to the message.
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
    // Empty means no equals sign was typed, which differs from an empty text after one; Flag()
    // refuses even "--dump=".
    std::optional<std::string_view> m_inlineValue;
};

// A number of 0 or more, the whole text of it.
double ParseConvergence(std::string_view text) {
    double eps = 0;
    const auto res = Numbers::FromChars(text.data(), text.data() + text.size(), eps);
    // Text left over after the number is refused, and so are infinity and NaN, which could not
    // serve as a bound for the fall of the error.
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() ||
        !std::isfinite(eps) || eps < 0)
        UsageError("--converge needs a number of 0 or more, not '" + std::string(text) + "'");
    return eps;
}

// The experiment and where its points come from; false for another option.
bool ParseExperimentOption(CArguments& args, Options& o) {
    const std::string_view name = args.Name();
    if (name == "--seed") {
        // The flag beside the value tells a typed 0 from the default 0: the clock is fixed only
        // when a seed was given, and a saved experiment refuses one.
        o.nSeed = args.Number<std::uint32_t>(0, std::numeric_limits<std::uint32_t>::max());
        o.bSeed = true;
    } else if (name == "--width") {
        // bWidth marks a width that was asked for, even one equal to the default 100; otherwise
        // the input's own area may replace it.
        o.nWidth = args.Number<std::int32_t>(0, std::numeric_limits<std::int32_t>::max());
        o.bWidth = true;
    } else if (name == "--height") {
        // A client area's height less the status strip.
        o.nHeight = args.Number<std::int32_t>(
            -CLobuView::kStatusHeight, std::numeric_limits<std::int32_t>::max() - CLobuView::kStatusHeight);
        // Within these bounds nHeight + kStatusHeight runs from 0 to the largest int32, so the
        // batch window's rectangle can be computed without overflow.
        o.bHeight = true;
    } else if (name == "--points") {
        // Points, step limit and threshold stay as text: StartExperimentWith passes them to the
        // dialog's exchange, which checks them and supplies the defaults for those not given.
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
        // Hand is a kind the enum has but a command line cannot ask for, so it is refused like an
        // unknown name.
        if (!o.init || *o.init == CodebookStart::Kind::Hand)
            UsageError("--init starts split, random or kmeans++, not '" + std::string(start) + "'");
    } else if (name == "--split-offset") {
        const std::string_view text = args.Value();
        double d = 0;
        const auto res = Numbers::FromChars(text.data(), text.data() + text.size(), d);
        // Written as !(d > 0) so that NaN is refused too; d <= 0 would be false for it.
        if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || !(d > 0) ||
            d > 1000000)
            UsageError("--split-offset needs a number above 0 and up to 1000000, not '" + std::string(text) +
                       "'");
        o.splitOffset = static_cast<float>(d);
    } else if (name == "--split-direction") {
        const std::string_view text = args.Value();
        if (text != "random" && text != "fixed")
            UsageError("--split-direction is random or fixed, not '" + std::string(text) + "'");
        o.bSplitFixed = text == "fixed";
    } else if (name == "--codebook") {
        // Only the document's own limit is applied here. Whether there are enough points is known
        // once the experiment exists, and CBatchRun::StartCodebook checks it.
        o.nCodebook = args.Number<std::int32_t>(1, CLobuDoc::kMaxCentroids);
    } else {
        return false;
    }
    return true;
}

// How the run goes and what it prints; false for another option.
bool ParseRunOption(CArguments& args, Options& o) {
    const std::string_view name = args.Name();
    // A typed 0 runs no steps, while an option left out runs up to the step limit; the optional
    // keeps the two apart.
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
        // The bounds are 1 and 65535 hundredths of a second, the unit and the 16-bit range of a
        // GIF's frame delay.
        o.nFrameMs = args.Number<int>(10, 655350);
    } else if (name == "--curve") {
        o.curvePath = args.Text();
        // Because an unknown extension ends here, WriteCurve can later dereference CurveFormatOf
        // without a check.
        if (!CurveFormatOf(o.curvePath))
            UsageError("--curve writes .svg, .png or .csv, not '" + o.curvePath + "'");
    } else if (name == "--save") {
        o.savePath = args.Text();
    } else if (name == "--reconstruct") {
        o.reconstructPath = args.Text();
        // Only the extension is judged. Whether it suits the input, .png for an image and .wav for
        // a sound, is settled by CheckReconstruct once the input is read.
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
        // Called for its refusal alone: "--help=x" ends with status 2 instead of showing the help.
        args.Flag();
        std::fputs(kUsage, stdout);
        std::fputs(kOptionHelp, stdout);
        // Exits at once, so options typed later are not looked at, but a bad one typed earlier has
        // already ended the program.
        std::exit(0);
    }
    if (name == "--version") {
        args.Flag();
        // The two texts are joined at compile time, so LOBU_VERSION has to be a string literal.
        std::puts("lobu-run " LOBU_VERSION);
        std::exit(0);
    }
    return false;
}

} // namespace

Options ParseArguments(int argc, char** argv) {
    Options o;
    // The first parser that returns true ends the chain. Typed() still names the option in the
    // message, as no parser has taken a value by then.
    for (CArguments args(argc, argv); args.Next();)
        if (!ParseExperimentOption(args, o) && !ParseRunOption(args, o) && !ParseOutputOption(args, o) &&
            !ParseProgramOption(args))
            UsageError("unknown option '" + std::string(args.Typed()) + "'");
    // Options that need or exclude each other.
    if (o.inputPath && o.points)
        UsageError("--points and --input exclude each other: the file gives the points");
    if (o.inputPath && o.distribution)
        UsageError("--distribution and --input exclude each other: the file gives the points");
    // Starts() is true only when init holds a value, so it can be dereferenced here.
    if (o.Starts() && !o.nCodebook)
        UsageError(std::string("--init ") + CodebookStart::NameOf(*o.init) + " needs --codebook K");
    // Refuses --codebook without --init and also "--init split --codebook 8", as Starts() is false
    // for both.
    if (o.nCodebook && !o.Starts())
        UsageError("--codebook needs --init random or --init kmeans++: splitting starts from one entry");
    // A curve does not count, even as a PNG: it shows no plotting area to tint.
    if (o.bCells && o.svgPath.empty() && o.pngPath.empty() && o.gifPath.empty() && o.pdfPath.empty())
        UsageError("--cells tints a picture: give --png, --svg, --pdf or --gif too");
    return o;
}
