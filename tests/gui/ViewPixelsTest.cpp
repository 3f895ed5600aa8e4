// The view's pixels in its window, offscreen: strokes, links, the status line,
// repaints and resizes.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "framework/qt/LineRaster.h"
#include "framework/qt/QtDC.h"
#include "framework/qt/ViewWnd.h"
#include "resources/resource.h"
#include "tests/common/DocState.h"
#include "view/CellsPicture.h"
#include "view/lobuView.h"

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 200);

// Counts paints, and fails on demand.
class CProbeView : public CLobuView {
public:
    void OnDraw(CDC* pDC) override {
        ++nDraws;
        if (CLobuDoc* pDoc = GetDocument())
            lastStatus = CLobuView::StatusText(*pDoc);
        if (bThrow)
            throw std::runtime_error("paint failure");
        CLobuView::OnDraw(pDC);
    }
    int nDraws = 0;
    bool bThrow = false;
    std::string lastStatus;
};

// A message box's modal loop: runs the event loop until the view painted, as a
// real box lets windows repaint while it is open.
class CModalLoopHost : public IMessageHost {
public:
    explicit CModalLoopHost(CProbeView& view) : m_view(view) {}
    int ShowMessage(std::string_view text, UINT) override {
        const int nBefore = m_view.nDraws;
        const bool bPainted = QTest::qWaitFor([&] { return m_view.nDraws > nBefore; }, 5000);
        seen.push_back({std::string(text), bPainted ? m_view.lastStatus : std::string()});
        return IDOK;
    }
    std::vector<std::pair<std::string, std::string>> seen; // message, status painted meanwhile

private:
    CProbeView& m_view;
};

class CRegionWnd : public CViewWnd {
public:
    using CViewWnd::CViewWnd;
    QRect lastPaint;

protected:
    void paintEvent(QPaintEvent* pEvent) override {
        lastPaint = pEvent->rect();
        CViewWnd::paintEvent(pEvent);
    }
};

QImage Grab(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels drawn by a surface operation on a white 16x16 image, as text rows.
QStringList Picture(const std::function<void(CDC&)>& draw) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CQtDC dc(painter);
        draw(dc);
    }
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += image.pixel(x, y) == kWhite ? QChar('.') : QChar('#');
        rows << row;
    }
    return rows;
}

} // namespace

class ViewPixelsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void lines_data();
    void lines();
    void aClipKeepsEveryPixelInsideIt();
    void pixelsWrittenDirectlyAreThePaintersOwn();
    void strokesAndLinks();
    void aViewInsideAWindowDrawsItsWholeClientArea();
    void statusTextOnWhiteInTheStrip();
    void updateInvalidatesAndPaintsLater();
    void paintFailureIsDropped();
    void resizeRepaintsAllThroughOneMapping();
    void batchPictureMatchesTheWindow();
    void repaintsWhileAMessageBoxIsOpen();
    void cellsAsOnePictureAreTheirLines_data();
    void cellsAsOnePictureAreTheirLines();
};

// Hand-drawn expectations: the end point is never part of a 1-unit line; a 2-unit
// pen covers pixels closer than 1 to the segment, and the rim on the left and top.
void ViewPixelsTest::lines_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QStringList>("rows"); // rows 0..5, columns 0..11

    QTest::newRow("horizontal") << 1 << QPoint(2, 1) << QPoint(8, 1)
                                << QStringList{"............", "..######....", "............"};
    QTest::newRow("leftward") << 1 << QPoint(8, 1) << QPoint(2, 1)
                              << QStringList{"............", "...######...", "............"};
    QTest::newRow("vertical up") << 1 << QPoint(1, 4) << QPoint(1, 0)
                                 << QStringList{"............", ".#..........", ".#..........",
                                                ".#..........", ".#..........", "............"};
    QTest::newRow("diagonal") << 1 << QPoint(0, 0) << QPoint(4, 4)
                              << QStringList{"#...........", ".#..........", "..#.........", "...#........",
                                             "............"};
    // dx 10, dy 5: the row steps after every second column, halves toward the start.
    QTest::newRow("shallow") << 1 << QPoint(0, 0) << QPoint(10, 5)
                             << QStringList{"##..........", "..##........", "....##......",
                                            "......##....", "........##..", "............"};
    QTest::newRow("no length") << 1 << QPoint(3, 3) << QPoint(3, 3) << QStringList{"............"};
    QTest::newRow("point stroke 2") << 2 << QPoint(3, 2) << QPoint(4, 3)
                                    << QStringList{"............", "...#........", "..###.......",
                                                   "...##.......", "............"};
    QTest::newRow("horizontal 2") << 2 << QPoint(3, 2) << QPoint(8, 2)
                                  << QStringList{"............", "...######...", "..#######...",
                                                 "............"};
}

