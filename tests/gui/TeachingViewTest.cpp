// View > Fit to window and Large markers in the running application: the picture
// scaled into the window at every size, the codebook drawn over the links, both
// remembered; with the cells, the points the next assignment moves ringed.
#include <QDockWidget>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/lobuDoc.h"
#include "framework/Clock.h"
#include "framework/DC.h"
#include "framework/qt/QtProfile.h"
#include "framework/qt/ViewWnd.h"
#include "resources/resource.h"
#include "shell/LobuSettings.h"
#include "view/lobuView.h"

using namespace shelltest;

namespace {

constexpr std::uint32_t kSeed = 42;
const QString kFit = QStringLiteral("&Fit to window");
const QString kLarge = QStringLiteral("Large &markers");
const QString kPhases = QStringLiteral("Step in &phases");

CLobuView* ActiveView() {
    CMDIChildWnd* pChild = CRunningApp::Active();
    return pChild ? dynamic_cast<CLobuView*>(pChild->GetActiveView()) : nullptr;
}

QImage GrabView() {
    CLobuView* pView = ActiveView();
    auto* pWnd = pView ? dynamic_cast<CViewWnd*>(pView->GetWindow()) : nullptr;
    return pWnd ? pWnd->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

void SeededExperiment(CRunningApp& app, const char* points, int nSteps) {
    AfxSetClock([] { return kSeed; });
    app.dialogs.runs.push_back(
        {{CScriptedDialogHost::TypeText(IDC_POINTS, points), CScriptedDialogHost::PressOK()}});
    app.Key(Qt::Key_X, Qt::ControlModifier);
    for (int i = 0; i < nSteps; ++i)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    AfxSetClock({});
}

// The box of the points' strokes as drawn, and whether every link ends on its point.
struct Drawn {
    QRect box;
    bool bLinksOnPoints = true;
    int nDiscs = 0; // rows of the red fill
};

Drawn Draw(CLobuView& view) {
    CRecordingDC dc;
    view.OnDraw(&dc);
    Drawn d;
    const CPlaneMapping m = view.GetMapping();
    const CLobuDoc& doc = *view.GetDocument();
    for (std::int32_t j = 0; j < doc.m_nPoints; ++j) {
        const CPoint p = m.ToPixel(doc.m_pPoints[j]);
        d.box |= QRect(p.x, p.y, 1, 1);
    }
    std::size_t n = 0;
    const CStepArray<std::int32_t>* pOrder = doc.GetLinkOrder();
    for (const CRecordingDC::Record& r : dc.records) {
        if (r.op == CRecordingDC::Op::LineTo && r.crPen == RGB(0, 0, 200) && pOrder && n < pOrder->size()) {
            const std::int32_t j = (*pOrder)[n++];
            d.bLinksOnPoints = d.bLinksOnPoints && r.pt == m.ToPixel(doc.m_pPoints[j]) &&
                               r.from == m.ToPixel(doc.m_pCodebook[doc.m_pPoints[j].nCentroid]);
        }
        if (r.op == CRecordingDC::Op::LineTo && r.crPen == RGB(255, 0, 0))
            ++d.nDiscs;
    }
    return d;
}

} // namespace

class TeachingViewTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void itemsComeAfterThePartsItems();
    void fitToWindowAtSeveralSizes();
    void tooLargeIsShownWholeWithoutFit();
    void aSavedExperimentLargerThanTheWindowOpensWhole();
    void largeMarkersOverTheLinks();
    void strayPointsRingedWithTheCells();
    void bothAreRemembered();
    void phasesShownAndRemembered();
    void presentationInOneSwitch();
    void thinRingsLeaveTheDataVisible();
};

void TeachingViewTest::itemsComeAfterThePartsItems() {
    CRunningApp app;
    QVERIFY(app.Started());
    QStringList items;
    for (QAction* a : app.Popup("&View")->actions())
        items << a->text();
    QVERIFY(items.size() >= 4);
    QCOMPARE(items.mid(0, 2), QStringList({"&Toolbar", "&Status Bar"}));
    QVERIFY(items.indexOf(kFit) > items.indexOf("&Status Bar"));
    QVERIFY(items.indexOf(kLarge) > items.indexOf(kFit));
    QVERIFY(!app.MenuItem("&View", kFit)->isChecked());
    QVERIFY(!app.MenuItem("&View", kLarge)->isChecked());
}

