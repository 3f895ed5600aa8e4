#include "view/qt/CurveChart.h"

#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>

#include "framework/StringTable.h"
#include "resources/resource.h"

namespace {

QString Text(UINT nID) {
    return QString::fromStdString(AfxLoadString(nID));
}

QFont Font(int nPixels, bool bBold = false) {
    QFont font;
    font.setPixelSize(nPixels);
    font.setBold(bBold);
    return font;
}

// A logarithmic axis whose labelled ticks are powers of two: every doubling,
// which is what a splitting run steps through, or every second, fourth, ...
// one where a long run would crowd the labels.
double AxisBase(double dMin, double dMax) {
    const double dDoublings = std::log2(dMax / dMin);
    return std::exp2(std::max(1.0, std::ceil(dDoublings / 12)));
}

QLogValueAxis* MakeAxis(const QString& title, double dMin, double dMax, const char* format) {
    auto* axis = new QLogValueAxis;
    axis->setBase(AxisBase(dMin, dMax));
    axis->setLabelFormat(format);
    axis->setTitleText(title);
    axis->setTitleFont(Font(14));
    axis->setLabelsFont(Font(12));
    axis->setMinorTickCount(-1);
    axis->setRange(dMin, dMax);
    return axis;
}

} // namespace

std::unique_ptr<QChart> MakeCurveChartItem(const CurveData& data) {
    auto chart = std::make_unique<QChart>();
    chart->setTitle(Text(IDS_CURVE_CHART_TITLE));
    chart->setTitleFont(Font(18, true));
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setAnimationOptions(QChart::NoAnimation);

    const double dArea = data.Area();
    auto* measured = new QLineSeries;
    QString name = Text(IDS_CURVE_MEASURED).arg(data.nPoints).arg(data.nWidth).arg(data.nHeight);
    if (data.seed)
        name += Text(IDS_CURVE_SEED).arg(*data.seed);
    measured->setName(name);
    measured->setPen(QPen(QColor(0, 0, 200), 2.5));
    measured->setPointsVisible(true);
    measured->setMarkerSize(7);
    auto* optimum = new QLineSeries;
    optimum->setName(Text(IDS_CURVE_OPTIMUM).arg(kPointsPerEntryForOptimum));
    optimum->setPen(QPen(QColor(220, 0, 0), 2.0, Qt::DashLine));

    // Log axes: values of zero (every point its own entry) have no place.
    double dMinY = INFINITY, dMaxY = 0, dMaxK = 1;
    auto extend = [&](double v) {
        dMinY = std::min(dMinY, v);
        dMaxY = std::max(dMaxY, v);
    };
    for (const CurveStep& s : data.steps) {
        // A point a step, as the splitting takes them; the iterations are the SNR chart's.
        if (s.nIteration > 0)
            continue;
        dMaxK = std::max(dMaxK, static_cast<double>(s.nEntries));
        if (s.dMeanError > 0) {
            measured->append(s.nEntries, s.dMeanError);
            extend(s.dMeanError);
        }
        const double dBest = HexagonOptimum(dArea, s.nEntries);
        // The bound is for uniform points; for data of one's own it would mislead.
        if (data.bUniform && OptimumApplies(data.nPoints, s.nEntries) && dBest > 0) {
            optimum->append(s.nEntries, dBest);
            extend(dBest);
        }
    }
    if (!(dMaxY > 0)) {
        // No step yet: the range the first steps will fall in, from about the mean
        // distance to the centre of the area down to the bound for 64 entries.
        const double dSide = std::sqrt(dArea);
        dMinY = dSide > 0 ? HexagonOptimum(dArea, 64) : 1;
        dMaxY = dSide > 0 ? 0.5 * dSide : 1000;
        dMaxK = 64;
    }
    // Whole powers of the axis's base at both ends of the error axis: labelled ticks there.
    const double dBaseY = std::log2(AxisBase(dMinY * 0.9, dMaxY * 1.1));
    const double dLowY = std::exp2(dBaseY * std::floor(std::log2(dMinY * 0.9) / dBaseY));
    const double dHighY = std::exp2(dBaseY * std::ceil(std::log2(dMaxY * 1.1) / dBaseY));

    QLogValueAxis* axisX = MakeAxis(Text(IDS_CURVE_AXIS_ENTRIES), 0.75, dMaxK * 1.33, "%.0f");
    QLogValueAxis* axisY = MakeAxis(Text(IDS_CURVE_AXIS_MEAN_ERROR), dLowY, dHighY, "%g");
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // An optimum of one point is a marker; of none, no legend entry.
    optimum->setPointsVisible(optimum->count() == 1);
    for (QLineSeries* series : {measured, optimum}) {
        // No line, no legend row.
        if (series->count() == 0) {
            delete series;
            continue;
        }
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }

    // The legend, one entry a line, goes into the plot's empty upper right
    // corner once the chart is laid out (PlaceLegend).
    QLegend* legend = chart->legend();
    legend->setAlignment(Qt::AlignTop);
    legend->setFont(Font(13));
    legend->setShowToolTips(false);
    legend->detachFromChart();
    legend->setBackgroundVisible(true);
    legend->setBrush(Qt::white);
    legend->setPen(QPen(QColor(160, 160, 160)));
    legend->setVisible(!chart->series().isEmpty());
    return chart;
}

