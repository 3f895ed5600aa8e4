// Pictures through the window's own painting: a PNG is exactly what the window
// shows for the same client area; an SVG has the same pixels and text.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <memory>
#include <new>

#include "framework/qt/QtDC.h"
#include "framework/qt/SvgDC.h"
#include "framework/qt/ViewWnd.h"
#include "tools/OffscreenApp.h"
#include "view/CellsPicture.h"
#include "tools/PictureWriter.h"
#include "view/lobuView.h"

namespace {

using CPictureApp = COffscreenApp<QGuiApplication>; // fonts and images

bool Fail(const std::string& path, const char* why) {
    std::fprintf(stderr, "lobu-run: cannot write %s: %s\n", path.c_str(), why);
    return false;
}

} // namespace

bool WritePicture(CLobuView& view, PictureFormat format, const std::string& path, bool bCells) {
    CPictureApp app;
    CRect rc;
    view.GetClientRect(&rc);
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return Fail(path, "the picture would be empty");

    // The cells once the picture itself is known to fit.
    CCellsPicture cells;
    auto computeCells = [&] {
        const CLobuDoc* pDoc = view.GetDocument();
        try {
            cells.Compute(pDoc->m_pCodebook.data(), pDoc->m_nCentroids, rc.Width(),
                          rc.Height() - CLobuView::kStatusHeight);
        } catch (const std::bad_alloc&) {
            return Fail(path, "the picture is too large");
        }
        return true;
    };

    if (format == PictureFormat::Png) {
        QImage image(rc.Width(), rc.Height(), QImage::Format_RGB32);
        if (image.isNull())
            return Fail(path, "the picture is too large");
        if (bCells && !computeCells())
            return false;
        {
            QPainter painter(&image);
            if (bCells) {
                // The window's painting with the cells laid first on its white.
                painter.fillRect(image.rect(), Qt::white);
                CQtDC dc(painter);
                cells.Draw(&dc);
                view.OnDraw(&dc);
            } else {
                CViewWnd::PaintClient(view, painter, image.rect());
            }
        }
        if (!image.save(QString::fromStdString(path), "PNG"))
            return Fail(path, "the file could not be written");
        return true;
    }

    if (bCells && !computeCells())
        return false;
    CSvgDC dc(rc.Width(), rc.Height());
    if (bCells)
        cells.Draw(&dc);
    view.OnDraw(&dc);
    const std::string svg = dc.GetSvg();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(svg.data(), static_cast<qint64>(svg.size())) != static_cast<qint64>(svg.size()))
        return Fail(path, "the file could not be written");
    return true;
}