// Made in one size; at every other the whole area fills the window, centred, and
// every link still joins its entry and its point.
void TeachingViewTest::fitToWindowAtSeveralSizes() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Frame()->resize(1280, 720);
    app.Settle();
    app.Active()->resize(500, 380);
    app.Settle();
    SeededExperiment(app, "400", 5);
    CLobuView* pView = ActiveView();
    QVERIFY(pView);
    CLobuDoc& doc = *pView->GetDocument();
    const std::int32_t w0 = doc.m_nAreaWidth, h0 = doc.m_nAreaHeight;
    QVERIFY(w0 > 300 && h0 > 200);

    app.MenuItem("&View", kFit)->trigger();
    app.Settle();
    QVERIFY(app.MenuItem("&View", kFit)->isChecked());
    QVERIFY(pView->IsFitShown());

    const QSize sizes[] = {{900, 640}, {300, 260}, {1200, 300}, {500, 380}};
    for (const QSize& size : sizes) {
        app.Active()->resize(size);
        app.Settle();
        const QImage img = GrabView();
        const std::int32_t w = doc.m_nWidth, h = doc.m_nHeight;
        QCOMPARE(img.width(), w);
        // A margin for the markers at each side, then the rest filled.
        const int m = pView->FitMargin(std::min(double(w) / w0, double(h) / h0));
        QVERIFY(m >= 4);
        const double s = std::min(double(w - 2 * m) / w0, double(h - 2 * m) / h0);
        QCOMPARE(pView->GetMapping().GetScale(), s);
        const Drawn d = Draw(*pView);
        QVERIFY(d.bLinksOnPoints);
        // Inside the plotting area clear of its edges, and spanning it on the axis
        // that bounds the scale.
        QVERIFY2(QRect(2, 2, w - 3, h - 3).contains(d.box), qPrintable(QString("%1x%2").arg(w).arg(h)));
        if (double(w) / w0 <= double(h) / h0)
            QVERIFY(d.box.width() > 0.9 * w);
        else
            QVERIFY(d.box.height() > 0.9 * h);
        // Centred: as much room on either side, within a pixel and the points' margin.
        const int left = d.box.left(), right = w - d.box.right();
        QVERIFY2(std::abs(left - right) <= std::max(4, int(0.05 * w)),
                 qPrintable(QString("%1 %2").arg(left).arg(right)));
    }
    // Maximised, then tiled: still the whole picture.
    app.Active()->showMaximized();
    app.Settle();
    QVERIFY(QRect(0, 0, doc.m_nWidth + 1, doc.m_nHeight + 1).contains(Draw(*pView).box));
    QVERIFY(pView->GetMapping().GetScale() > 1.0);
    app.Active()->showNormal();
    app.MenuItem("&Window", "&Tile")->trigger();
    app.Settle();
    QVERIFY(QRect(0, 0, doc.m_nWidth + 1, doc.m_nHeight + 1).contains(Draw(*pView).box));

    // Off again: the picture as made, at the top-left, once the window holds it.
    app.Active()->resize(900, 640);
    app.Settle();
    app.MenuItem("&View", kFit)->trigger();
    app.Settle();
    QVERIFY(!pView->IsFitShown());
    QVERIFY(pView->GetMapping().IsUnscaled());
    QVERIFY(Draw(*pView).bLinksOnPoints);
}

// Without Fit, an area larger than the window is scaled down into it, never under the status line.
void TeachingViewTest::tooLargeIsShownWholeWithoutFit() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Frame()->resize(1280, 720);
    app.Settle();
    app.Active()->resize(900, 600);
    app.Settle();
    SeededExperiment(app, "500", 4);
    CLobuView* pView = ActiveView();
    CLobuDoc& doc = *pView->GetDocument();
    app.Active()->resize(400, 300);
    app.Settle();
    QVERIFY(doc.m_nAreaHeight > doc.m_nHeight);
    QVERIFY(pView->GetMapping().GetScale() < 1.0);
    const Drawn d = Draw(*pView);
    QVERIFY(d.bLinksOnPoints);
    QVERIFY(QRect(0, 0, doc.m_nWidth + 1, doc.m_nHeight + 1).contains(d.box));
}

