// The distortion curve's panel: Ctrl+G and the View menu show and hide it; it
// follows the active document, grows with each step, starts again with a new
// experiment, and saves what lobu-run --curve writes for the same experiment.
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScatterSeries>
#include <QSettings>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "resources/resource.h"

using namespace shelltest;

namespace {

// Drives the running shell by keys, menu items and scripted dialogs, then compares the panel's
// curve and chart with the active document and with the files a batch runner writes. The clock is
// pinned to this value before each test, so every experiment starts from a known seed, and the
// same number goes to the runner as --seed. The helpers look up the panel and the document afresh
// on each call, so they need a live CRunningApp.
constexpr std::uint32_t kSeed = 777;

CCurvePanel& Panel() {
    return CRunningApp::Frame()->m_wndCurve;
}

// The points of the chart's measured series, as drawn.
int MeasuredPoints() {
    const QChart* pChart = Panel().GetChartView()->chart();
    if (!pChart)
        return -1;
    // No step yet: no line and no legend row for it.
    if (pChart->series().isEmpty())
        return 0;
    return static_cast<int>(static_cast<QLineSeries*>(pChart->series().first())->count());
}

QString LegendName() {
    const QChart* pChart = Panel().GetChartView()->chart();
    return pChart->series().isEmpty() ? QString() : pChart->series().first()->name();
}

// Ctrl+X with the given point count, then the steps with Ctrl+C.
void NewExperiment(CRunningApp& app, const char* pszPoints, int nSteps) {
    CScriptedDialogHost::Run run;
    // Queued before Ctrl+X, because the dialog that key opens takes its answers from here. Only
    // the point count is typed; the other fields keep what the dialog offers.
    run.actions = {CScriptedDialogHost::TypeText(IDC_POINTS, pszPoints), CScriptedDialogHost::PressOK()};
    app.dialogs.runs.push_back(run);
    app.Key(Qt::Key_X, Qt::ControlModifier);
    for (int i = 0; i < nSteps; ++i)
        app.Key(Qt::Key_C, Qt::ControlModifier);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives a marker text, which tells it apart from an empty file
    // when a comparison fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class CurvePanelTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        AfxSetClock([] { return kSeed; });
    }
    void cleanup() {
        AfxSetClock({});
        VerifyNoWindowsLeft();
    }
    void neverCoversTheActiveWindow();
    void legendLeavesThePointsFree_data();
    void legendLeavesThePointsFree();
    void stepZeroShowsSensibleAxes();
    void hexagonBoundOnlyForUniformPoints();
    void shownAgainAfterARestart();
    void ctrlGShowsAndHidesIt();
    void followsTheActiveDocument();
    void growsWithEachStepAndStartsAgainWithANewExperiment();
    void savesWhatTheBatchRunnerWrites_data();
    void savesWhatTheBatchRunnerWrites();
    void contextMenuSavesThroughTheFileDialog();
    void aRefusedNameIsToldAndLeftAlone();
    void snrChartComparesTheOpenExperiments();
    void chartChosenInTheMenuIsRemembered();
    void legendAndStatusBarSayWhereThePointsCameFrom();
};

void CurvePanelTest::ctrlGShowsAndHidesIt() {
    CRunningApp app;
    QVERIFY(app.Started());
    // Hidden until asked for: the window as it always was.
    QVERIFY(Panel().isHidden());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    QVERIFY(Panel().isVisible());
    QCOMPARE(app.Frame()->dockWidgetArea(&Panel()), Qt::RightDockWidgetArea);
    QAction* pItem = app.MenuItem("&View", "Distortion &curve\tCtrl+G");
    QVERIFY(pItem && pItem->isEnabled() && pItem->isChecked());
    // The string resource may hold several lines; the status tip is the part before the first line
    // break.
    QCOMPARE(pItem->statusTip(), Str(ID_VIEW_CURVE).section('\n', 0, 0));
    // Hides through the menu what the key showed, and the key below shows it again: both routes
    // must switch one shared state.
    pItem->trigger();
    app.Settle();
    QVERIFY(Panel().isHidden());
    QVERIFY(!app.MenuItem("&View", "Distortion &curve\tCtrl+G")->isChecked());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    QVERIFY(Panel().isVisible());
}

