#include "view/qt/PictureWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "experiment/StepReplay.h"
#include "experiment/lobuDoc.h"
#include "experiment/memory/MemoryRoom.h"
#include "framework/Exceptions.h"
#include "framework/Progress.h"
#include "framework/qt/QtDC.h"
#include "framework/qt/SvgDC.h"
#include "framework/qt/ViewWnd.h"
#include "view/lobuView.h"
#include "view/qt/GifWriter.h"

namespace {

bool CheckArea(const CRect& rc, std::string& why) {
    if (rc.Width() <= 0 || rc.Height() <= 0) {
        why = "the picture would be empty";
        return false;
    }
    if (rc.Width() > kMaxPictureSide || rc.Height() > kMaxPictureSide) {
        why = "the picture is too large";
        return false;
    }
    return true;
}

// What a picture holds at its peak, in bytes a pixel of its client area, as
// measured (lobu-run, 4000 x 4000, 3 to 10 steps) and rounded up: the raster image
// (4) and its encoding beside it; an animation's frame and its colour indexes; the
// cells' labels and colours and the image drawn from them, or in an SVG their runs
// as text, copied as the text grows.
constexpr std::uint64_t kRasterBytes = 5;
constexpr std::uint64_t kFrameBytes = 6;
constexpr std::uint64_t kCellsBytes = 5;
constexpr std::uint64_t kSvgCellsBytes = 9;

// Whether the memory there is (the cgroups' included, as the steps ask it) holds
// nBytesPerPixel for every pixel of rc, with the steps' margin beside it. Where no
// figure can be read, a failed allocation still says so.
bool MemoryHolds(const CRect& rc, std::uint64_t nBytesPerPixel, std::string& why) {
    const std::optional<std::uint64_t> available = AvailableMemory();
    if (!available || nBytesPerPixel == 0)
        return true;
    const std::uint64_t nBytes =
        static_cast<std::uint64_t>(rc.Width()) * static_cast<std::uint64_t>(rc.Height()) * nBytesPerPixel;
    if (nBytes + nBytes / 4 + (std::uint64_t(16) << 20) <= *available)
        return true;
    why = "the picture is too large";
    return false;
}

// The view's client area, when a picture of it can be made.
bool CheckView(CLobuView& view, CRect& rc, std::string& why) {
    view.GetClientRect(&rc);
    if (!CheckArea(rc, why))
        return false;
    // Cells that cannot be had fail the picture: a paint would leave them out.
    if (view.IsCellsShown() && !view.GetCells()) {
        why = "the picture is too large";
        return false;
    }
    return true;
}

// A long drawing asks between its pieces whether the user has stopped the work;
// the stop is raised once the drawing has returned.
class CStopCheck {
public:
    std::function<bool()> Continue() {
        return [this] {
            try {
                CProgress::Poll();
                return true;
            } catch (const CUserException&) {
                m_bStopped = true;
                return false;
            }
        };
    }
    void ThrowIfStopped() const {
        if (m_bStopped)
            throw CUserException();
    }

private:
    bool m_bStopped = false;
};

// The page Print gives on Qt's default printer page (A4 at 1200 dots per inch, its
// 10-point margins), the window's picture scaled to its printable width.
bool EncodePage(CLobuView& view, std::string& contents, std::string& why) {
    try {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        if (!buffer.open(QIODevice::WriteOnly)) {
            why = "the page could not be made";
            return false;
        }
        CStopCheck stop;
        {
            QPdfWriter writer(&buffer);
            writer.setCreator(QStringLiteral("lobu"));
            if (const CDocument* pDoc = view.GetDocument())
                writer.setTitle(QString::fromStdString(pDoc->GetTitle()));
            QPainter painter;
            if (!painter.begin(&writer)) {
                why = "the page could not be made";
                return false;
            }
            CRect extent;
            {
                CQtDC probe(painter, true, true);
                extent = view.GetPageExtent(&probe);
            }
            CQtDC::ScaleToPage(painter, extent.Width(), extent.Height(), writer.width(), writer.height());
            {
                CQtDC dc(painter, true, true);
                dc.SetAbortProc(stop.Continue());
                view.OnDraw(&dc);
            }
            painter.end();
        }
        stop.ThrowIfStopped();
        contents.assign(pdf.constData(), static_cast<std::size_t>(pdf.size()));
        return true;
    } catch (const std::bad_alloc&) {
        why = "the picture is too large";
        return false;
    }
}

} // namespace

bool PictureFits(CLobuView& view, PictureFormat format, std::string& why) {
    CRect rc;
    view.GetClientRect(&rc);
    // A page holds the cells as a picture, as a PNG does.
    const bool bPng = format != PictureFormat::Svg, bCells = view.IsCellsShown();
    const std::uint64_t nBytes =
        (bPng ? kRasterBytes : 0) + (bCells ? (bPng ? kCellsBytes : kSvgCellsBytes) : 0);
    return CheckArea(rc, why) && MemoryHolds(rc, nBytes, why);
}

