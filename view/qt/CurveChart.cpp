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

// An axis's title and labels, alike on every chart.
void SetAxisTexts(QAbstractAxis& axis, const QString& title) {
    axis.setTitleText(title);
    axis.setTitleFont(Font(14));
    axis.setLabelsFont(Font(12));
}

QLogValueAxis* MakeAxis(const QString& title, double dMin, double dMax, const char* format) {
    auto* axis = new QLogValueAxis;
    axis->setBase(AxisBase(dMin, dMax));
    axis->setLabelFormat(format);
    SetAxisTexts(*axis, title);
    axis->setMinorTickCount(-1);
    axis->setRange(dMin, dMax);
    return axis;
}

// A chart as a picture shows it: flat, square, drawn at once.
std::unique_ptr<QChart> MakeChart(UINT nTitle) {
    auto chart = std::make_unique<QChart>();
    chart->setTitle(Text(nTitle));
    chart->setTitleFont(Font(18, true));
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// A line with a marker at every point.
QLineSeries* MakeMarkedLine(const QString& name, const QPen& pen, int nMarker) {
    auto* line = new QLineSeries;
    line->setName(name);
    line->setPen(pen);
    line->setPointsVisible(true);
    line->setMarkerSize(nMarker);
    return line;
}

// Points alone, borderless.
QScatterSeries* MakeDots(const QColor& colour, int nMarker) {
    auto* points = new QScatterSeries;
    points->setMarkerSize(nMarker);
    points->setColor(colour);
    points->setBorderColor(Qt::transparent);
    return points;
}

// The series on both axes; an empty one is dropped, so that it has no legend row.
bool AddToChart(QChart& chart, QXYSeries* series, QAbstractAxis* axisX, QAbstractAxis* axisY) {
    if (series->count() == 0) {
        delete series;
        return false;
    }
    chart.addSeries(series);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    return true;
}

void AddAxes(QChart& chart, QAbstractAxis* axisX, QAbstractAxis* axisY) {
    chart.addAxis(axisX, Qt::AlignBottom);
    chart.addAxis(axisY, Qt::AlignLeft);
}

QLegend* StyleLegend(QChart& chart, Qt::Alignment alignment) {
    QLegend* legend = chart.legend();
    legend->setAlignment(alignment);
    legend->setFont(Font(13));
    legend->setShowToolTips(false);
    return legend;
}

// The ranges the curve's points span.
struct CurveSpan {
    double dMinY = INFINITY;
    double dMaxY = 0;
    double dMaxK = 1;
    void Extend(double v) {
        dMinY = std::min(dMinY, v);
        dMaxY = std::max(dMaxY, v);
    }
};

CurveSpan FillCurveSeries(const CurveData& data, QLineSeries& measured, QLineSeries& optimum) {
    const double dArea = data.Area();
    // Log axes: values of zero (every point its own entry) have no place.
    CurveSpan span;
    for (const CurveStep& s : data.steps) {
        // A point a step, as the splitting takes them; the iterations are the SNR chart's.
        if (s.nIteration > 0)
            continue;
        span.dMaxK = std::max(span.dMaxK, static_cast<double>(s.nEntries));
        if (s.dMeanError > 0) {
            measured.append(s.nEntries, s.dMeanError);
            span.Extend(s.dMeanError);
        }
        const double dBest = HexagonOptimum(dArea, s.nEntries);
        // The bound is for uniform points; for data of one's own it would mislead.
        if (data.bUniform && OptimumApplies(data.nPoints, s.nEntries) && dBest > 0) {
            optimum.append(s.nEntries, dBest);
            span.Extend(dBest);
        }
    }
    if (!(span.dMaxY > 0)) {
        // No step yet: the range the first steps will fall in, from about the mean
        // distance to the centre of the area down to the bound for 64 entries.
        const double dSide = std::sqrt(dArea);
        span.dMinY = dSide > 0 ? HexagonOptimum(dArea, 64) : 1;
        span.dMaxY = dSide > 0 ? 0.5 * dSide : 1000;
        span.dMaxK = 64;
    }
    return span;
}

void AddCurveAxes(QChart& chart, const CurveSpan& span, QLogValueAxis*& axisX, QLogValueAxis*& axisY) {
    // Whole powers of the axis's base at both ends of the error axis: labelled ticks there.
    const double dBaseY = std::log2(AxisBase(span.dMinY * 0.9, span.dMaxY * 1.1));
    const double dLowY = std::exp2(dBaseY * std::floor(std::log2(span.dMinY * 0.9) / dBaseY));
    const double dHighY = std::exp2(dBaseY * std::ceil(std::log2(span.dMaxY * 1.1) / dBaseY));

    axisX = MakeAxis(Text(IDS_CURVE_AXIS_ENTRIES), 0.75, span.dMaxK * 1.33, "%.0f");
    axisY = MakeAxis(Text(IDS_CURVE_AXIS_MEAN_ERROR), dLowY, dHighY, "%g");
    AddAxes(chart, axisX, axisY);
}

} // namespace