void CurvePanelTest::followsTheActiveDocument() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "200", 3);
    CMDIChildWnd* pFirst = app.Active();
    QCOMPARE(Panel().GetCurve().steps.size(), std::size_t(3));

    app.Key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(app.ChildTitles().size(), 2);
    // A document without an experiment: an empty curve, not the other's.
    QVERIFY(Panel().HasDocument());
    QVERIFY(Panel().GetCurve().steps.empty());
    QCOMPARE(MeasuredPoints(), 0);
    NewExperiment(app, "90", 1);
    QCOMPARE(Panel().GetCurve(), CRunningApp::ActiveDoc()->GetCurve());
    QCOMPARE(MeasuredPoints(), 1);
    QVERIFY(LegendName().contains("90 points"));

    app.Frame()->MDIActivate(pFirst);
    app.Settle();
    QCOMPARE(Panel().GetCurve().steps.size(), std::size_t(3));
    QCOMPARE(Panel().GetCurve(), CRunningApp::ActiveDoc()->GetCurve());
    QCOMPARE(MeasuredPoints(), 3);
    QVERIFY(LegendName().contains("200 points"));

    // No document window: nothing to show.
    while (app.Active()) {
        app.Active()->close();
        app.Settle();
    }
    QVERIFY(!Panel().HasDocument());
    QCOMPARE(MeasuredPoints(), 0);
}

void CurvePanelTest::growsWithEachStepAndStartsAgainWithANewExperiment() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "400", 0);
    QCOMPARE(MeasuredPoints(), 0);
    for (int i = 1; i <= 5; ++i) {
        app.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Panel().GetCurve().steps.size(), std::size_t(i));
        QCOMPARE(Panel().GetCurve().steps.back().dMeanError, CRunningApp::ActiveDoc()->m_dMeanError);
        QCOMPARE(MeasuredPoints(), i);
    }
    NewExperiment(app, "150", 0);
    QVERIFY(Panel().GetCurve().steps.empty());
    QCOMPARE(MeasuredPoints(), 0);
    // An empty chart: no legend row without a line.
    QVERIFY(Panel().GetLegend()->isHidden());
    app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(MeasuredPoints(), 1);
    QVERIFY(LegendName().contains("150 points"));
}

void CurvePanelTest::savesWhatTheBatchRunnerWrites_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("csv") << int(CCurvePanel::EFormat::Csv) << "csv";
    QTest::newRow("png") << int(CCurvePanel::EFormat::Png) << "png";
    QTest::newRow("svg") << int(CCurvePanel::EFormat::Svg) << "svg";
}

// The window's experiment, seeded through the clock, against lobu-run's of the same
// seed, area and points: the same file, byte for byte.
void CurvePanelTest::savesWhatTheBatchRunnerWrites() {
    QFETCH(int, format);
    QFETCH(QString, extension);
    const QString lobuRun = qEnvironmentVariable("LOBU_RUN");
    if (lobuRun.isEmpty())
        QSKIP("LOBU_RUN names no batch runner");
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "300", 6);
    // The area is read from the curve and handed to the runner below, since it follows the
    // window's layout and is not a fixed size.
    const CurveData curve = Panel().GetCurve();
    QCOMPARE(curve.steps.size(), std::size_t(6));

    const QString saved = dir.filePath("window." + extension);
    std::string why;
    QVERIFY2(Panel().SaveCurve(static_cast<CCurvePanel::EFormat>(format), saved.toStdString(), why),
             why.c_str());

    const QString batch = dir.filePath("run." + extension);
    QProcess run;
    run.start(lobuRun,
              {"--seed", QString::number(kSeed), "--width", QString::number(curve.nWidth), "--height",
               QString::number(curve.nHeight), "--points", "300", "--steps", "6", "--curve", batch});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    if (extension == "png") {
        const QImage a(saved), b(batch);
        QVERIFY(!a.isNull() && a.size() == b.size());
        // Compared as decoded pixels in one common format, so differences in how the two files are
        // encoded do not count.
        QCOMPARE(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32));
    } else if (extension == "svg") {
        // The same drawing; only the description names the program that made it.
        QByteArray window = ReadAll(saved);
        // Checked first, because replace does nothing when the text is absent.
        QVERIFY(window.contains("<desc>lobu</desc>"));
        window.replace("<desc>lobu</desc>", "<desc>lobu-run --curve</desc>");
        QCOMPARE(window, ReadAll(batch));
    } else {
        QCOMPARE(ReadAll(saved), ReadAll(batch));
    }
}