namespace {

// The other experiments' colours, faint beside the active one's.
QColor Dimmed(std::size_t i, int nAlpha) {
    static const QColor colours[] = {{0, 140, 0}, {150, 0, 150}, {160, 90, 0}, {0, 140, 140}, {90, 90, 90}};
    QColor c = colours[i % std::size(colours)];
    c.setAlpha(nAlpha);
    return c;
}

// A step's last row (after its iterations) on the line, its iterations as points.
void AddSnrSeries(const NamedCurve& named, QLineSeries& line, QScatterSeries& points, double& dMinY,
                  double& dMaxY, double& dMaxX) {
    std::map<std::int32_t, QPointF> last;
    for (const CurveStep& s : named.curve.steps) {
        const std::optional<double> snr = SnrDecibels(named.curve, s);
        if (!snr || !std::isfinite(*snr))
            continue;
        const QPointF at(RatePerDimension(s.nEntries), *snr);
        last[s.nStep] = at;
        if (s.nIteration > 0)
            points.append(at);
        dMinY = std::min(dMinY, at.y());
        dMaxY = std::max(dMaxY, at.y());
        dMaxX = std::max(dMaxX, at.x());
    }
    for (const auto& [nStep, at] : last)
        line.append(at);
}

// Short: a panel's legend has room for a few words a curve.
QString SnrName(const NamedCurve& named) {
    return QString::fromStdString(named.strName);
}

} // namespace