// An 800 x 500 experiment saved by lobu-run, opened in a 560 x 380 window: shown
// whole, above the status line, each link still on its point.
void TeachingViewTest::aSavedExperimentLargerThanTheWindowOpensWhole() {
    const QString lobuRun = qEnvironmentVariable("LOBU_RUN");
    if (lobuRun.isEmpty())
        QSKIP("LOBU_RUN names no batch runner");
    QTemporaryDir dir;
    const QString path = dir.filePath("large.lobu");
    QProcess run;
    run.start(lobuRun, {"--seed", "7", "--width", "800", "--height", "500", "--points", "300", "--steps", "4",
                        "--save", path});
    QVERIFY(run.waitForFinished(60000) && run.exitCode() == 0);
    CRunningApp app({path.toStdString()});
    QVERIFY(app.Started());
    app.Frame()->resize(1280, 720);
    app.Settle();
    app.Active()->resize(560, 380);
    app.Settle();
    CLobuView* pView = ActiveView();
    QVERIFY(pView);
    CLobuDoc& doc = *pView->GetDocument();
    QCOMPARE(doc.m_nStep, 4);
    QCOMPARE(doc.m_nAreaHeight, 500);
    QVERIFY(doc.m_nHeight < 380);
    QVERIFY(pView->GetMapping().GetScale() < 1.0);
    const Drawn d = Draw(*pView);
    QVERIFY(d.bLinksOnPoints);
    QVERIFY(QRect(0, 0, doc.m_nWidth + 1, doc.m_nHeight + 1).contains(d.box));
    // The whole: it spans the height it is bounded by.
    QVERIFY(d.box.height() > 0.9 * doc.m_nHeight);
}

void TeachingViewTest::largeMarkersOverTheLinks() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Frame()->resize(1920, 1080);
    app.Settle();
    app.Active()->resize(500, 380);
    app.Settle();
    SeededExperiment(app, "300", 3); // four entries
    CLobuView* pView = ActiveView();
    CLobuDoc& doc = *pView->GetDocument();
    const QImage plain = GrabView();
    auto countRed = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    app.MenuItem("&View", kLarge)->trigger();
    app.Settle();
    QVERIFY(app.MenuItem("&View", kLarge)->isChecked());
    const QImage large = GrabView();
    // Each entry a red disc with a black rim, on top: red at its middle.
    const CPlaneMapping m = pView->GetMapping();
    for (std::int32_t k = 0; k < doc.m_nCentroids; ++k) {
        const CPoint c = m.ToPixel(doc.m_pCodebook[k]);
        QCOMPARE(large.pixel(c.x, c.y), qRgb(255, 0, 0));
        QCOMPARE(large.pixel(c.x + CLobuView::kEntryDisc / 2, c.y), qRgb(0, 0, 0));
        QCOMPARE(large.pixel(c.x, c.y - CLobuView::kEntryDisc / 2), qRgb(0, 0, 0));
    }
    QVERIFY(countRed(large) >= doc.m_nCentroids * 25);
    QVERIFY(countRed(plain) < doc.m_nCentroids * 8);
    // With the fit, the discs grow with the picture.
    app.MenuItem("&View", kFit)->trigger();
    app.Active()->showMaximized();
    app.Settle();
    QVERIFY(pView->GetMapping().GetScale() > 1.5);
    QVERIFY(countRed(GrabView()) > countRed(large) * 2);
    // Scaled down, the discs keep their own size.
    app.Active()->showNormal();
    app.Active()->resize(260, 200);
    app.Settle();
    QVERIFY(pView->GetMapping().GetScale() < 0.6);
    const QImage small = GrabView();
    const CPlaneMapping ms = pView->GetMapping();
    for (std::int32_t k = 0; k < doc.m_nCentroids; ++k) {
        const CPoint c = ms.ToPixel(doc.m_pCodebook[k]);
        QCOMPARE(small.pixel(c.x + CLobuView::kEntryDisc / 2, c.y), qRgb(0, 0, 0));
        QCOMPARE(small.pixel(c.x + CLobuView::kEntryDisc / 2 - 1, c.y), qRgb(255, 0, 0));
    }
    app.MenuItem("&View", kFit)->trigger();
    app.MenuItem("&View", kLarge)->trigger();
    app.Settle();
    QVERIFY(!pView->IsLargeMarkers());
}