void CurvePanelTest::contextMenuSavesThroughTheFileDialog() {
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "100", 2);
    const QString path = dir.filePath("curve.csv");
    app.files.answers = {path.toStdString()};
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!pMenu)
            return;
        for (QAction* a : pMenu->actions())
            offered << a->text();
        for (QAction* a : pMenu->actions())
            if (a->text() == "Save as &CSV...")
                a->trigger();
        pMenu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), Panel().mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&Panel(), &event);
    // The saves, then the charts to choose from (after a separator).
    QCOMPARE(offered, QStringList({"Save as &PNG...", "Save as &SVG...", "Save as &CSV...", "",
                                   "&Mean error chart", "Signal-to-&noise ratio chart"}));
    QTRY_VERIFY(QFile::exists(path));
    QCOMPARE(app.files.seen.size(), std::size_t(1));
    QCOMPARE(app.files.seen[0].proposed, std::string("Lobu1-curve.csv"));
    QCOMPARE(app.files.seen[0].nIDSTitle, AFX_IDS_SAVEFILE);
    QCOMPARE(ReadAll(path).toStdString(), CurveCsv(CRunningApp::ActiveDoc()->GetCurve()));
    QVERIFY(app.messages.messages.empty());
}

// A name that is no file (here a device node of the test's own) is refused in a
// message box; the node stays as it was and nothing is left beside it.
void CurvePanelTest::aRefusedNameIsToldAndLeftAlone() {
    QTemporaryDir dir;
    const QString node = dir.filePath("null");
    // Making a device node needs privileges, so an ordinary user's run skips the test.
    if (::mknod(node.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("no device node can be made here (not root)");
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "100", 1);
    app.files.answers = {node.toStdString()};
    Panel().OnSaveCurve(CCurvePanel::EFormat::Csv);
    QCOMPARE(app.messages.messages.size(), std::size_t(1));
    QCOMPARE(app.messages.messages[0].text,
             "Cannot write " + node.toStdString() + ": it is a device, not a file.");
    struct stat st {};
    // Still a character device: a save that replaced the name with a new file would show up here.
    QVERIFY(::stat(node.toLocal8Bit().constData(), &st) == 0 && S_ISCHR(st.st_mode));
    // Hidden is listed to reveal a leftover temporary file, and System because Qt otherwise leaves
    // device nodes out.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList({"null"}));
}

// Chooses a chart through the panel's context menu, as a user would.
void ChooseChart(const QString& text) {
    QTimer::singleShot(0, [text] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!pMenu)
            return;
        for (QAction* a : pMenu->actions())
            if (a->text() == text)
                a->trigger();
        pMenu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), Panel().mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&Panel(), &event);
}

