/*
 * Draws lines, text and palette pictures through a borrowed painter by one of two routes, chosen
 * once at construction. Where the painter's target is a plain 32-bit image, moved by whole pixels
 * at most, line runs go straight into its memory. Elsewhere they gather in a batch of one colour,
 * which is filled before another colour, text, a picture or the end of the surface, so later
 * drawing lands on top. The painter's transform and clip must be set before construction, because
 * the bounds taken from them are not read again.
 */
#include "framework/qt/QtDC.h"

#include <QColor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "framework/qt/LineRaster.h"

namespace {

using i64 = std::int64_t;

// COLORREF keeps red in its lowest byte and Qt's packed colours keep it in the third, so the
// channels are taken apart and put together again: 0x000000FF, pure red, becomes 0xFFFF0000.
QColor ToQColor(COLORREF cr) {
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

} // namespace

CQtDC::CQtDC(QPainter& painter, bool bPrinting, bool bWindowUnits) : m_painter(painter) {
    m_bPrinting = bPrinting;
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A page measured in window units takes the screen font in pixels, which the painter's own
    // scale then enlarges with the lines.
    m_defaultFont = DefaultFont(bPrinting && !bWindowUnits);
    m_painter.setFont(m_defaultFont);

    // Pixels beyond the device never show: only those are rasterised, so lines
    // reaching far outside cost nothing. The bounds are in the painter's own
    // coordinates; a widget's offset in its window is not ours to undo.
    QRectF rc;
    if (QPaintDevice* pDevice = m_painter.device())
        rc = QRectF(0, 0, pDevice->width(), pDevice->height());
    bool bInvertible = false;
    const QTransform inverse = m_painter.combinedTransform().inverted(&bInvertible);
    if (bInvertible)
        rc = inverse.mapRect(rc);
    if (m_painter.hasClipping())
        rc &= m_painter.clipBoundingRect();
    const QRect rcInt = rc.toAlignedRect().adjusted(-1, -1, 1, 1);
    // QRect::right() is the last column inside, while CRect's right and bottom lie one past the
    // end, hence left plus width: columns 0 to 99 give a right of 100.
    m_rcClip = CRect{rcInt.left(), rcInt.top(), rcInt.left() + rcInt.width(), rcInt.top() + rcInt.height()};
    FindDirectPixels();
}

// Each early return leaves m_pPixels null, and that null is what sends DrawLine to the batch. The
// checks therefore have to rule out whatever would make a plain store differ from the painter's
// own opaque fill.
void CQtDC::FindDirectPixels() {
    QPaintDevice* pDevice = m_painter.device();
    if (m_bPrinting || !pDevice || pDevice->devType() != QInternal::Image)
        return;
    auto* pImage = static_cast<QImage*>(pDevice);
    const QImage::Format format = pImage->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return;
    // A shared image would be copied on the first write, away from the painter.
    if (!pImage->isDetached() || m_painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        m_painter.opacity() != 1.0)
        return;
    const QTransform t = m_painter.combinedTransform();
    // A fractional shift would put painter units between pixels. The limit of a million keeps the
    // conversions to int below in range.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) ||
        std::fabs(t.dx()) > 1e6 || std::fabs(t.dy()) > 1e6)
        return;
    const int nDx = static_cast<int>(t.dx()), nDy = static_cast<int>(t.dy());
    // Painter coordinate plus shift gives the image column, so the image's own corner lies at
    // minus the shift. With a shift of 10 and a width of 100, the writable columns are -10 to 89.
    QRect rc(-nDx, -nDy, pImage->width(), pImage->height());
    if (m_painter.hasClipping()) {
        const QRegion clip = m_painter.clipRegion();
        if (clip.rectCount() != 1)
            return;
        rc &= clip.boundingRect();
    }
    if (rc.isEmpty())
        return;
    m_pPixels = reinterpret_cast<std::uint32_t*>(pImage->bits());
    m_nStride = pImage->bytesPerLine() / 4;
    m_nDx = nDx;
    m_nDy = nDy;
    m_rcDirect = CRect{rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()};
}

