#include "lobu-run/Input.h"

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
#include "lobu-run/Console.h"
#include "lobu-run/CurveWriter.h"
#include "lobu-run/ParamsExchange.h"
#include "lobu-run/PictureWriter.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/System.h"
#include "resources/resource.h"
#include "view/lobuView.h"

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

namespace {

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

} // namespace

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