// The same points (the same seed) stepped in one window and iterated in the other:
// both curves on the SNR chart, the other window's dimmed and named in the legend,
// the iterations as points at their codebook's rate, each SNR as computed here.
void CurvePanelTest::snrChartComparesTheOpenExperiments() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "400", 4);
    const std::string firstTitle = CRunningApp::ActiveDoc()->GetTitle();
    app.Key(Qt::Key_N, Qt::ControlModifier);
    NewExperiment(app, "400", 0);
    int nIterations = 0;
    for (int step = 1; step <= 3; ++step) {
        app.Key(Qt::Key_C, Qt::ControlModifier);
        for (int i = 0; i < 3; ++i, ++nIterations)
            app.Key(Qt::Key_I, Qt::ControlModifier);
    }
    ChooseChart("Signal-to-&noise ratio chart");
    QTRY_VERIFY(Panel().IsSnrChart());
    app.Settle();
    const CurveData curve = CRunningApp::ActiveDoc()->GetCurve();
    QCOMPARE(curve.steps.size(), std::size_t(3 + nIterations));
    QCOMPARE(Panel().GetOthers().size(), std::size_t(1));
    QCOMPARE(Panel().GetOthers()[0].curve.steps.size(), std::size_t(4));

    QChart* pChart = Panel().GetChartView()->chart();
    QCOMPARE(pChart->title(), Str(IDS_SNR_CHART_TITLE));
    QLineSeries* pOther = nullptr;
    QLineSeries* pActive = nullptr;
    QLineSeries* pReference = nullptr;
    QScatterSeries* pIterations = nullptr;
    for (QAbstractSeries* pSeries : pChart->series()) {
        const QString name = pSeries->name();
        if (name.endsWith("(other window)"))
            pOther = static_cast<QLineSeries*>(pSeries);
        else if (name.startsWith("6.02 dB per bit"))
            pReference = static_cast<QLineSeries*>(pSeries);
        else if (name == "Lloyd iterations")
            pIterations = static_cast<QScatterSeries*>(pSeries);
        else if (name == QString::fromStdString(CRunningApp::ActiveDoc()->GetTitle()))
            pActive = static_cast<QLineSeries*>(pSeries);
    }
    QVERIFY(pOther && pActive && pReference && pIterations);
    QCOMPARE(pOther->name(), QString::fromStdString(firstTitle) + " (other window)");
    QCOMPARE(pActive->name(), QString::fromStdString(CRunningApp::ActiveDoc()->GetTitle()));
    // Dimmed: fainter and thinner than the active curve.
    QVERIFY(pOther->pen().color().alpha() < 255);
    QCOMPARE(pActive->pen().color().alpha(), 255);
    QVERIFY(pOther->pen().widthF() < pActive->pen().widthF());
    // In the legend: the other window's line, the active one's, its iterations, the reference.
    for (QAbstractSeries* pSeries :
         std::initializer_list<QAbstractSeries*>{pOther, pActive, pIterations, pReference}) {
        const auto markers = pChart->legend()->markers(pSeries);
        QVERIFY(!markers.isEmpty());
        QVERIFY(Panel().GetLegend()->text().contains(markers[0]->label().toHtmlEscaped()));
    }
    QVERIFY(!Panel().GetLegend()->isHidden());

    // Every point against 10 log10(variance / MSE) and log2(K) / 2 from the curve's rows.
    const double dVariance = *curve.steps[0].dSquaredError;
    QList<QPointF> iterations, line;
    for (const CurveStep& s : curve.steps) {
        const QPointF at(std::log2(double(s.nEntries)) / 2, 10 * std::log10(dVariance / *s.dSquaredError));
        if (s.nIteration > 0)
            iterations << at;
        // The line goes through each codebook size's last row.
        if (!line.isEmpty() && s.nIteration > 0)
            line.back() = at;
        else
            line << at;
    }
    QCOMPARE(pIterations->points(), iterations);
    QCOMPARE(pActive->points(), line);
    QCOMPARE(pOther->count(), 4);
    // The other window's K = 1 to 8 lie on the rates 0 to 1.5.
    QCOMPARE(pOther->points().back().x(), 1.5);
    // Iterations only raise the SNR at a size: LBG's curve above the splitting's.
    QVERIFY(pActive->points()[2].y() >= pOther->points()[2].y());
    // 6.02 dB per bit.
    const QPointF end = pReference->points().back();
    QCOMPARE(end.y(), kDecibelsPerBit * end.x());

    // Back to the mean error: the chart as it was.
    ChooseChart("&Mean error chart");
    QTRY_VERIFY(!Panel().IsSnrChart());
    QCOMPARE(Panel().GetChartView()->chart()->title(), Str(IDS_CURVE_CHART_TITLE));
    QCOMPARE(MeasuredPoints(), 3);
}

void CurvePanelTest::chartChosenInTheMenuIsRemembered() {
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QVERIFY(!Panel().IsSnrChart());
        app.Key(Qt::Key_G, Qt::ControlModifier);
        ChooseChart("Signal-to-&noise ratio chart");
        QTRY_VERIFY(Panel().IsSnrChart());
        // The panel hidden again: only the chart's choice is left in the settings.
        app.MenuItem("&View", "Distortion &curve\tCtrl+G")->trigger();
        QTRY_VERIFY(!Panel().isVisible());
        theApp.SaveStdProfileSettings();
    }
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QVERIFY(Panel().IsSnrChart());
        app.Key(Qt::Key_G, Qt::ControlModifier);
        QTRY_VERIFY(Panel().isVisible());
        QCOMPARE(Panel().GetChartView()->chart()->title(), Str(IDS_SNR_CHART_TITLE));
        ChooseChart("&Mean error chart");
        QTRY_VERIFY(!Panel().IsSnrChart());
        app.MenuItem("&View", "Distortion &curve\tCtrl+G")->trigger();
        QTRY_VERIFY(!Panel().isVisible());
        theApp.SaveStdProfileSettings();
    }
    CRunningApp app;
    QVERIFY(app.Started());
    QVERIFY(!Panel().IsSnrChart());
}