void ViewPixelsTest::lines() {
    QFETCH(int, width);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QStringList, rows);
    const QStringList got = Picture([&](CDC& dc) {
        CPen pen(PS_SOLID, width, RGB(0, 0, 0));
        CPen* pOld = dc.SelectObject(&pen);
        dc.MoveTo(from.x(), from.y());
        dc.LineTo(to.x(), to.y());
        dc.SelectObject(pOld);
    });
    for (int y = 0; y < 6; ++y) {
        const QString expected = y < rows.size() ? rows[y] : QString(12, QChar('.'));
        QCOMPARE(got[y].left(12), expected);
    }
    for (int y = 6; y < 16; ++y)
        QCOMPARE(got[y], QString(16, QChar('.')));
}

// The wide pen's rule as the surface states it, pixel by pixel: the centre closer
// than width/2 to the segment, or on the rim where it faces left or straight up.
bool InWideStroke(int px, int py, CPoint a, CPoint b, int w) {
    using i128 = __int128;
    const i128 dx = b.x - a.x, dy = b.y - a.y, vx = px - a.x, vy = py - a.y;
    const i128 len2 = dx * dx + dy * dy, t = vx * dx + vy * dy;
    i128 nx, ny, lhs, rhs;
    if (t <= 0 || t >= len2) {
        nx = t <= 0 ? vx : vx - dx;
        ny = t <= 0 ? vy : vy - dy;
        lhs = 4 * (nx * nx + ny * ny);
        rhs = i128(w) * w;
    } else {
        const i128 cross = dx * vy - dy * vx;
        nx = vx * len2 - t * dx;
        ny = vy * len2 - t * dy;
        lhs = 4 * cross * cross;
        rhs = i128(w) * w * len2;
    }
    return lhs != rhs ? lhs < rhs : nx < 0 || (nx == 0 && ny < 0);
}

// The thin pen's rule as the surface states it: from the start, one pixel a step
// along the longer axis, the end left out, the other axis's offset at step k being
// k * d / n rounded with halves towards the start.
std::set<std::pair<int, int>> ThinRule(CPoint a, CPoint b, const CRect& within) {
    using i128 = __int128;
    const i128 dx = i128(b.x) - a.x, dy = i128(b.y) - a.y;
    const bool bX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const i128 n = bX ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const i128 d = bX ? dy : dx, m = d < 0 ? -d : d;
    const int sa = (bX ? dx : dy) > 0 ? 1 : -1, sb = d > 0 ? 1 : -1;
    std::set<std::pair<int, int>> out;
    for (i128 k = 0; k < n; ++k) {
        const i128 off = (2 * k * m + n - 1) / (2 * n);
        const i128 x = bX ? a.x + sa * k : a.x + sb * off, y = bX ? a.y + sb * off : a.y + sa * k;
        if (x >= within.left && x < within.right && y >= within.top && y < within.bottom)
            out.insert({static_cast<int>(x), static_cast<int>(y)});
    }
    return out;
}