// After a step the entries have moved: the points nearer another entry than their
// own are ringed, and only those.
void TeachingViewTest::strayPointsRingedWithTheCells() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Active()->resize(500, 380);
    app.Settle();
    SeededExperiment(app, "300", 4);
    CLobuView* pView = ActiveView();
    CLobuDoc& doc = *pView->GetDocument();
    app.Key(Qt::Key_L, Qt::ControlModifier);
    auto listedAsStray = [&] {
        const std::vector<std::int32_t>* pListed = pView->GetStrayPoints();
        if (!pListed || pListed->empty())
            return false;
        for (std::int32_t j = 0, n = 0; j < doc.m_nPoints; ++j) {
            const FPoint& p = doc.m_pPoints[j];
            const bool bStray =
                ExhaustiveNearest(doc.m_pCodebook.data(), doc.m_nCentroids, p.x, p.y) != p.nCentroid;
            const bool bListed = n < static_cast<std::int32_t>(pListed->size()) && (*pListed)[n] == j;
            if (bListed != bStray)
                return false;
            n += bListed;
        }
        return true;
    };
    QVERIFY(listedAsStray());
    // An iteration moves the entries at the same step and size: the rings follow them.
    const std::vector<FPoint> before(doc.m_pCodebook.begin(), doc.m_pCodebook.end());
    app.Key(Qt::Key_I, Qt::ControlModifier);
    app.Settle();
    QCOMPARE(doc.m_nIteration, 1);
    QVERIFY(!std::equal(before.begin(), before.end(), doc.m_pCodebook.begin(),
                        [](const FPoint& a, const FPoint& b) { return a.x == b.x && a.y == b.y; }));
    QVERIFY(listedAsStray());
    const std::vector<std::int32_t>* pStray = pView->GetStrayPoints();
    const QImage img = GrabView();
    int nRing = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            nRing += img.pixel(x, y) == qRgb(255, 0, 255);
    QVERIFY(nRing >= static_cast<int>(pStray->size()) * 10);
    app.Key(Qt::Key_L, Qt::ControlModifier);
    const QImage off = GrabView();
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x)
            QVERIFY(off.pixel(x, y) != qRgb(255, 0, 255));
}

void TeachingViewTest::bothAreRemembered() {
    auto reread = [] {
        CLobuSettings settings;
        CQtProfile profile(theApp.m_strRegistryKey, theApp.m_strAppName, &settings);
        profile.LoadStdProfileSettings(4);
        return std::pair{settings.GetFit(), settings.GetLargeMarkers()};
    };
    {
        CRunningApp app;
        QVERIFY(app.Started());
        app.MenuItem("&View", kFit)->trigger();
        app.MenuItem("&View", kLarge)->trigger();
        theApp.SaveStdProfileSettings();
        QCOMPARE(reread(), std::pair(true, true));
    }
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QVERIFY(app.MenuItem("&View", kFit)->isChecked());
        QVERIFY(app.MenuItem("&View", kLarge)->isChecked());
        QVERIFY(ActiveView()->IsFitShown());
        QVERIFY(ActiveView()->IsLargeMarkers());
        app.MenuItem("&View", kLarge)->trigger();
        theApp.SaveStdProfileSettings();
        QCOMPARE(reread(), std::pair(true, false));
        app.MenuItem("&View", kFit)->trigger();
        theApp.SaveStdProfileSettings();
        QCOMPARE(reread(), std::pair(false, false));
    }
}

int CountColour(const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == c;
    return n;
}

