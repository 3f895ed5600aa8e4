// The drawing surface on a QPainter, with the Windows graphics meaning: lines
// leave out their end point and are never antialiased, pen widths are device
// units, text sits by its top-left corner in the system font, black on an opaque
// white box. One surface serves windows, images, printers and print preview.
#pragma once

#include <QFont>
#include <QRect>
#include <cstdint>
#include <vector>

#include "framework/DC.h"

class QPainter;

class CQtDC : public CDC {
public:
    // bPrinting: the painter draws on a printer or a print preview page.
    // bWindowUnits: a unit is a window's pixel, whatever the device (a page scaled
    // by ScaleToPage), and the text has its size on screen.
    explicit CQtDC(QPainter& painter, bool bPrinting = false, bool bWindowUnits = false);

    // A window's client area, nClientWidth x nClientHeight pixels, on a printable
    // area of nPageWidth x nPageHeight device units: scaled uniformly to its width,
    // or to its height where that bounds the scale, from its top, centred across.
    // Its units are then the window's pixels.
    static void ScaleToPage(QPainter& painter, int nClientWidth, int nClientHeight, int nPageWidth,
                            int nPageHeight);
    ~CQtDC() override;

    // The surface's default font. On screens and images it is the system font at
    // its size in pixels at 96 dots per inch, so a window and a picture of it
    // agree whatever the display says; on a printer it keeps its size in points,
    // as a printer's own default font is made for the printer's resolution.
    static QFont DefaultFont(bool bPrinting);
    // A font dScale times the size of font.
    static QFont ScaledFont(const QFont& font, double dScale);

    // One drawImage: far fewer calls than a rectangle per run of pixels.
    bool DrawPalettePicture(int x, int y, int nWidth, int nHeight, const std::uint8_t* pIndexes,
                            const COLORREF* pPalette, int nColours) override;

    void SetTextScale(double dScale) override;
    CPoint GetTextExtent(std::string_view text) const override;

protected:
    void DrawLine(CPoint from, CPoint to, const CPen& pen) override;
    void DrawText(int x, int y, std::string_view text) override;

private:
    // Fills the rectangles waiting in the batch with one call.
    void Flush();
    // Where the painter draws into a plain image of 32-bit pixels, unscaled, the
    // runs of a line are written into its pixels: the same pixels as the painter's
    // fills, without their cost. Null elsewhere.
    void FindDirectPixels();
    void FillDirect(const std::vector<CRect>& rects, COLORREF cr);
    void FillDirect(const CRect& r, std::uint32_t value);

    std::uint32_t* m_pPixels = nullptr;
    qsizetype m_nStride = 0;  // pixels a row
    int m_nDx = 0, m_nDy = 0; // the painter's translation
    CRect m_rcDirect;         // writable, in the painter's coordinates
    // A thin line drawn again into the pixels, from the same start in the same
    // colour with only such lines between, changes no pixel: many points on one
    // pixel linked to one entry (a large picture's first step) are drawn once.
    // The ends drawn from m_drawnFrom, one bit a pixel of m_rcDirect, and the words
    // set, so that forgetting costs what was set.
    bool AlreadyDrawn(CPoint from, CPoint to, COLORREF cr);
    void ForgetDrawn();
    static constexpr std::size_t kMaxDrawn = std::size_t(1) << 20;
    std::vector<std::uint64_t> m_drawnBits;
    std::vector<std::uint32_t> m_drawnAt;
    CPoint m_drawnFrom;
    COLORREF m_crDrawn = 0;

    QPainter& m_painter;
    QFont m_defaultFont;
    CRect m_rcClip; // what can show at all, in the painter's coordinates
    // Lines of one colour are filled together, in as few painter calls as possible;
    // anything of another colour or any text fills them first, so the order holds.
    std::vector<CRect> m_line;
    std::vector<QRect> m_batch;
    COLORREF m_crBatch = 0;
};