// A false answer obliges the caller to draw the line, since its end has by then been marked as
// drawn. An end outside m_rcDirect has no bit, so such a line is drawn each time.
bool CQtDC::AlreadyDrawn(CPoint from, CPoint to, COLORREF cr) {
    // The bits speak for one start and one colour only. After red, blue, then red again on the
    // same line, the last red must be drawn, so each change clears them.
    if (from != m_drawnFrom || cr != m_crDrawn)
        ForgetDrawn();
    m_drawnFrom = from;
    m_crDrawn = cr;
    if (to.x < m_rcDirect.left || to.x >= m_rcDirect.right || to.y < m_rcDirect.top ||
        to.y >= m_rcDirect.bottom)
        return false;
    const std::size_t nWidth = static_cast<std::size_t>(m_rcDirect.right - m_rcDirect.left);
    if (m_drawnBits.empty()) {
        try {
            m_drawnBits.assign(
                (nWidth * static_cast<std::size_t>(m_rcDirect.bottom - m_rcDirect.top) + 63) / 64, 0);
            m_drawnAt.reserve(kMaxDrawn);
        } catch (const std::bad_alloc&) {
            // Without the memory every line is drawn: the same pixels, more slowly.
            m_drawnBits.clear();
            return false;
        }
    }
    // Bits run row by row. In an area 100 wide, the pixel 5 across and 2 down is bit 205, which is
    // bit 13 of word 3.
    const std::size_t nAt = static_cast<std::size_t>(to.y - m_rcDirect.top) * nWidth +
                            static_cast<std::size_t>(to.x - m_rcDirect.left);
    std::uint64_t& word = m_drawnBits[nAt / 64];
    const std::uint64_t bit = std::uint64_t(1) << (nAt % 64);
    if (word & bit)
        return true;
    // The list never outgrows the room reserved for it: when full, everything is forgotten and the
    // current end starts it afresh. Forgetting too much only costs a repeated drawing.
    if (m_drawnAt.size() == kMaxDrawn)
        ForgetDrawn();
    m_drawnBits[nAt / 64] |= bit;
    m_drawnAt.push_back(static_cast<std::uint32_t>(nAt / 64));
    return false;
}

void CQtDC::ForgetDrawn() {
    for (const std::uint32_t n : m_drawnAt)
        m_drawnBits[n] = 0;
    m_drawnAt.clear();
}

void CQtDC::FillDirect(const std::vector<CRect>& rects, COLORREF cr) {
    const std::uint32_t value = qRgb(GetRValue(cr), GetGValue(cr), GetBValue(cr));
    for (const CRect& r : rects)
        FillDirect(r, value);
}

void CQtDC::FillDirect(const CRect& r, std::uint32_t value) {
    const int left = std::max(r.left, m_rcDirect.left), right = std::min(r.right, m_rcDirect.right);
    const int top = std::max(r.top, m_rcDirect.top), bottom = std::min(r.bottom, m_rcDirect.bottom);
    if (left >= right)
        return;
    std::uint32_t* pRow = m_pPixels + static_cast<qsizetype>(top + m_nDy) * m_nStride + m_nDx + left;
    for (int y = top; y < bottom; ++y, pRow += m_nStride)
        std::fill_n(pRow, right - left, value);
}

void CQtDC::ScaleToPage(QPainter& painter, int nClientWidth, int nClientHeight, int nPageWidth,
                        int nPageHeight) {
    if (nClientWidth <= 0 || nClientHeight <= 0 || nPageWidth <= 0 || nPageHeight <= 0)
        return;
    // The smaller ratio makes both sides fit. A client area of 800 x 600 on a page of 1600 x 600
    // gets min(2, 1) = 1, and is moved right by (1600 - 800) / 2 = 400.
    const double dScale = std::min(static_cast<double>(nPageWidth) / nClientWidth,
                                   static_cast<double>(nPageHeight) / nClientHeight);
    painter.translate((nPageWidth - dScale * nClientWidth) / 2, 0);
    painter.scale(dScale, dScale);
    // As the window clips at its sides; below, the page has room for the status
    // line's further lines.
    painter.setClipRect(QRectF(0, 0, nClientWidth, nPageHeight / dScale));
}

CQtDC::~CQtDC() {
    // The waiting rectangles are in the coordinates of the current transform and clip, so they
    // must be filled before restore() brings back the caller's state.
    Flush();
    m_painter.restore();
}

void CQtDC::Flush() {
    if (m_batch.empty())
        return;
    // Without a pen a rectangle fills exactly its own pixels, as fillRect does.
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(ToQColor(m_crBatch));
    m_painter.drawRects(m_batch.data(), static_cast<int>(m_batch.size()));
    m_batch.clear();
}

QFont CQtDC::DefaultFont(bool bPrinting) {
    QFont font = QGuiApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    // A QFont holds either a pixel size or a point size, and the other reads as -1. At 96 dots per
    // inch 9 points become 12 pixels, and the printing branch turns 12 pixels back into 9 points.
    if (!bPrinting && font.pixelSize() <= 0)
        font.setPixelSize(static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0)));
    else if (bPrinting && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return font;
}

void CQtDC::SetTextScale(double dScale) {
    CDC::SetTextScale(dScale);
    Flush();
    // Scaling starts from the default font, not the current one, so calls do not multiply: 2
    // followed by 1 gives the original size.
    m_painter.setFont(ScaledFont(m_defaultFont, dScale));
}

QFont CQtDC::ScaledFont(const QFont& font, double dScale) {
    if (dScale == 1.0)
        return font;
    QFont scaled = font;
    // The size stays in the unit the font was set in. Pixel sizes must be at least 1, so a tiny
    // scale that rounds to 0 is raised to 1.
    if (scaled.pixelSize() > 0)
        scaled.setPixelSize(std::max(1, static_cast<int>(std::lround(scaled.pixelSize() * dScale))));
    else
        scaled.setPointSizeF(scaled.pointSizeF() * dScale);
    return scaled;
}