// Lines written straight into a plain 32-bit image, a line drawn again skipped,
// give the pixels the painter's own fills give where it cannot write directly (a
// 24-bit image): many lines from a few starts, in several colours and widths,
// repeated at random, some reaching far outside, a word of text among them.
void ViewPixelsTest::pixelsWrittenDirectlyAreThePaintersOwn() {
    constexpr unsigned kSeed = 37;
    qInfo("seed %u", kSeed);
    std::mt19937 rng(kSeed);
    const COLORREF colours[] = {RGB(0, 0, 200), RGB(255, 0, 0), RGB(0, 0, 0)};
    struct Line {
        CPoint from, to;
        int nWidth;
        COLORREF cr;
    };
    std::vector<Line> lines;
    const CPoint starts[] = {{30, 20}, {31, 20}, {90, 70}, {-50, 40}};
    for (int i = 0; i < 6000; ++i) {
        if (i > 0 && rng() % 3 == 0) {
            lines.push_back(lines[rng() % lines.size()]); // an earlier line again
            continue;
        }
        if (rng() % 10 == 0) {
            // A point's mark, inside or across the edge.
            const CPoint at(static_cast<int>(rng() % 126) - 3, static_cast<int>(rng() % 96) - 3);
            lines.push_back({at, CPoint(at.x + 1, at.y + 1), 2, colours[rng() % 3]});
            continue;
        }
        // Long runs from one start to few ends, so that lines of other colours and
        // widths often share an end with a line drawn just before.
        const bool bFar = rng() % 10 == 0;
        const CPoint to(static_cast<int>(rng() % 8) * 16 - 10 + (bFar ? 3000 : 0),
                        static_cast<int>(rng() % 5) * 20 - 10);
        const int nWidth = rng() % 30 == 0 ? 2 : static_cast<int>(rng() % 2);
        const COLORREF cr = rng() % 8 == 0 ? colours[rng() % 3] : colours[0];
        lines.push_back({starts[rng() % 20 == 0 ? rng() % 4 : 0], to, nWidth, cr});
    }
    auto draw = [&](QImage& image) {
        image.fill(Qt::white);
        QPainter painter(&image);
        CQtDC dc(painter);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            CPen pen(PS_SOLID, l.nWidth, l.cr);
            CPen* pOld = dc.SelectObject(&pen);
            dc.MoveTo(l.from.x, l.from.y);
            dc.LineTo(l.to.x, l.to.y);
            dc.SelectObject(pOld);
            if (i == lines.size() / 2)
                dc.TextOut(40, 40, "text");
        }
    };
    QImage direct(120, 90, QImage::Format_RGB32), painted(120, 90, QImage::Format_RGB888);
    draw(direct);
    draw(painted);
    const QImage paintedAs32 = painted.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            QVERIFY2(direct.pixel(x, y) == paintedAs32.pixel(x, y),
                     qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
}

// A line clipped to a small picture has exactly the pixels inside it that the
// whole line has, however far its ends lie: thin and wide pens, every slope.
void ViewPixelsTest::aClipKeepsEveryPixelInsideIt() {
    constexpr unsigned kSeed = 28;
    qInfo("seed %u", kSeed);
    std::mt19937 rng(kSeed);
    const CRect small{0, 0, 40, 30};
    const CRect whole{-5000, -5000, 5000, 5000};
    using Pixels = std::set<std::pair<int, int>>;
    auto pixels = [](const std::vector<CRect>& rects, const CRect& within) {
        Pixels out;
        for (const CRect& r : rects)
            for (int y = std::max(r.top, within.top); y < std::min(r.bottom, within.bottom); ++y)
                for (int x = std::max(r.left, within.left); x < std::min(r.right, within.right); ++x)
                    out.insert({x, y});
        return out;
    };
    std::uniform_int_distribution<int> nearby(-60, 100), far(-4000, 4000);
    for (int i = 0; i < 3000; ++i) {
        const bool bFar = i % 3 != 0;
        const CPoint from(bFar ? far(rng) : nearby(rng), bFar ? far(rng) : nearby(rng));
        // Some steep and some flat, some straight through the picture.
        CPoint to(nearby(rng), nearby(rng));
        if (i % 5 == 1)
            to = CPoint(-from.x + 40, -from.y + 30);
        else if (i % 5 == 2)
            to = CPoint(from.x + 1 + static_cast<int>(rng() % 3), -from.y);
        for (const int nWidth : {1, 2, 3, 6}) {
            std::vector<CRect> clipped, full;
            LineRaster::Rasterize(from, to, nWidth, small, clipped);
            LineRaster::Rasterize(from, to, nWidth, whole, full);
            const Pixels inside = pixels(clipped, whole);
            if (inside != pixels(full, small))
                QFAIL(
                    qPrintable(QString("line %1,%2 - %3,%4 width %5: %6 pixels clipped, %7 inside the whole")
                                   .arg(from.x)
                                   .arg(from.y)
                                   .arg(to.x)
                                   .arg(to.y)
                                   .arg(nWidth)
                                   .arg(inside.size())
                                   .arg(pixels(full, small).size())));
            for (const auto& [x, y] : inside)
                QVERIFY(x >= small.left && x < small.right && y >= small.top && y < small.bottom);
            if (nWidth == 1)
                QVERIFY2(inside == ThinRule(from, to, small),
                         qPrintable(QString("line %1,%2 - %3,%4 against the thin rule")
                                        .arg(from.x)
                                        .arg(from.y)
                                        .arg(to.x)
                                        .arg(to.y)));
            if (nWidth > 1) {
                Pixels rule;
                for (int y = small.top; y < small.bottom; ++y)
                    for (int x = small.left; x < small.right; ++x)
                        if ((from.x != to.x || from.y != to.y) && InWideStroke(x, y, from, to, nWidth))
                            rule.insert({x, y});
                QVERIFY2(inside == rule, qPrintable(QString("line %1,%2 - %3,%4 width %5 against the rule")
                                                        .arg(from.x)
                                                        .arg(from.y)
                                                        .arg(to.x)
                                                        .arg(to.y)
                                                        .arg(nWidth)));
            }
        }
    }
}