// A random experiment's legend and status bar name its seed, the clock's or the one
// given in Edit > Experiment with seed...; points from a file are named by the file and
// the data's own area, in its own units when fitted, and have no seed.
void CurvePanelTest::legendAndStatusBarSayWhereThePointsCameFrom() {
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    auto* pSeed = app.Frame()->findChild<QLabel*>(QStringLiteral("seed"));
    QVERIFY(pSeed);
    QVERIFY(pSeed->isHidden());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "300", 1);
    const CLobuDoc* pDoc = app.ActiveDoc();
    QVERIFY(pDoc);
    const QString area = QString("%1 × %2").arg(pDoc->m_nWidth).arg(pDoc->m_nHeight);
    QCOMPARE(LegendName(), QString("lobu, 300 points on %1 (seed %2)").arg(area).arg(kSeed));
    QVERIFY(pSeed->isVisible());
    QCOMPARE(pSeed->text(), QString("Seed %1").arg(kSeed));

    using H = CScriptedDialogHost;
    app.dialogs.runs.push_back(
        {{H::TypeText(IDC_POINTS, "200"), H::TypeText(IDC_SEED, "4242"), H::PressOK()}});
    QAction* pItem = app.MenuItem("&Edit", "Experiment with seed...");
    QVERIFY(pItem && pItem->isEnabled());
    pItem->trigger();
    app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(app.dialogs.seen.back().nIDTemplate, static_cast<UINT>(IDD_SEEDPARAMS));
    QCOMPARE(app.dialogs.seen.back().opened.at(IDC_SEED), std::to_string(kSeed));
    QCOMPARE(LegendName(), QString("lobu, 200 points on %1 (seed 4242)").arg(area));
    QCOMPARE(pSeed->text(), QString("Seed 4242"));

    struct Case {
        const char* name;
        QByteArray data;
        QString expected;
    };
    const Case cases[] = {
        // Pixels the window shows as they are: their own smallest area.
        {"pixels.csv", "10,10\n60,20\n30,45\n", "pixels.csv, 3 points on 61 × 45"},
        // Data in units of its own, fitted to the window: its box in those units.
        {"units.csv", "0,0\n2,1\n0.5,0.25\n1.5,0.75\n", "units.csv, 4 points on 2 × 1"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(c.data);
        file.close();
        app.files.answers.push_back(path.toStdString());
        app.Key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(app.Active()->windowTitle(), QString(c.name));
        app.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(LegendName(), c.expected);
        QVERIFY(pSeed->isHidden());
    }
}

QTEST_MAIN(CurvePanelTest)
void CurvePanelTest::neverCoversTheActiveWindow() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Frame()->resize(1000, 600);
    QMdiSubWindow* pActive = app.Frame()->GetMdiArea()->activeSubWindow();
    QVERIFY(pActive);
    pActive->showNormal();
    // A window reaching to the area's right edge, as a user may leave it.
    const QRect room = app.Frame()->GetMdiArea()->viewport()->rect();
    pActive->setGeometry(room.width() - 500, 0, 500, 300);
    app.Settle();
    app.Key(Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(Panel().isVisible());
    app.Settle();
    const QRect after = app.Frame()->GetMdiArea()->viewport()->rect();
    QVERIFY(after.width() < room.width());
    QVERIFY2(after.contains(pActive->geometry()), qPrintable(QString("%1,%2 %3x%4 in %5x%6")
                                                                 .arg(pActive->x())
                                                                 .arg(pActive->y())
                                                                 .arg(pActive->width())
                                                                 .arg(pActive->height())
                                                                 .arg(after.width())
                                                                 .arg(after.height())));
    // Kept whole: moved, not narrowed, where the room allows.
    QCOMPARE(pActive->width(), 500);
}

