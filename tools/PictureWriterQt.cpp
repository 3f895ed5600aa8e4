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
#include "tools/CellsPicture.h"
#include "tools/PictureWriter.h"
#include "view/lobuView.h"

namespace {

// Fonts and images need a GUI application; without a display, the offscreen
// one. It lives for one picture: ending it with the program's static objects
// would outlive parts of Qt.
class CPictureApp {
public:
    CPictureApp() {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Standard error carries the runner's own messages; Qt's notes about its
        // environment (a missing runtime folder, say) are not for the user.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "lobu-run: %s\n", qPrintable(msg));
        });
        m_pApp = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }

private:
    int m_argc = 1;
    char m_name[9] = "lobu-run";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_pApp;
};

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
