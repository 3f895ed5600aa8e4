// The curve and reconstruction panels at a projector's sizes: with one, two or four
// documents tiled and both panels open, every axis label, legend entry and figure
// they show is whole; the panels widen by their splitter and keep their width.
#include <QChart>
#include <QChartView>
#include <QDockWidget>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/lobuDoc.h"
#include "framework/Clock.h"
#include "framework/qt/QtProfile.h"
#include "resources/resource.h"
#include "shell/LobuSettings.h"

using namespace shelltest;

namespace {

void NewExperiment(CRunningApp& app, const char* pszPoints, int nSteps, std::uint32_t nSeed) {
    AfxSetClock([nSeed] { return nSeed; });
    CScriptedDialogHost::Run run;
    run.actions = {CScriptedDialogHost::TypeText(IDC_POINTS, pszPoints), CScriptedDialogHost::PressOK()};
    app.dialogs.runs.push_back(run);
    app.Key(Qt::Key_X, Qt::ControlModifier);
    for (int i = 0; i < nSteps; ++i)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    AfxSetClock({});
}

// Every text a chart shows, as its scene holds it: titles, axis labels, legend entries.
QStringList ChartTexts(QChartView* pView) {
    QStringList texts;
    for (QGraphicsItem* pItem : pView->scene()->items()) {
        if (!pItem->isVisible())
            continue;
        if (auto* pText = dynamic_cast<QGraphicsTextItem*>(pItem))
            texts << pText->toPlainText();
        else if (auto* pSimple = dynamic_cast<QGraphicsSimpleTextItem*>(pItem))
            texts << pSimple->text();
    }
    return texts;
}

bool Elided(const QString& text) {
    return text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026));
}

} // namespace

class PanelsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void nothingCutAtAProjectorsSizes_data();
    void nothingCutAtAProjectorsSizes();
    void widenedUpToMostOfTheWindowAndRemembered();
};

void PanelsTest::nothingCutAtAProjectorsSizes_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("documents");
    QTest::addColumn<bool>("snr");
    QTest::addColumn<bool>("presentation");
    for (const QSize screen : {QSize(1280, 720), QSize(1920, 1080)})
        for (const int n : {1, 2, 4})
            for (const bool bSnr : {false, true})
                QTest::addRow("%dx%d, %d tiled, %s", screen.width(), screen.height(), n,
                              bSnr ? "snr" : "curve")
                    << screen << n << bSnr << false;
    // The panels' text larger too (F11).
    for (const bool bSnr : {false, true})
        QTest::addRow("1280x720, 4 tiled, %s, presentation", bSnr ? "snr" : "curve")
            << QSize(1280, 720) << 4 << bSnr << true;
}

