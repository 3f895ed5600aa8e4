// The curve as a picture, drawn by Qt Charts: PNG through an image, SVG
// through Qt SVG's generator (text stays text). The window saves it the same way.
#include <QApplication>
#include <QByteArray>
#include <cstdio>

#include "lobu-run/CurveWriter.h"
#include "lobu-run/OffscreenApp.h"
#include "view/qt/CurveChart.h"

namespace {

using CChartApp = COffscreenApp<QApplication>; // charts are widgets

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
    QByteArray bytes;
    std::string why;
    if (!DrawCurveChart(data, format == CurveFormat::Png ? CurvePicture::Png : CurvePicture::Svg,
                        "lobu-run --curve", bytes, why))
        return Fail(path, why.c_str());
    contents.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}