// The last step in its phases: arrows over the picture, which is otherwise the
// step's own once the item is off again; remembered like the other view items.
void TeachingViewTest::phasesShownAndRemembered() {
    const QRgb arrow = qRgb(GetRValue(CLobuView::kArrowColour), GetGValue(CLobuView::kArrowColour),
                            GetBValue(CLobuView::kArrowColour));
    auto reread = [] {
        CLobuSettings settings;
        CQtProfile profile(theApp.m_strRegistryKey, theApp.m_strAppName, &settings);
        profile.LoadStdProfileSettings(4);
        return settings.GetPhases();
    };
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QStringList items;
        for (QAction* a : app.Popup("&View")->actions())
            items << a->text();
        QVERIFY(items.indexOf(kPhases) > items.indexOf(kLarge));
        QVERIFY(!app.MenuItem("&View", kPhases)->isChecked());
        app.Active()->resize(500, 380);
        app.Settle();
        SeededExperiment(app, "300", 4);
        app.Key(Qt::Key_L, Qt::ControlModifier);
        const QImage plain = GrabView();
        QCOMPARE(CountColour(plain, arrow), 0);
        QVERIFY(CountColour(plain, qRgb(255, 0, 255)) > 0);
        app.MenuItem("&View", kPhases)->trigger();
        app.Settle();
        QVERIFY(app.MenuItem("&View", kPhases)->isChecked());
        QVERIFY(ActiveView()->IsPhasesShown());
        const QImage phases = GrabView();
        QVERIFY(CountColour(phases, arrow) > 20);
        // The cells agree with the links: no point ringed.
        QCOMPARE(CountColour(phases, qRgb(255, 0, 255)), 0);
        // An iteration's phases too.
        app.Key(Qt::Key_I, Qt::ControlModifier);
        QVERIFY(CountColour(GrabView(), arrow) > 0);
        app.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(GrabView(), phases);
        theApp.SaveStdProfileSettings();
        QVERIFY(reread());
        app.MenuItem("&View", kPhases)->trigger();
        app.Settle();
        QCOMPARE(GrabView(), plain);
        app.MenuItem("&View", kPhases)->trigger();
    }
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QVERIFY(app.MenuItem("&View", kPhases)->isChecked());
        QVERIFY(ActiveView()->IsPhasesShown());
        app.MenuItem("&View", kPhases)->trigger();
        QVERIFY(!ActiveView()->IsPhasesShown());
        theApp.SaveStdProfileSettings();
        QVERIFY(!reread());
        // The cells are left as this test found them.
        app.Key(Qt::Key_L, Qt::ControlModifier);
        theApp.SaveStdProfileSettings();
    }
}

