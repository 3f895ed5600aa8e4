// The curve as a picture, drawn by Qt Charts: PNG through an image, SVG
// through Qt SVG's generator (text stays text).
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>
#include <memory>

#include "tools/CurveWriter.h"
#include "tools/OffscreenApp.h"
#include "view/qt/CurveChart.h"

namespace {

using CChartApp = COffscreenApp<QApplication>; // charts are widgets

// Builds the curve chart as a widget, lays it out without showing it on screen and paints it into
// a memory buffer as PNG or SVG. The file itself is not written here: the caller gets the bytes in
// contents, which is assigned last, so a failure leaves it as it was. Failures are printed with
// the path, and the false that comes back is returned straight on.
bool Fail(const std::string& path, const char* why) {
    std::fprintf(stderr, "lobu-run: cannot write %s: %s\n", path.c_str(), why);
    return false;
}

} // namespace

bool CanWritePictures() {
    return true;
}

bool DrawCurvePicture(const CurveData& data, CurveFormat format, const std::string& path,
                      std::string& contents) {
    CChartApp app;
    if (!app.Usable())
        return Fail(path, "charts need a widget application");
    // Declared after the application, so the widget is destroyed before it, as Qt requires.
    std::unique_ptr<QChartView> view = MakeCurveChart(data);
    // Lay the chart out as a shown window would be.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    QCoreApplication::processEvents();
    // Works on the chart as laid out by the events above, so it cannot come earlier.
    PlaceCurveLegend(*view->chart());
    QCoreApplication::processEvents();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return Fail(path, "the picture could not be made");
    if (format == CurveFormat::Png) {
        QImage image(kCurveChartWidth, kCurveChartHeight, QImage::Format_RGB32);
        {
            // A new image's pixels are uninitialised, hence the fill. The inner block ends the
            // painter before the image is encoded.
            QPainter painter(&image);
            painter.fillRect(image.rect(), Qt::white);
            view->render(&painter);
        }
        if (!image.save(&buffer, "PNG"))
            return Fail(path, "the picture could not be encoded as PNG");
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(kCurveChartWidth, kCurveChartHeight));
        svg.setViewBox(QRect(0, 0, kCurveChartWidth, kCurveChartHeight));
        svg.setTitle(kCurveChartTitle);
        svg.setDescription("lobu-run --curve");
        {
            // The end of this block ends the painter, which completes the SVG before its bytes are
            // read.
            QPainter painter(&svg);
            painter.fillRect(QRect(0, 0, kCurveChartWidth, kCurveChartHeight), Qt::white);
            view->render(&painter);
        }
    }
    contents.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}
