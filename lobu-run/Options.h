// lobu-run's command line: the options a run is given, as parsed and checked; a
// command line that cannot run ends the program here with its message and status 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "experiment/starts/CodebookStart.h"
#include "experiment/starts/Distributions.h"
#include "lobu-run/CurveWriter.h"

// A GIF says its sides in 16 bits.
constexpr int kMaxGifSide = 65535;

// Whether a path ends in "." and the extension, in any case.
bool ExtensionIs(const std::string& path, std::string_view ext);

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
    std::optional<Distributions::Recipe> distribution;
    std::optional<CodebookStart::Kind> init;
    std::optional<std::int32_t> nCodebook;
    std::optional<float> splitOffset;
    std::optional<bool> bSplitFixed;
    bool Starts() const { return init && *init != CodebookStart::Kind::Split; }
    bool Iterates() const { return nLloyd || converge; }
    bool CurveIsPicture() const { return !curvePath.empty() && CurveFormatOf(curvePath) != CurveFormat::Csv; }
    bool RebuildsImage() const { return ExtensionIs(reconstructPath, "png"); }
};

// The options of argv, or the end of the program with what is wrong.
Options ParseArguments(int argc, char** argv);