void ViewPixelsTest::strokesAndLinks() {
    CLobuDoc doc;
    // A lone point at (60, 20); a centroid at (10, 10) with points straight right
    // and straight below; a lone centroid at (70, 60).
    SetState(doc, {{{30, 10}, 0}, {{10, 30}, 0}, {{60, 20}, 2}}, {{10, 10}, {70, 60}, {90, 20}}, 120, 80);
    CProbeView view;
    doc.AddView(&view);
    CViewWnd wnd(&view);
    wnd.resize(120, 100);
    const QImage img = Grab(wnd);
    QCOMPARE(doc.m_nHeight, 80);

    // Point and centroid strokes with 2-unit pens.
    const QPoint stroke[] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const QPoint around[] = {{-1, -1}, {1, -1}, {2, 0}, {-1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {-2, 0}};
    // The centroid at (70, 60) has no points: red alone.
    for (const QPoint& d : stroke)
        QCOMPARE(img.pixel(QPoint(70, 60) + d), kRed);
    for (const QPoint& d : around)
        QCOMPARE(img.pixel(QPoint(70, 60) + d), kWhite);

    // The links lie over points and centroids, and stop short of the point.
    for (int x = 10; x < 30; ++x)
        QCOMPARE(img.pixel(x, 10), kBlue);
    QCOMPARE(img.pixel(30, 10), kBlack); // the link's end point: the point's stroke shows
    QCOMPARE(img.pixel(31, 10), kBlack);
    QCOMPARE(img.pixel(32, 10), kWhite);
    for (int y = 10; y < 30; ++y)
        QCOMPARE(img.pixel(10, y), kBlue);
    QCOMPARE(img.pixel(10, 30), kBlack);
    QCOMPARE(img.pixel(9, 10), kRed); // the centroid's stroke left of the links
    QCOMPARE(img.pixel(10, 9), kRed);
    QCOMPARE(img.pixel(11, 11), kRed);

    // The link from (90, 20) to (60, 20) ends before the point at (60, 20); the
    // point's stroke reaches (61, 20), under the link.
    QCOMPARE(img.pixel(60, 20), kBlack);
    QCOMPARE(img.pixel(61, 20), kBlue);
    QCOMPARE(img.pixel(59, 20), kBlack);
    QCOMPARE(img.pixel(60, 19), kBlack);
    QCOMPARE(img.pixel(61, 21), kBlack);
    doc.RemoveView(&view);
}

// A view placed below and right of its window's corner, as in a frame under a
// menu and toolbar: its lines reach its own bottom-right corner.
void ViewPixelsTest::aViewInsideAWindowDrawsItsWholeClientArea() {
    CLobuDoc doc;
    SetState(doc, {{{198, 128}, 0}}, {{0, 0}}, 200, 130);
    CProbeView view;
    doc.AddView(&view);
    QWidget frame;
    frame.resize(300, 260);
    auto* pWnd = new CViewWnd(&view, &frame);
    pWnd->setGeometry(40, 90, 200, 150);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QImage img = Grab(frame);
    QCOMPARE(doc.m_nHeight, 130);
    // The link's last pixels before the point, in the frame's coordinates.
    QCOMPARE(img.pixel(40 + 197, 90 + 127), kBlue);
    QCOMPARE(img.pixel(40 + 99, 90 + 64), kBlue); // 99 * 128 / 198 = 64 exactly
    QCOMPARE(img.pixel(40 + 198, 90 + 128), kBlack);
    doc.RemoveView(&view);
}

void ViewPixelsTest::statusTextOnWhiteInTheStrip() {
    CLobuDoc doc;
    // A link straight down through the status line at column 3.
    SetState(doc, {{{3, 118}, 0}}, {{3, 2}}, 400, 100);
    doc.m_nStep = 7;
    doc.m_dTotalError = 1234.5;
    CProbeView view;
    doc.AddView(&view);
    CViewWnd wnd(&view);
    wnd.resize(400, 120);
    const QImage img = Grab(wnd);
    QCOMPARE(doc.m_nHeight, 100);

    // The reference: the system font drawn by Qt alone, top-left at (0, 100).
    const std::string text = CLobuView::StatusText(doc);
    QCOMPARE(QString::fromStdString(text).left(16), QStringLiteral("Step 7 Nr.centro"));
    QImage ref(img.size(), QImage::Format_RGB32);
    ref.fill(Qt::white);
    QFont font = QApplication::font();
    font.setPixelSize(qRound(font.pointSizeF() * 96.0 / 72.0));
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics fm(font);
    {
        QPainter p(&ref);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 100, 400, 20), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
    }
    QVERIFY(fm.height() <= 20);
    const int textWidth = fm.horizontalAdvance(QString::fromStdString(text));
    int nDark = 0;
    for (int y = 100; y < 100 + fm.height(); ++y) {
        for (int x = 0; x < 400; ++x) {
            const QRgb expected = x < textWidth ? ref.pixel(x, y) : (x == 3 ? kBlue : kWhite);
            QVERIFY2(img.pixel(x, y) == expected, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            nDark += img.pixel(x, y) == kBlack;
        }
    }
    QVERIFY(nDark > 50);
    // Above the strip the link is untouched.
    QCOMPARE(img.pixel(3, 99), kBlue);
    doc.RemoveView(&view);
}

void ViewPixelsTest::updateInvalidatesAndPaintsLater() {
    CLobuDoc doc;
    CProbeView view;
    doc.AddView(&view);
    CViewWnd wnd(&view);
    wnd.resize(200, 150);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    QTRY_VERIFY(view.nDraws > 0);
    const int nBefore = view.nDraws;
    doc.UpdateAllViews(nullptr, 0, nullptr);
    QCOMPARE(view.nDraws, nBefore); // nothing drawn in the call
    QTRY_VERIFY(view.nDraws > nBefore);
    doc.RemoveView(&view);
}

void ViewPixelsTest::paintFailureIsDropped() {
    CLobuDoc doc;
    SetState(doc, {{{5, 5}, 0}}, {{20, 20}}, 50, 20);
    CProbeView view;
    view.bThrow = true;
    doc.AddView(&view);
    CViewWnd wnd(&view);
    wnd.resize(50, 40);
    const QImage img = Grab(wnd); // must not throw
    QCOMPARE(view.nDraws, 1);
    QCOMPARE(img.pixel(5, 5), kWhite);
    doc.RemoveView(&view);
}

void ViewPixelsTest::resizeRepaintsAllThroughOneMapping() {
    AfxSetClock([] { return 4242u; });
    CScriptedDialogHost dialogs;
    CScriptedDialogHost::Run run;
    run.actions = {CScriptedDialogHost::TypeText(IDC_POINTS, "40"), CScriptedDialogHost::PressOK()};
    dialogs.runs.push_back(run);
    CDialogHostScope dialogScope(&dialogs);
    CRecordingMessageHost messages;
    CMessageHostScope messageScope(&messages);

    CLobuDoc doc;
    CProbeView view;
    doc.AddView(&view);
    CRegionWnd wnd(&view);
    wnd.resize(200, 140);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    QTRY_COMPARE(doc.m_nHeight, 120);

    doc.OnCmdMsg(ID_NEW_EXPERIMENT, nullptr);
    QVERIFY(doc.m_bExperiment);
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    QTRY_COMPARE(view.nDraws > 0, true);

    wnd.lastPaint = QRect();
    wnd.resize(260, 220);
    QTRY_COMPARE(wnd.lastPaint, QRect(0, 0, 260, 220));
    QCOMPARE(doc.m_nHeight, 200);
    QCOMPARE(doc.m_nWidth, 260);

    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    QCOMPARE(doc.m_nCentroids, 2);
    // The document still maps as it always did: points at the old height, the
    // codebook at the new one.
    for (std::int32_t j = 0; j < doc.m_nPoints; ++j) {
        const FPoint& p = doc.m_pPoints[j];
        QCOMPARE(doc.m_pPointPix[j], CPoint(static_cast<int>(p.x), 120 - static_cast<int>(p.y)));
    }
    for (std::int32_t k = 0; k < doc.m_nCentroids; ++k) {
        const FPoint& c = doc.m_pCodebook[k];
        QCOMPARE(doc.m_pCentroidPix[k], CPoint(static_cast<int>(c.x), 200 - static_cast<int>(c.y)));
    }
    const QImage img = Grab(wnd);
    // Drawn, both layers keep the rows of the height the experiment was made at.
    for (std::int32_t k = 0; k < doc.m_nCentroids; ++k) {
        // A centroid's pixel is under its first link, or red when it has none.
        const CPoint c = CLobuDoc::ToPixel(doc.m_pCodebook[k], 120);
        const QRgb px = img.pixel(c.x, c.y);
        QVERIFY(px == kBlue || px == kRed);
    }
    QVERIFY(doc.GetLinkOrder());
    CRecordingDC dc;
    view.OnDraw(&dc);
    int nLinks = 0;
    for (const CRecordingDC::Record& r : dc.records) {
        if (r.op != CRecordingDC::Op::LineTo || r.nPenWidth != 1 || r.crPen != RGB(0, 0, 200))
            continue;
        const auto j = static_cast<std::size_t>((*doc.GetLinkOrder())[static_cast<std::size_t>(nLinks++)]);
        QCOMPARE(r.pt, doc.m_pPointPix[j]);
        QCOMPARE(r.from, CLobuDoc::ToPixel(doc.m_pCodebook[doc.m_pPoints[j].nCentroid], 120));
    }
    QCOMPARE(nLinks, doc.m_nPoints);
    // The status line moved to the new strip.
    bool bDarkInNewStrip = false;
    for (int x = 0; x < 60 && !bDarkInNewStrip; ++x)
        for (int y = 200; y < 220; ++y)
            bDarkInNewStrip = bDarkInNewStrip || img.pixel(x, y) == kBlack;
    QVERIFY(bDarkInNewStrip);
    doc.RemoveView(&view);
    AfxSetClock({});
}

// lobu-run --png against this window painting the same experiment, pixel for pixel.
void ViewPixelsTest::batchPictureMatchesTheWindow() {
    const QString lobuRun = qEnvironmentVariable("LOBU_RUN");
    if (lobuRun.isEmpty())
        QSKIP("LOBU_RUN names no batch runner");
    QTemporaryDir dir;
    const QString png = dir.filePath("run.png");
    QProcess run;
    run.start(lobuRun, {"--seed", "777", "--width", "230", "--height", "150", "--points", "300", "--steps",
                        "4", "--png", png});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    const QImage batch = QImage(png).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(batch.size(), QSize(230, 170));

    AfxSetClock([] { return 777u; });
    CScriptedDialogHost dialogs;
    CScriptedDialogHost::Run params;
    params.actions = {CScriptedDialogHost::TypeText(IDC_POINTS, "300"), CScriptedDialogHost::PressOK()};
    dialogs.runs.push_back(params);
    CDialogHostScope dialogScope(&dialogs);
    CLobuDoc doc;
    CProbeView view;
    doc.AddView(&view);
    CViewWnd wnd(&view);
    wnd.resize(230, 170);
    Grab(wnd); // the first paint gives the document its plotting area
    doc.OnCmdMsg(ID_NEW_EXPERIMENT, nullptr);
    for (int i = 0; i < 4; ++i)
        doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    const QImage window = Grab(wnd);
    QCOMPARE(doc.m_nCentroids, 8);

    int nDiffer = 0, nRed = 0, nBlue = 0;
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            nDiffer += window.pixel(x, y) != batch.pixel(x, y);
            nRed += window.pixel(x, y) == kRed;
            nBlue += window.pixel(x, y) == kBlue;
        }
    }
    QCOMPARE(nDiffer, 0);
    QVERIFY(nRed > 0 && nBlue > 300);
    doc.RemoveView(&view);
    AfxSetClock({});
}