bool AnimationFits(CLobuView& view, std::string& why) {
    CRect rc;
    view.GetClientRect(&rc);
    return CheckArea(rc, why) && MemoryHolds(rc, kFrameBytes + (view.IsCellsShown() ? kCellsBytes : 0), why);
}

bool PaintPicture(CLobuView& view, QImage& image, std::string& why) {
    CRect rc;
    if (!CheckView(view, rc, why))
        return false;
    // Within the sides allowed memory can still run short (the cells of a large
    // area): a failure said, never an abort.
    try {
        image = QImage(rc.Width(), rc.Height(), QImage::Format_RGB32);
        if (image.isNull()) {
            why = "the picture is too large";
            return false;
        }
        CStopCheck stop;
        {
            QPainter painter(&image);
            CViewWnd::PaintClient(view, painter, image.rect(), stop.Continue());
        }
        stop.ThrowIfStopped();
        return true;
    } catch (const std::bad_alloc&) {
        image = QImage();
        why = "the picture is too large";
        return false;
    }
}

bool EncodePicture(CLobuView& view, PictureFormat format, std::string& contents, std::string& why) {
    if (!PictureFits(view, format, why))
        return false;
    if (format == PictureFormat::Png) {
        QImage image;
        if (!PaintPicture(view, image, why))
            return false;
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
            why = "the picture could not be encoded as PNG";
            return false;
        }
        contents.assign(png.constData(), static_cast<std::size_t>(png.size()));
        return true;
    }
    CRect rc;
    if (!CheckView(view, rc, why))
        return false;
    if (format == PictureFormat::Pdf)
        return EncodePage(view, contents, why);
    try {
        CSvgDC dc(rc.Width(), rc.Height());
        CStopCheck stop;
        dc.SetAbortProc(stop.Continue());
        view.OnDraw(&dc);
        stop.ThrowIfStopped();
        contents = dc.GetSvg();
        return true;
    } catch (const std::bad_alloc&) {
        why = "the picture is too large";
        return false;
    }
}

namespace {

// The replayed document's window: the client area of the view it stands for.
class CFixedWindow : public IViewWindow {
public:
    explicit CFixedWindow(const CRect& rc) : m_rect(rc) {}
    CRect GetClientRect() const override { return m_rect; }
    // There is no screen to repaint: EncodeAnimation paints the frames itself.
    void Invalidate() override {}

private:
    CRect m_rect;
};

} // namespace

bool EncodeAnimation(CLobuView& view, int nFrameMs, std::string& contents, std::string& why) {
    const CLobuDoc* pDoc = view.GetDocument();
    if (!pDoc || pDoc->m_nStep <= 0) {
        why = "no step has been taken yet";
        return false;
    }
    if (!CStepReplay::Covers(*pDoc)) {
        why = "the steps before this experiment was opened are not known";
        return false;
    }
    CRect rc;
    view.GetClientRect(&rc);
    if (!AnimationFits(view, why))
        return false;
    // The replay is a second experiment beside this one: its points and pixels, and
    // each step's peak up to the last codebook's, beside the frames.
    const auto nPoints = static_cast<std::uint64_t>(pDoc->m_pPoints.size());
    const auto nEntries = static_cast<std::uint64_t>(std::max(pDoc->m_nCentroids, 1));
    const std::uint64_t nReplay = nPoints * (sizeof(FPoint) + sizeof(CPoint)) +
                                  CLobuDoc::StepPeakBytes(nEntries, nPoints) +
                                  CLobuDoc::CodebookBytes(nEntries);
    const std::uint64_t nFrames = static_cast<std::uint64_t>(rc.Width()) *
                                  static_cast<std::uint64_t>(rc.Height()) *
                                  (kFrameBytes + (view.IsCellsShown() ? kCellsBytes : 0));
    if (!RoomHolds(nReplay + nFrames)) {
        why = "the animation is too large";
        return false;
    }
    try {
        CLobuDoc replay;
        CLobuView replayView;
        replayView.SetCellsShown(view.IsCellsShown());
        CFixedWindow window(rc);
        replayView.SetWindow(&window);
        replay.AddView(&replayView);
        CGifWriter gif(nFrameMs);
        bool bFrames = true;
        CProgress progress("Exporting the animation of " + std::to_string(pDoc->m_nStep) + " steps...");
        int nFrames = 0;
        try {
            CStepReplay::Replay(*pDoc, replay, [&] {
                QImage frame;
                bFrames = PaintPicture(replayView, frame, why) && gif.AddFrame(frame, why);
                progress.Report(static_cast<double>(++nFrames) / pDoc->m_nStep);
                return bFrames;
            });
        } catch (...) {
            replay.RemoveView(&replayView);
            throw;
        }
        replay.RemoveView(&replayView);
        if (!bFrames)
            return false;
        return gif.Finish(contents, why);
    } catch (const std::bad_alloc&) { // a step of the replay too
        why = "the animation is too large";
        return false;
    }
}