// Presentation turns its five items on together and off together; each stays its own
// item, all are remembered, and off the window is pixel for pixel what it was.
void TeachingViewTest::presentationInOneSwitch() {
    const QString kPresentation = QStringLiteral("Pr&esentation\tF11");
    const QStringList parts = {kFit, kLarge, QStringLiteral("&Wide links"), QStringLiteral("Large te&xt"),
                               QStringLiteral("Thin r&ings")};
    auto reread = [] {
        CLobuSettings settings;
        CQtProfile profile(theApp.m_strRegistryKey, theApp.m_strAppName, &settings);
        profile.LoadStdProfileSettings(4);
        return std::vector<bool>{settings.GetFit(), settings.GetLargeMarkers(), settings.GetWideLinks(),
                                 settings.GetLargeText(), settings.GetThinRings()};
    };
    const std::vector<bool> allOn(5, true), allOff(5, false);
    QImage plain;
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QStringList items;
        for (QAction* a : app.Popup("&View")->actions())
            items << a->text();
        QVERIFY(items.indexOf(kPresentation) > items.indexOf(kPhases));
        for (const QString& part : parts.mid(2))
            QVERIFY(items.indexOf(part) > items.indexOf(kPresentation));
        app.Active()->resize(640, 420);
        app.Settle();
        SeededExperiment(app, "400", 3);
        plain = GrabView();
        CLobuView* pView = ActiveView();
        const std::int32_t nPlainHeight = pView->GetDocument()->m_nHeight;
        const QFont panelFont = app.Frame()->findChild<QDockWidget*>()->font();
        app.Key(Qt::Key_F11);
        app.Settle();
        QVERIFY(app.MenuItem("&View", kPresentation)->isChecked());
        for (const QString& part : parts)
            QVERIFY2(app.MenuItem("&View", part)->isChecked(), qPrintable(part));
        QVERIFY(pView->IsFitShown() && pView->IsLargeMarkers() && pView->IsWideLinks() &&
                pView->IsLargeText() && pView->IsThinRings());
        // The status line's strip grows with its text, and so do the panels' fonts.
        QVERIFY(pView->GetDocument()->m_nHeight < nPlainHeight - 10);
        QVERIFY(app.Frame()->findChild<QDockWidget*>()->font().pointSizeF() > panelFont.pointSizeF() * 1.4);
        CRecordingDC dc;
        pView->OnDraw(&dc);
        bool bWide = false;
        for (const CRecordingDC::Record& r : dc.records)
            bWide =
                bWide || (r.op == CRecordingDC::Op::LineTo && r.crPen == RGB(0, 0, 200) && r.nPenWidth == 2);
        QVERIFY(bWide);
        const QImage presented = GrabView();
        QVERIFY(presented != plain);
        // Every entry a disc of red over the links.
        QVERIFY(CountColour(presented, qRgb(255, 0, 0)) >= pView->GetDocument()->m_nCentroids * 10);
        theApp.SaveStdProfileSettings();
        QCOMPARE(reread(), allOn);
        // One part off: Presentation is no longer checked, and turns them all on again.
        app.MenuItem("&View", parts[2])->trigger();
        app.Settle();
        QVERIFY(!app.MenuItem("&View", kPresentation)->isChecked());
        QVERIFY(!pView->IsWideLinks());
        app.MenuItem("&View", kPresentation)->trigger();
        app.Settle();
        QVERIFY(pView->IsWideLinks());
        QCOMPARE(GrabView(), presented);
        theApp.SaveStdProfileSettings();
    }
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QVERIFY(app.MenuItem("&View", kPresentation)->isChecked());
        QVERIFY(ActiveView()->IsLargeText());
        app.Key(Qt::Key_F11);
        app.Settle();
        app.Active()->resize(640, 420);
        app.Settle();
        SeededExperiment(app, "400", 3);
        QVERIFY(!app.MenuItem("&View", kPresentation)->isChecked());
        for (const QString& part : parts)
            QVERIFY(!app.MenuItem("&View", part)->isChecked());
        QCOMPARE(GrabView(), plain);
        theApp.SaveStdProfileSettings();
        QCOMPARE(reread(), allOff);
    }
}

// Over a dense diagonal the thick rings cover most of it; the thin ones, at most one
// in a ring's reach, leave most of its points' pixels as they were.
void TeachingViewTest::thinRingsLeaveTheDataVisible() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Active()->resize(500, 380);
    app.Settle();
    SeededExperiment(app, "6000", 5);
    CLobuView* pView = ActiveView();
    app.Key(Qt::Key_L, Qt::ControlModifier);
    app.Settle();
    const std::vector<std::int32_t>* pStray = pView->GetStrayPoints();
    QVERIFY(pStray && pStray->size() > 50);
    const QImage thick = GrabView();
    app.MenuItem("&View", QStringLiteral("Thin r&ings"))->trigger();
    app.Settle();
    const QImage thin = GrabView();
    const int nThick = CountColour(thick, qRgb(255, 0, 255)), nThin = CountColour(thin, qRgb(255, 0, 255));
    QVERIFY2(nThin > 0 && nThin * 2 < nThick, qPrintable(QString("%1 %2").arg(nThin).arg(nThick)));
    // The points the thick rings hid show again.
    QVERIFY(CountColour(thin, qRgb(0, 0, 0)) > CountColour(thick, qRgb(0, 0, 0)));
    app.MenuItem("&View", QStringLiteral("Thin r&ings"))->trigger();
    app.Key(Qt::Key_L, Qt::ControlModifier);
    theApp.SaveStdProfileSettings();
}

QTEST_MAIN(TeachingViewTest)
#include "TeachingViewTest.moc"