void ViewPixelsTest::repaintsWhileAMessageBoxIsOpen() {
    AfxSetClock([] { return 99u; });
    CScriptedDialogHost dialogs;
    CScriptedDialogHost::Run params;
    // A threshold no mean error reaches: the box comes after the first step.
    params.actions = {CScriptedDialogHost::TypeText(IDC_THRESHOLD, "1e300"), CScriptedDialogHost::PressOK()};
    dialogs.runs.push_back(params);
    CDialogHostScope dialogScope(&dialogs);
    CLobuDoc doc;
    CProbeView view;
    doc.AddView(&view);
    CModalLoopHost boxes(view);
    CMessageHostScope messageScope(&boxes);
    CViewWnd wnd(&view);
    wnd.resize(200, 150);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    doc.OnCmdMsg(ID_NEW_EXPERIMENT, nullptr);
    QTRY_COMPARE(view.lastStatus.empty(), false);

    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    QCOMPARE(boxes.seen.size(), std::size_t(1));
    QCOMPARE(boxes.seen[0].first, std::string("Eroarea este sub pragul impus!"));
    // The paint during the box shows the finished step.
    QCOMPARE(boxes.seen[0].second, CLobuView::StatusText(doc));
    QVERIFY(boxes.seen[0].second.starts_with("Step 1 Nr.centroizi: 1 "));
    doc.RemoveView(&view);
    AfxSetClock({});
}

