/*
 * Makes its pictures in memory, with no image file read. The two icons are painted as vector
 * shapes on a 32-unit grid scaled to the size asked for, while toolbar cells are filled pixel by
 * pixel from rows of palette characters. Each of these images starts fully transparent, so
 * whatever is not painted lets the background through.
 */
#include "framework/qt/ResourceImages.h"

#include <QPainter>

#include "framework/ToolBarResource.h"
#include "resources/resource.h"

namespace {

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The application: a cloud of points around two centroids, each linked to its points.
QImage DrawAppIcon(int n) {
    QImage img(n, n, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // Coordinates below are in 32nds of the icon: at n = 16 the scale is 0.5, and the point (26,
    // 16) lands on (13, 8).
    const double s = n / 32.0;
    p.scale(s, s);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 29, 29);
    const QPointF centroids[] = {{10, 11}, {21, 21}};
    const QPointF points[] = {{5, 6}, {13, 5}, {6, 15}, {14, 14}, {16, 24}, {26, 16}, {25, 26}, {19, 16}};
    p.setPen(QPen(QColor(0, 0, 255), 1));
    // The order of the points matters: the first four belong to the first centroid, the last four
    // to the second. The links go first so that the dots drawn later cover their ends.
    for (int i = 0; i < 8; ++i)
        p.drawLine(centroids[i < 4 ? 0 : 1], points[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QPointF& pt : points)
        p.drawRect(QRectF(pt.x() - 1, pt.y() - 1, 2, 2));
    p.setBrush(QColor(255, 0, 0));
    for (const QPointF& c : centroids)
        p.drawEllipse(c, 2.5, 2.5);
    return img;
}

// A document: a page with lines of text and a folded corner.
QImage DrawDocIcon(int n) {
    QImage img(n, n, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const double s = n / 32.0;
    p.scale(s, s);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    const QPointF page[] = {{5, 1}, {21, 1}, {27, 7}, {27, 30}, {5, 30}};
    p.drawPolygon(page, 5);
    p.drawPolyline(QPolygonF({{21, 1}, {21, 7}, {27, 7}}));
    p.setPen(QPen(QColor(0, 0, 128), 1));
    // Six lines, at y = 11, 14, 17, 20, 23 and 26; odd ones end at 24 and even ones at 19, so long
    // and short alternate.
    for (int y = 11; y <= 26; y += 3)
        p.drawLine(QPointF(8, y), QPointF(y % 2 ? 24 : 19, y));
    return img;
}

} // namespace

QImage AfxToolBarCellImage(const CToolBarDef& def, int nCell) {
    QImage img(def.cxButton, def.cyButton, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // A cell out of range gives a blank image of the full button size, not a null one.
    if (nCell < 0 || static_cast<std::size_t>(nCell) >= def.cells.size())
        return img;
    const auto& rows = def.cells[static_cast<std::size_t>(nCell)];
    for (int y = 0; y < def.cyButton; ++y) {
        const char* row = rows[y];
        // A row shorter than the button ends at its terminator, and the rest of it stays
        // transparent, as does a character for which AfxPaletteColor returns false.
        for (int x = 0; x < def.cxButton && row[x]; ++x) {
            COLORREF c = 0;
            if (AfxPaletteColor(row[x], &c))
                img.setPixelColor(x, y, ToQColor(c));
        }
    }
    return img;
}

QIcon AfxPixelIcon(const QImage& img) {
    QIcon icon;
    // The icon picks the copy of the size a screen asks for; QIcon's own scaling
    // would blur the pixels.
    for (int k = 1; k <= 4; ++k)
        icon.addPixmap(
            QPixmap::fromImage(img.scaled(img.size() * k, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    return icon;
}

QIcon AfxLoadIcon(UINT nIDResource) {
    QIcon icon;
    // Each size is painted anew rather than shrunk from the larger one. Any id other than
    // IDR_LOBUTYPE gets the application's icon.
    for (int n : {32, 16})
        icon.addPixmap(QPixmap::fromImage(nIDResource == IDR_LOBUTYPE ? DrawDocIcon(n) : DrawAppIcon(n)));
    return icon;
}