std::unique_ptr<QChart> MakeCurveChartItem(const CurveData& data) {
    std::unique_ptr<QChart> chart = MakeChart(IDS_CURVE_CHART_TITLE);

    QString name = data.source.empty()
                       ? Text(IDS_CURVE_MEASURED).arg(data.nPoints).arg(data.nWidth).arg(data.nHeight)
                       // In one pass, so that a "%2" in a file's name stays as it is.
                       : Text(IDS_CURVE_MEASURED_FILE)
                             .arg(QString::fromStdString(data.source), QString::number(data.nPoints),
                                  QString::number(data.dSourceWidth, 'g', 5),
                                  QString::number(data.dSourceHeight, 'g', 5));
    if (data.seed)
        name += Text(IDS_CURVE_SEED).arg(*data.seed);
    QLineSeries* measured = MakeMarkedLine(name, QPen(QColor(0, 0, 200), 2.5), 7);
    auto* optimum = new QLineSeries;
    optimum->setName(Text(IDS_CURVE_OPTIMUM).arg(kPointsPerEntryForOptimum));
    optimum->setPen(QPen(QColor(220, 0, 0), 2.0, Qt::DashLine));
    const CurveSpan span = FillCurveSeries(data, *measured, *optimum);

    QLogValueAxis* axisX = nullptr;
    QLogValueAxis* axisY = nullptr;
    AddCurveAxes(*chart, span, axisX, axisY);
    // An optimum of one point is a marker; of none, no legend entry.
    optimum->setPointsVisible(optimum->count() == 1);
    for (QLineSeries* series : {measured, optimum})
        AddToChart(*chart, series, axisX, axisY);

    // The legend, one entry a line, goes into the plot's empty upper right
    // corner once the chart is laid out (PlaceLegend).
    QLegend* legend = StyleLegend(*chart, Qt::AlignTop);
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

// The ranges the SNR curves span, from no bits and no gain.
struct SnrSpan {
    double dMinY = 0;
    double dMaxY = 0;
    double dMaxX = 0;
};

// A step's last row (after its iterations) on the line, its iterations as points.
void AddSnrSeries(const NamedCurve& named, QLineSeries& line, QScatterSeries& points, SnrSpan& span) {
    std::map<std::int32_t, QPointF> last;
    for (const CurveStep& s : named.curve.steps) {
        const std::optional<double> snr = SnrDecibels(named.curve, s);
        if (!snr || !std::isfinite(*snr))
            continue;
        const QPointF at(RatePerDimension(s.nEntries), *snr);
        last[s.nStep] = at;
        if (s.nIteration > 0)
            points.append(at);
        span.dMinY = std::min(span.dMinY, at.y());
        span.dMaxY = std::max(span.dMaxY, at.y());
        span.dMaxX = std::max(span.dMaxX, at.x());
    }
    for (const auto& [nStep, at] : last)
        line.append(at);
}

// Short: a panel's legend has room for a few words a curve.
QString SnrName(const NamedCurve& named) {
    return QString::fromStdString(named.strName);
}

// An experiment's line and its iterations' points.
struct SnrPair {
    QLineSeries* pLine;
    QScatterSeries* pPoints;
    bool bActive;
};

std::vector<SnrPair> MakeSnrPairs(const NamedCurve& active, const std::vector<NamedCurve>& others,
                                  SnrSpan& span) {
    std::vector<SnrPair> pairs;
    // The others first, so that the active experiment is drawn over them.
    for (std::size_t i = 0; i < others.size(); ++i) {
        QLineSeries* line =
            MakeMarkedLine(SnrName(others[i]) + Text(IDS_SNR_OTHER_WINDOW), QPen(Dimmed(i, 120), 1.5), 5);
        QScatterSeries* points = MakeDots(Dimmed(i, 90), 5);
        AddSnrSeries(others[i], *line, *points, span);
        pairs.push_back({line, points, false});
    }
    QLineSeries* line = MakeMarkedLine(SnrName(active), QPen(QColor(0, 0, 200), 2.5), 7);
    QScatterSeries* points = MakeDots(QColor(255, 140, 0), 7);
    points->setName(Text(IDS_SNR_LLOYD_ITERATIONS));
    AddSnrSeries(active, *line, *points, span);
    pairs.push_back({line, points, true});
    return pairs;
}

// The axes from no bits and no gain up to a little beyond the curves and the
// reference line, in whole bits and steps of 5 or 10 dB.
void AddSnrAxes(QChart& chart, const SnrSpan& span, double dHighX, double dReference, QValueAxis*& axisX,
                QValueAxis*& axisY) {
    const double dStepY = std::max(span.dMaxY, dReference) - span.dMinY > 50 ? 10 : 5;
    const double dLowY = dStepY * std::floor(span.dMinY / dStepY);
    const double dHighY = dStepY * std::ceil(std::max(span.dMaxY, dReference) / dStepY + 0.01);
    axisX = new QValueAxis;
    SetAxisTexts(*axisX, Text(IDS_SNR_AXIS_RATE));
    axisX->setRange(0, dHighX);
    axisX->setTickCount(dHighX <= 4 ? static_cast<int>(2 * dHighX) + 1 : static_cast<int>(dHighX) + 1);
    axisX->setLabelFormat(dHighX <= 4 ? "%.1f" : "%.0f");
    axisY = new QValueAxis;
    SetAxisTexts(*axisY, Text(IDS_SNR_AXIS_SNR));
    axisY->setRange(dLowY, dHighY);
    axisY->setTickCount(static_cast<int>(std::lround((dHighY - dLowY) / dStepY)) + 1);
    axisY->setLabelFormat("%.0f");
    AddAxes(chart, axisX, axisY);
}

} // namespace

std::unique_ptr<QChart> MakeSnrChartItem(const NamedCurve& active, const std::vector<NamedCurve>& others) {
    std::unique_ptr<QChart> chart = MakeChart(IDS_SNR_CHART_TITLE);

    SnrSpan span;
    const std::vector<SnrPair> pairs = MakeSnrPairs(active, others, span);
    const double dHighX = std::max(1.0, std::ceil(span.dMaxX + 0.25));
    const double dReference = kDecibelsPerBit * dHighX;
    QValueAxis* axisX = nullptr;
    QValueAxis* axisY = nullptr;
    AddSnrAxes(*chart, span, dHighX, dReference, axisX, axisY);

    bool bAny = false;
    auto add = [&](QXYSeries* series, bool bInLegend) {
        if (!AddToChart(*chart, series, axisX, axisY))
            return;
        for (QLegendMarker* marker : chart->legend()->markers(series))
            marker->setVisible(bInLegend);
        bAny = true;
    };
    for (const SnrPair& pair : pairs) {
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
    StyleLegend(*chart, Qt::AlignBottom)->setVisible(bAny);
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
