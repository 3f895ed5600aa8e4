// Pictures through the window's own painting: a PNG is exactly what the window
// shows for the same client area; an SVG has the same pixels and text.
#include <QBuffer>
#include <QByteArray>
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
#include "tools/PictureWriter.h"
#include "view/CellsPicture.h"
#include "view/lobuView.h"

namespace {

using CPictureApp = COffscreenApp<QGuiApplication>; // fonts and images

bool Fail(const std::string& path, const char* why) {
    std::fprintf(stderr, "lobu-run: cannot write %s: %s\n", path.c_str(), why);
    return false;
}

bool Draw(CLobuView& view, PictureFormat format, const CRect& rc, bool bCells, const std::string& path,
          std::string& contents) {
    // The cells once the picture itself is known to fit.
    CCellsPicture cells;
    auto computeCells = [&] {
        const CLobuDoc* pDoc = view.GetDocument();
        cells.Compute(pDoc->m_pCodebook.data(), pDoc->m_nCentroids, rc.Width(),
                      rc.Height() - CLobuView::kStatusHeight);
    };

    if (format == PictureFormat::Png) {
        QImage image(rc.Width(), rc.Height(), QImage::Format_RGB32);
        if (image.isNull())
            return Fail(path, "the picture is too large");
        if (bCells)
            computeCells();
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
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return Fail(path, "the picture could not be encoded as PNG");
        contents.assign(png.constData(), static_cast<std::size_t>(png.size()));
        return true;
    }

    if (bCells)
        computeCells();
    CSvgDC dc(rc.Width(), rc.Height());
    if (bCells)
        cells.Draw(&dc);
    view.OnDraw(&dc);
    contents = dc.GetSvg();
    return true;
}

} // namespace

bool DrawPicture(CLobuView& view, PictureFormat format, const std::string& path, bool bCells,
                 std::string& contents) {
    CPictureApp app;
    CRect rc;
    view.GetClientRect(&rc);
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return Fail(path, "the picture would be empty");
    // Within the sides allowed memory can still run short (long links in an SVG, the
    // cells of a large area): a message and a failed output, never an abort.
    try {
        return Draw(view, format, rc, bCells, path, contents);
    } catch (const std::bad_alloc&) {
        return Fail(path, "the picture is too large");
    }
}