CPoint CQtDC::GetTextExtent(std::string_view text) const {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Measured with the painter's current font and device, as DrawText does, so the extent matches
    // the white cell filled there, text scale included.
    const QFontMetrics fm(m_painter.font(), m_painter.device());
    return CPoint(fm.horizontalAdvance(s), fm.height());
}

void CQtDC::DrawLine(CPoint from, CPoint to, const CPen& pen) {
    if (m_pPixels && pen.m_nWidth <= 1) {
        if (AlreadyDrawn(from, to, pen.m_crColor))
            return;
        // Each run into the pixels as it is made.
        const std::uint32_t value =
            qRgb(GetRValue(pen.m_crColor), GetGValue(pen.m_crColor), GetBValue(pen.m_crColor));
        LineRaster::ThinRuns(from, to, m_rcClip, [&](const CRect& r) { FillDirect(r, value); });
        return;
    }
    // What follows may cover pixels of remembered thin lines, and these must then be drawn again
    // when asked for.
    ForgetDrawn();
    // A point's or an entry's mark, a stroke of 2 to the next pixel down and right,
    // wholly inside: its rectangles, worked out once, straight into the pixels.
    if (m_pPixels && pen.m_nWidth == 2 && i64(to.x) - from.x == 1 && i64(to.y) - from.y == 1 &&
        i64(from.x) - 2 >= m_rcDirect.left && i64(from.x) + 3 <= m_rcDirect.right &&
        i64(from.y) - 2 >= m_rcDirect.top && i64(from.y) + 3 <= m_rcDirect.bottom) {
        // Rasterised on first use around the origin and shared by all surfaces. Nothing clips it
        // when it is copied, so the test above must keep the whole mark inside m_rcDirect. That
        // test works in 64 bits because differences of extreme coordinates would overflow an int.
        static const std::vector<CRect> kMark = [] {
            std::vector<CRect> mark;
            LineRaster::Rasterize(CPoint(0, 0), CPoint(1, 1), 2, CRect{-8, -8, 8, 8}, mark);
            return mark;
        }();
        const std::uint32_t value =
            qRgb(GetRValue(pen.m_crColor), GetGValue(pen.m_crColor), GetBValue(pen.m_crColor));
        std::uint32_t* const pAt =
            m_pPixels + static_cast<qsizetype>(from.y + m_nDy) * m_nStride + m_nDx + from.x;
        for (const CRect& r : kMark)
            for (int y = r.top; y < r.bottom; ++y)
                std::fill(pAt + static_cast<qsizetype>(y) * m_nStride + r.left,
                          pAt + static_cast<qsizetype>(y) * m_nStride + r.right, value);
        return;
    }
    m_line.clear();
    LineRaster::Rasterize(from, to, pen.m_nWidth, m_rcClip, m_line);
    if (m_line.empty())
        return;
    if (m_pPixels) {
        FillDirect(m_line, pen.m_crColor);
        return;
    }
    if (pen.m_crColor != m_crBatch)
        Flush();
    m_crBatch = pen.m_crColor;
    for (const CRect& r : m_line)
        m_batch.emplace_back(r.left, r.top, r.Width(), r.Height());
    constexpr std::size_t kMaxBatch = 1 << 14; // a bound on the memory held
    // Tested after a whole line has been added, so one long line can take the batch past the bound
    // before it is emptied.
    if (m_batch.size() >= kMaxBatch)
        Flush();
}

void CQtDC::DrawText(int x, int y, std::string_view text) {
    Flush();
    ForgetDrawn();
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics fm(m_painter.font(), m_painter.device());
    // The text's cell: its advance wide, the font's height high, filled first.
    m_painter.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), Qt::white);
    // Flush leaves the painter without a pen, and text drawn that way would not show.
    m_painter.setPen(Qt::black);
    m_painter.setBackgroundMode(Qt::TransparentMode);
    // drawText takes the baseline, while y is the top of the cell: with y = 10 and an ascent of 11
    // the baseline is at 21.
    m_painter.drawText(QPoint(x, y + fm.ascent()), s);
}

bool CQtDC::DrawPalettePicture(int x, int y, int nWidth, int nHeight, const std::uint8_t* pIndexes,
                               const COLORREF* pPalette, int nColours) {
    // An empty picture counts as drawn, whatever its palette. Otherwise the palette needs 1 to 256
    // colours, as many as a one-byte index can name, or the answer is false with nothing drawn.
    if (nWidth <= 0 || nHeight <= 0 || nColours <= 0 || nColours > 256)
        return nWidth <= 0 || nHeight <= 0;
    Flush();
    ForgetDrawn();
    // The caller's pixels as they are; the colour table makes its own copy.
    QImage image(pIndexes, nWidth, nHeight, nWidth, QImage::Format_Indexed8);
    QList<QRgb> table(nColours);
    for (int c = 0; c < nColours; ++c)
        table[c] = qRgb(GetRValue(pPalette[c]), GetGValue(pPalette[c]), GetBValue(pPalette[c]));
    image.setColorTable(table);
    m_painter.drawImage(QPoint(x, y), image);
    return true;
}
