// The distortion curve as a chart (Qt Charts): the mean error of every step against
// the codebook size on log axes, beside the hexagon optimum; or the signal-to-noise
// ratio against the rate, for several experiments at once. One drawing for every
// place that shows the curve.
#pragma once

#include <QByteArray>
#include <QChartView>
#include <memory>
#include <string>
#include <vector>

#include "experiment/files/DistortionCurve.h"

constexpr int kCurveChartWidth = 800;
constexpr int kCurveChartHeight = 500;
// The chart, for a view that shows it at a size of its own.
std::unique_ptr<QChart> MakeCurveChartItem(const CurveData& data);
// The legend, one entry a line, in the plot's empty upper right corner: call once the
// chart is laid out.
void PlaceCurveLegend(QChart& chart);

// An experiment's curve with the name the legend gives it.
struct NamedCurve {
    std::string strName;
    CurveData curve;
    bool operator==(const NamedCurve&) const = default;
};
// The SNR in dB against the rate in bits per dimension: a line through each codebook
// size's last row, the Lloyd iterations as points at their rate, the other
// experiments' curves dimmed, and the 6.02 dB-per-bit line. Rows without a finite SNR
// are left out.
std::unique_ptr<QChart> MakeSnrChartItem(const NamedCurve& active, const std::vector<NamedCurve>& others);

enum class CurvePicture { Png, Svg };
// A chart at the standard size as PNG or SVG bytes; the legend goes into the plot's
// upper right corner where bPlaceLegend, else it stays where the chart put it.
bool DrawChartPicture(std::unique_ptr<QChart> chart, bool bPlaceLegend, CurvePicture format,
                      const char* pszDescription, QByteArray& bytes, std::string& why);
// The chart at its standard size as PNG or SVG bytes (the description goes into the
// SVG): what lobu-run --curve writes and the window saves. Needs a QApplication.
// False, saying why, when the picture could not be made.
bool DrawCurveChart(const CurveData& data, CurvePicture format, const char* pszDescription, QByteArray& bytes,
                    std::string& why);