void PanelsTest::nothingCutAtAProjectorsSizes() {
    QFETCH(QSize, screen);
    QFETCH(int, documents);
    QFETCH(bool, snr);
    QFETCH(bool, presentation);
    CRunningApp app;
    QVERIFY(app.Started());
    if (presentation)
        app.Key(Qt::Key_F11);
    app.Frame()->resize(screen.width(), screen.height() - 40);
    app.Settle();
    // The first document a picture, so that the reconstruction panel has figures.
    QTemporaryDir dir;
    const QString picture = dir.filePath("soft.png");
    QImage image(120, 90, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 2 + y) % 256, (x + 3 * y) % 256, 128));
    QVERIFY(image.save(picture, "PNG"));
    app.files.answers.push_back(picture.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    AfxSetClock([] { return 11u; });
    for (int s = 0; s < 4; ++s)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    AfxSetClock({});
    CMDIChildWnd* pPicture = app.Active();
    for (int d = 1; d < documents; ++d) {
        app.Key(Qt::Key_N, Qt::ControlModifier);
        NewExperiment(app, "300", 3 + d, 11 + d);
    }
    app.MenuItem("&Window", "&Tile")->trigger();
    app.Settle();
    CMainFrame* pFrame = app.Frame();
    pFrame->m_wndCurve.SetSnrChart(snr);
    if (pFrame->m_wndCurve.isHidden())
        app.Key(Qt::Key_G, Qt::ControlModifier);
    if (pFrame->m_wndReconstruction.isHidden())
        app.MenuItem("&View", "&Reconstruction")->trigger();
    app.Settle();
    QVERIFY(pFrame->m_wndCurve.isVisible());
    QChartView* pChartView = pFrame->m_wndCurve.GetChartView();
    // Shown: raised, if the panels share their side as tabs.
    pFrame->m_wndCurve.raise();
    app.Settle();
    QVERIFY(pChartView->isVisible());
    const QStringList texts = ChartTexts(pChartView);
    QVERIFY(texts.size() > 4);
    for (const QString& text : texts)
        QVERIFY2(!Elided(text), qPrintable(QString("'%1' cut in a %2 x %3 panel")
                                               .arg(text)
                                               .arg(pChartView->width())
                                               .arg(pChartView->height())));
    // The legend, below the chart, names every curve whole: an entry a line, wrapped
    // within the panel, as tall as its lines need.
    QLabel* pLegend = pFrame->m_wndCurve.GetLegend();
    QVERIFY(pLegend->isVisible());
    const QStringList entries = pLegend->toolTip().split('\n');
    QVERIFY(entries.size() >= (snr ? documents + 1 : 1));
    for (const QString& entry : entries) {
        QVERIFY2(!Elided(entry) && pLegend->text().contains(entry.toHtmlEscaped()), qPrintable(entry));
        if (snr && entry.startsWith("Lobu"))
            QVERIFY2(entry.contains(QRegularExpression("^Lobu\\d")), qPrintable(entry));
    }
    QVERIFY2(
        pLegend->heightForWidth(pLegend->width()) <= pLegend->height(),
        qPrintable(QString("%1 > %2").arg(pLegend->heightForWidth(pLegend->width())).arg(pLegend->height())));
    QVERIFY(pLegend->geometry().top() >= pChartView->geometry().bottom());
    // The reconstruction panel's figures, for the picture: every label whole in its width.
    pFrame->MDIActivate(pPicture);
    pFrame->m_wndReconstruction.raise();
    app.Settle();
    QVERIFY(pFrame->m_wndReconstruction.isVisible());
    int nLabels = 0;
    for (QLabel* pLabel : pFrame->m_wndReconstruction.findChildren<QLabel*>()) {
        if (!pLabel->isVisible() || pLabel->text().isEmpty() || !pLabel->pixmap().isNull())
            continue;
        const int nNeed =
            pLabel->wordWrap() ? pLabel->heightForWidth(pLabel->width()) : pLabel->sizeHint().width();
        const int nHave = pLabel->wordWrap() ? pLabel->height() : pLabel->width();
        QVERIFY2(nNeed <= nHave, qPrintable(pLabel->text()));
        ++nLabels;
    }
    QVERIFY(nLabels > 0);
    if (presentation) {
        app.Key(Qt::Key_F11);
        app.Key(Qt::Key_G, Qt::ControlModifier);
        app.MenuItem("&View", "&Reconstruction")->trigger();
        theApp.SaveStdProfileSettings();
    }
}

// The splitter beside the panels takes them up to most of the main window, and
// the width the user gave them is theirs at the next start.
void PanelsTest::widenedUpToMostOfTheWindowAndRemembered() {
    int nWide = 0;
    {
        CRunningApp app;
        QVERIFY(app.Started());
        app.Frame()->resize(1280, 680);
        app.Settle();
        NewExperiment(app, "300", 3, 5);
        app.Key(Qt::Key_G, Qt::ControlModifier);
        app.Settle();
        CMainFrame* pFrame = app.Frame();
        // As the splitter's drag does.
        pFrame->resizeDocks({&pFrame->m_wndCurve}, {1000}, Qt::Horizontal);
        app.Settle();
        nWide = pFrame->m_wndCurve.width();
        QVERIFY2(nWide >= 0.7 * pFrame->width(), qPrintable(QString::number(nWide)));
        // The documents keep a room of their own.
        QVERIFY(pFrame->GetMdiArea()->width() >= 200);
        theApp.SaveStdProfileSettings();
    }
    {
        CRunningApp app;
        QVERIFY(app.Started());
        app.Frame()->resize(1280, 680);
        app.Settle();
        // Shown again from the settings, as wide as it was left.
        QVERIFY(app.Frame()->m_wndCurve.isVisible());
        QVERIFY2(std::abs(app.Frame()->m_wndCurve.width() - nWide) <= 8,
                 qPrintable(QString("%1 %2").arg(app.Frame()->m_wndCurve.width()).arg(nWide)));
        app.Key(Qt::Key_G, Qt::ControlModifier);
        theApp.SaveStdProfileSettings();
    }
}

QTEST_MAIN(PanelsTest)
#include "PanelsTest.moc"