// A surface without pictures: the cells come as a line per run of one colour.
class CLinesOnlyDC : public CQtDC {
public:
    using CQtDC::CQtDC;
    bool DrawPalettePicture(int, int, int, int, const std::uint8_t*, const COLORREF*, int) override {
        return false;
    }
};

void ViewPixelsTest::cellsAsOnePictureAreTheirLines_data() {
    QTest::addColumn<int>("entries");
    QTest::newRow("one entry") << 1;
    QTest::newRow("three entries") << 3;
    QTest::newRow("500 entries") << 500;
}

// The cells drawn as one picture give exactly the pixels of their lines (the SVG's).
void ViewPixelsTest::cellsAsOnePictureAreTheirLines() {
    QFETCH(int, entries);
    const std::uint32_t nSeed = 4711;
    std::printf("seed %u\n", nSeed);
    std::uint32_t state = nSeed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<float>((state >> 8) % 200000) / 1000.0f;
    };
    std::vector<FPoint> codebook(static_cast<std::size_t>(entries));
    for (FPoint& p : codebook) {
        p.x = next();
        p.y = next() * 0.6f;
    }
    CCellsPicture cells;
    cells.Compute(codebook.data(), entries, 203, 117);
    QImage picture(203, 117, QImage::Format_RGB32), lines(203, 117, QImage::Format_RGB32);
    picture.fill(Qt::white);
    lines.fill(Qt::white);
    {
        QPainter painter(&picture);
        CQtDC dc(painter);
        cells.Draw(&dc);
    }
    {
        QPainter painter(&lines);
        CLinesOnlyDC dc(painter);
        cells.Draw(&dc);
    }
    int nDiffer = 0, nWhite = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            nDiffer += picture.pixel(x, y) != lines.pixel(x, y);
            nWhite += picture.pixel(x, y) == kWhite;
        }
    QCOMPARE(nDiffer, 0);
    QCOMPARE(nWhite, 0);
}

QTEST_MAIN(ViewPixelsTest)
#include "ViewPixelsTest.moc"
