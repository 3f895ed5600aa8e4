// The distortion curve as a chart (Qt Charts): the mean error of every step against
// the codebook size on log axes, beside the hexagon optimum. One drawing for every
// place that shows the curve.
#pragma once

#include <QByteArray>
#include <QChartView>
#include <memory>
#include <string>

#include "experiment/DistortionCurve.h"

constexpr int kCurveChartWidth = 800;
constexpr int kCurveChartHeight = 500;
extern const char* const kCurveChartTitle;

std::unique_ptr<QChartView> MakeCurveChart(const CurveData& data);
// The chart alone, for a view that shows it at a size of its own.
std::unique_ptr<QChart> MakeCurveChartItem(const CurveData& data);
// The legend, one entry a line, in the plot's empty upper right corner: call once the
// chart is laid out.
void PlaceCurveLegend(QChart& chart);
// The same within a chart of any size, without running the event loop: for a chart
// on screen, whose layout settles as it is shown.
void PlaceCurveLegendIn(QChart& chart, const QRectF& room);

enum class CurvePicture { Png, Svg };
// The chart at its standard size as PNG or SVG bytes (the description goes into the
// SVG): what lobu-run --curve writes and the window saves. Needs a QApplication.
// False, saying why, when the picture could not be made.
bool DrawCurveChart(const CurveData& data, CurvePicture format, const char* pszDescription, QByteArray& bytes,
                    std::string& why);