std::unique_ptr<QChart> MakeSnrChartItem(const NamedCurve& active, const std::vector<NamedCurve>& others) {
    auto chart = std::make_unique<QChart>();
    chart->setTitle(Text(IDS_SNR_CHART_TITLE));
    chart->setTitleFont(Font(18, true));
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setAnimationOptions(QChart::NoAnimation);

    double dMinY = 0, dMaxY = 0, dMaxX = 0;
    struct Pair {
        QLineSeries* pLine;
        QScatterSeries* pPoints;
        bool bActive;
    };
    std::vector<Pair> pairs;
    // The others first, so that the active experiment is drawn over them.
    for (std::size_t i = 0; i < others.size(); ++i) {
        auto* line = new QLineSeries;
        line->setName(SnrName(others[i]) + Text(IDS_SNR_OTHER_WINDOW));
        line->setPen(QPen(Dimmed(i, 120), 1.5));
        line->setPointsVisible(true);
        line->setMarkerSize(5);
        auto* points = new QScatterSeries;
        points->setMarkerSize(5);
        points->setColor(Dimmed(i, 90));
        points->setBorderColor(Qt::transparent);
        AddSnrSeries(others[i], *line, *points, dMinY, dMaxY, dMaxX);
        pairs.push_back({line, points, false});
    }
    auto* line = new QLineSeries;
    line->setName(SnrName(active));
    line->setPen(QPen(QColor(0, 0, 200), 2.5));
    line->setPointsVisible(true);
    line->setMarkerSize(7);
    auto* points = new QScatterSeries;
    points->setName(Text(IDS_SNR_LLOYD_ITERATIONS));
    points->setMarkerSize(7);
    points->setColor(QColor(255, 140, 0));
    points->setBorderColor(Qt::transparent);
    AddSnrSeries(active, *line, *points, dMinY, dMaxY, dMaxX);
    pairs.push_back({line, points, true});

    // The axes from no bits and no gain up to a little beyond the curves and the
    // reference line, in whole bits and steps of 5 or 10 dB.
    const double dHighX = std::max(1.0, std::ceil(dMaxX + 0.25));
    const double dReference = kDecibelsPerBit * dHighX;
    const double dStepY = std::max(dMaxY, dReference) - dMinY > 50 ? 10 : 5;
    const double dLowY = dStepY * std::floor(dMinY / dStepY);
    const double dHighY = dStepY * std::ceil(std::max(dMaxY, dReference) / dStepY + 0.01);
    auto* axisX = new QValueAxis;
    axisX->setTitleText(Text(IDS_SNR_AXIS_RATE));
    axisX->setTitleFont(Font(14));
    axisX->setLabelsFont(Font(12));
    axisX->setRange(0, dHighX);
    axisX->setTickCount(dHighX <= 4 ? static_cast<int>(2 * dHighX) + 1 : static_cast<int>(dHighX) + 1);
    axisX->setLabelFormat(dHighX <= 4 ? "%.1f" : "%.0f");
    auto* axisY = new QValueAxis;
    axisY->setTitleText(Text(IDS_SNR_AXIS_SNR));
    axisY->setTitleFont(Font(14));
    axisY->setLabelsFont(Font(12));
    axisY->setRange(dLowY, dHighY);
    axisY->setTickCount(static_cast<int>(std::lround((dHighY - dLowY) / dStepY)) + 1);
    axisY->setLabelFormat("%.0f");
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);

    bool bAny = false;
    auto add = [&](QXYSeries* series, bool bInLegend) {
        if (series->count() == 0) {
            delete series;
            return;
        }
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        for (QLegendMarker* marker : chart->legend()->markers(series))
            marker->setVisible(bInLegend);
        bAny = true;
    };
    for (const Pair& pair : pairs) {
        add(pair.pLine, true);
        // The other experiments' iterations share their line's legend row.
        add(pair.pPoints, pair.bActive);
    }
    if (bAny) {
        auto* reference = new QLineSeries;
        reference->setName("6.02 dB per bit");
        reference->setPen(QPen(QColor(220, 0, 0), 1.5, Qt::DashLine));
        reference->append(0, 0);
        reference->append(dHighX, dReference);
        add(reference, true);
    }
    QLegend* legend = chart->legend();
    legend->setAlignment(Qt::AlignBottom);
    legend->setFont(Font(13));
    legend->setShowToolTips(false);
    legend->setVisible(bAny);
    return chart;
}

void PlaceCurveLegend(QChart& chart) {
    QLegend* legend = chart.legend();
    // A detached legend sizes its lines only once it has room for them.
    legend->setGeometry(QRectF(0, 0, kCurveChartWidth, kCurveChartHeight));
    QCoreApplication::processEvents();
    const QSizeF size = legend->effectiveSizeHint(Qt::PreferredSize);
    const QRectF plot = chart.plotArea();
    legend->setGeometry(QRectF(plot.right() - size.width() - 8, plot.top() + 8, size.width(),
                               size.height() + 20)); // the hint leaves the lines no room below
    legend->update();
}

bool DrawCurveChart(const CurveData& data, CurvePicture format, const char* pszDescription, QByteArray& bytes,
                    std::string& why) {
    return DrawChartPicture(MakeCurveChartItem(data), true, format, pszDescription, bytes, why);
}

bool DrawChartPicture(std::unique_ptr<QChart> chart, bool bPlaceLegend, CurvePicture format,
                      const char* pszDescription, QByteArray& bytes, std::string& why) {
    const QString title = chart->title();
    auto view = std::make_unique<QChartView>(chart.release());
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->resize(kCurveChartWidth, kCurveChartHeight);
    // Lay the chart out as a shown window would be.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    QCoreApplication::processEvents();
    if (bPlaceLegend)
        PlaceCurveLegend(*view->chart());
    QCoreApplication::processEvents();
    bytes.clear();
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        why = "the picture could not be made";
        return false;
    }
    if (format == CurvePicture::Png) {
        QImage image(kCurveChartWidth, kCurveChartHeight, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            painter.fillRect(image.rect(), Qt::white);
            view->render(&painter);
        }
        if (!image.save(&buffer, "PNG")) {
            why = "the picture could not be encoded as PNG";
            return false;
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(kCurveChartWidth, kCurveChartHeight));
        svg.setViewBox(QRect(0, 0, kCurveChartWidth, kCurveChartHeight));
        svg.setTitle(title);
        svg.setDescription(pszDescription);
        {
            QPainter painter(&svg);
            painter.fillRect(QRect(0, 0, kCurveChartWidth, kCurveChartHeight), Qt::white);
            view->render(&painter);
        }
    }
    return true;
}