void CurvePanelTest::legendLeavesThePointsFree_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("narrow panel") << 330;
    QTest::newRow("wide panel") << 700;
}

void CurvePanelTest::legendLeavesThePointsFree() {
    QFETCH(int, width);
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "2000", 6);
    Panel().GetChartView()->resize(width, 320);
    app.Settle();
    QChart* pChart = Panel().GetChartView()->chart();
    // The legend is a line of its own below the chart: every point drawn, the first
    // step's K = 1 above all, lies inside the chart, which the legend never covers.
    const QLabel* pLegend = Panel().GetLegend();
    QVERIFY(pLegend->isVisible());
    const QRect legend = pLegend->geometry();
    QVERIFY(!legend.isEmpty());
    QVERIFY(!legend.intersects(Panel().GetChartView()->geometry()));
    for (QAbstractSeries* pSeries : pChart->series())
        for (const QPointF& p : static_cast<QLineSeries*>(pSeries)->points()) {
            const QPointF at = pChart->mapToPosition(p, pSeries);
            QVERIFY2(pChart->plotArea().adjusted(-4, -4, 4, 4).contains(at),
                     qPrintable(QString("point K=%1 at %2,%3").arg(p.x()).arg(at.x()).arg(at.y())));
        }
}

void CurvePanelTest::stepZeroShowsSensibleAxes() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "500", 0);
    QChart* pChart = Panel().GetChartView()->chart();
    QVERIFY(pChart->series().isEmpty());
    QVERIFY(Panel().GetLegend()->isHidden());
    const auto axesY = pChart->axes(Qt::Vertical);
    const auto axesX = pChart->axes(Qt::Horizontal);
    QCOMPARE(axesY.size(), 1);
    QCOMPARE(axesX.size(), 1);
    const auto* pY = static_cast<QLogValueAxis*>(axesY[0]);
    const auto* pX = static_cast<QLogValueAxis*>(axesX[0]);
    // The errors the first steps will have: about the mean distance to the centre
    // of the area down to a few pixels; the codebook sizes of several steps.
    const CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    const double dSide = std::sqrt(double(pDoc->m_nWidth) * pDoc->m_nHeight);
    QVERIFY(pY->max() >= 0.4 * dSide);
    QVERIFY(pY->min() <= HexagonOptimum(dSide * dSide, 64));
    QVERIFY(pY->min() > 0.5);
    QVERIFY(pX->min() < 1);
    QVERIFY(pX->max() >= 64);
}

void CurvePanelTest::hexagonBoundOnlyForUniformPoints() {
    QTemporaryDir dir;
    const QString path = dir.filePath("ring.csv");
    QFile::copy(QString::fromStdString(CLobuApp::DataFolder()) + "/ring.csv", path);
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_G, Qt::ControlModifier);
    NewExperiment(app, "2000", 3);
    QCOMPARE(Panel().GetChartView()->chart()->series().size(), 2);
    QVERIFY(
        Panel().GetChartView()->chart()->series()[1]->name().startsWith("best possible for uniform points"));
    app.files.answers = {path.toStdString()};
    app.Key(Qt::Key_O, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(CRunningApp::ActiveDoc()->m_nStep, 3);
    // The ring's points are no uniform spread: no bound drawn for them.
    QCOMPARE(Panel().GetChartView()->chart()->series().size(), 1);
    QCOMPARE(MeasuredPoints(), 3);
}

void CurvePanelTest::shownAgainAfterARestart() {
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QVERIFY(!Panel().isVisible());
        app.Key(Qt::Key_G, Qt::ControlModifier);
        QTRY_VERIFY(Panel().isVisible());
        // What the program's end writes.
        theApp.SaveStdProfileSettings();
    }
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QTRY_VERIFY(Panel().isVisible());
        app.MenuItem("&View", "Distortion &curve\tCtrl+G")->trigger();
        QTRY_VERIFY(!Panel().isVisible());
        theApp.SaveStdProfileSettings();
    }
    CRunningApp app;
    QVERIFY(app.Started());
    app.Settle();
    QVERIFY(!Panel().isVisible());
}

#include "CurvePanelTest.moc"
