/*
 * Turns drawing calls into SVG text that GetSvg wraps in a document. Lines become pixel rectangles
 * gathered in one open path for as long as the pen colour stays the same; a new colour, a text or
 * GetSvg closes that path into the body. SVG paints later elements over earlier ones, so the open
 * path must be flushed before anything else is appended to the body, or the drawing order changes.
 */
#include "framework/qt/SvgDC.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <cstdio>
#include <vector>

#include "framework/qt/LineRaster.h"
#include "framework/qt/QtDC.h"

namespace {

std::string Colour(COLORREF cr) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(cr), GetGValue(cr), GetBValue(cr));
    return buf;
}

// Works byte by byte: the characters replaced are ASCII, so multi-byte UTF-8 sequences pass
// through unchanged. The apostrophe can stay, as attributes here are written in double quotes.
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

CSvgDC::CSvgDC(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) {}

void CSvgDC::DrawLine(CPoint from, CPoint to, const CPen& pen) {
    std::vector<CRect> rects;
    LineRaster::Rasterize(from, to, pen.m_nWidth, CRect{0, 0, m_nWidth, m_nHeight}, rects);
    if (rects.empty())
        return;
    // Must come before m_crPath changes, because FlushPath writes the gathered rectangles in that
    // colour.
    if (!m_strPath.empty() && m_crPath != pen.m_crColor)
        FlushPath();
    m_crPath = pen.m_crColor;
    for (const CRect& r : rects) {
        // A run at left 2, top 3, 5 wide and 1 high becomes "M2 3h5v1h-5z". All rectangles wind
        // the same way, so under SVG's default fill rule overlapping ones stay filled.
        m_strPath += 'M' + std::to_string(r.left) + ' ' + std::to_string(r.top) + 'h' +
                     std::to_string(r.Width()) + 'v' + std::to_string(r.Height()) + 'h' +
                     std::to_string(-r.Width()) + 'z';
    }
}

void CSvgDC::FlushPath() {
    if (m_strPath.empty())
        return;
    m_strBody += "<path fill=\"" + Colour(m_crPath) + "\" d=\"" + m_strPath + "\"/>\n";
    m_strPath.clear();
}

void CSvgDC::DrawText(int x, int y, std::string_view text) {
    // Lines drawn before this text must lie under its white cell.
    FlushPath();
    const QFont font = CQtDC::ScaledFont(CQtDC::DefaultFont(false), m_dTextScale);
    const QFontMetrics fm(font);
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The family Qt really resolved to, which may differ from the one requested.
    const std::string family = QFontInfo(font).family().toStdString();
    m_strBody += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                 std::to_string(fm.horizontalAdvance(s)) + "\" height=\"" + std::to_string(fm.height()) +
                 "\" fill=\"#ffffff\"/>\n";
    // SVG places text by its baseline, so the ascent is added to the top edge: y = 10 with an
    // ascent of 12 gives 22. Preserved spaces keep the text in step with the measured width, which
    // counts them all.
    m_strBody += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + fm.ascent()) +
                 "\" font-family=\"" + Escape(family) + ", sans-serif\" font-size=\"" +
                 std::to_string(QFontInfo(font).pixelSize()) +
                 "px\" fill=\"#000000\" xml:space=\"preserve\">" + Escape(text) + "</text>\n";
}

// Uses the same font and scale as DrawText, so the extent equals the white cell drawn there.
CPoint CSvgDC::GetTextExtent(std::string_view text) const {
    const QFontMetrics fm(CQtDC::ScaledFont(CQtDC::DefaultFont(false), m_dTextScale));
    return CPoint(fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
                  fm.height());
}

// Not const, since it closes the open path. The body is kept, so a second call gives the same
// document and drawing may go on afterwards.
std::string CSvgDC::GetSvg() {
    FlushPath();
    const std::string w = std::to_string(m_nWidth);
    const std::string h = std::to_string(m_nHeight);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + ' ' + h +
           "\" shape-rendering=\"crispEdges\" text-rendering=\"optimizeSpeed\">\n"
           "<rect width=\"" +
           w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n" + m_strBody + "</svg>\n";
}
