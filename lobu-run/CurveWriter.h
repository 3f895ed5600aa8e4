// lobu-run --curve: the distortion curve written as CSV, SVG or PNG.
#pragma once

#include <optional>
#include <string>

#include "experiment/files/DistortionCurve.h"

enum class CurveFormat { Csv, Svg, Png };

// The format that the file's extension names (.csv, .svg, .png; any case), or none.
std::optional<CurveFormat> CurveFormatOf(const std::string& path);

// The curve's file contents in the format; failures, naming path, are reported on standard error.
bool DrawCurve(const CurveData& data, CurveFormat format, const std::string& path, std::string& contents);

// Whether this build draws pictures at all (the window's and the curve's).
bool CanWritePictures();

// The picture formats, defined by the Qt or the no-Qt variant.
bool DrawCurvePicture(const CurveData& data, CurveFormat format, const std::string& path,
                      std::string& contents);
