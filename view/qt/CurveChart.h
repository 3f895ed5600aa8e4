// The distortion curve as a chart (Qt Charts): the mean error of every step against
// the codebook size on log axes, beside the hexagon optimum. One drawing for every
// place that shows the curve.
#pragma once

#include <QChartView>
#include <memory>

#include "experiment/DistortionCurve.h"

constexpr int kCurveChartWidth = 800;
constexpr int kCurveChartHeight = 500;
extern const char* const kCurveChartTitle;

std::unique_ptr<QChartView> MakeCurveChart(const CurveData& data);
// The legend, one entry a line, in the plot's empty upper right corner: call once the
// chart is laid out.
void PlaceCurveLegend(QChart& chart);
