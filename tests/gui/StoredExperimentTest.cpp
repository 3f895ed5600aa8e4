// Saved experiments and points files in the window: Save then Open gives back the
// experiment, whose next step is the saved window's next step, file for file; bad
// files are refused with their line and leave everything as it was; a save that
// breaks off leaves the old file whole; points files open by Open, the command
// line and a drop, and are never overwritten by Save.
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <random>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/CommandLineInfo.h"
#include "framework/FileException.h"
#include "framework/FileFaults.h"
#include "resources/resource.h"

using namespace shelltest;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A new experiment in the active window through the parameter dialog.
void NewExperiment(CRunningApp& app, const char* points) {
    app.dialogs.runs.push_back(
        {{CScriptedDialogHost::TypeText(IDC_POINTS, points), CScriptedDialogHost::TypeText(IDC_STEPS, "12"),
          CScriptedDialogHost::TypeText(IDC_THRESHOLD, "-1"), CScriptedDialogHost::PressOK()}});
    app.Key(Qt::Key_X, Qt::ControlModifier);
}

void SaveAs(CRunningApp& app, const QString& path) {
    app.files.answers.push_back(path.toStdString());
    app.Frame()->OnCommand(ID_FILE_SAVE_AS);
    app.Settle();
}

bool Open(CRunningApp& app, const QString& path) {
    app.files.answers.push_back(path.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    return app.Active() && app.Active()->windowTitle() == QFileInfo(path).fileName();
}

// Sends a drag of these files onto the main window and drops it when taken.
bool Drop(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at = CRunningApp::Frame()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CRunningApp::Frame(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CRunningApp::Frame(), &drop);
    CRunningApp::Settle();
    return true;
}

const QByteArray kPoints = "x,y\n10,20\n30,5.5\n50,45\n12.25,40\n";

} // namespace

class StoredExperimentTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void nextStepAfterOpenIsTheSavedWindowsNextStep();
    void badFilesAreRefusedWithTheirLine_data();
    void badFilesAreRefusedWithTheirLine();
    void saveBrokenOffHalfWayLeavesTheOldFile();
    void pointsFileOpens_data();
    void pointsFileOpens();
    void pointsFileIsNeverOverwrittenBySave();
    void everyFileOnTheCommandLineOpens();
    void malformedPointsFileToldByLine();
    void otherFilesAreNotTakenByDrop();
    void dataInItsOwnUnitsIsFittedToTheView_data();
    void dataInItsOwnUnitsIsFittedToTheView();
};

void StoredExperimentTest::nextStepAfterOpenIsTheSavedWindowsNextStep() {
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    NewExperiment(app, "400");
    for (int s = 0; s < 5; ++s)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    const QString step5 = dir.filePath("step5.lobu"), step6 = dir.filePath("step6.lobu");
    app.files.answers.push_back(step5.toStdString());
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(CRunningApp::ActiveDoc()->m_nStep, 5);
    QVERIFY(ReadAll(step5).startsWith("# lobu experiment 1\n"));
    // The saved window's own next step.
    app.Key(Qt::Key_C, Qt::ControlModifier);
    SaveAs(app, step6);
    QVERIFY(app.messages.messages.empty());
    const QRect geometry = app.Active()->geometry();

    QVERIFY(Open(app, step5));
    QCOMPARE(app.ChildTitles(), (QStringList{"step6.lobu", "step5.lobu"}));
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    QCOMPARE(pDoc->m_nStep, 5);
    QCOMPARE(pDoc->m_nCentroids, 16);
    QVERIFY(!pDoc->IsModified());
    // A window of the same size, as the saved one had.
    app.Active()->setGeometry(geometry);
    app.Settle();
    SaveAs(app, dir.filePath("again5.lobu"));
    QCOMPARE(ReadAll(dir.filePath("again5.lobu")), ReadAll(step5));
    app.Key(Qt::Key_C, Qt::ControlModifier);
    SaveAs(app, dir.filePath("again6.lobu"));
    QCOMPARE(ReadAll(dir.filePath("again6.lobu")), ReadAll(step6));

    // Save on a saved experiment writes to it without asking.
    const std::size_t nAsked = app.files.seen.size();
    app.Key(Qt::Key_C, Qt::ControlModifier);
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(app.files.seen.size(), nAsked);
    QVERIFY(ReadAll(dir.filePath("again6.lobu")).contains("\n# step 7\n"));
    QVERIFY(app.messages.messages.empty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

void StoredExperimentTest::badFilesAreRefusedWithTheirLine_data() {
    QTest::addColumn<QByteArray>("edit"); // sed-like: the line to put first, or how to cut
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("why");
    QTest::newRow("newer version")
        << QByteArray("version") << ":1: "
        << "written by a newer lobu (experiment version 9); this one reads up to version 5";
    QTest::newRow("damaged") << QByteArray("damage") << ":8: "
                             << "', not a whole number from 0 to 4294967295";
    QTest::newRow("cut short") << QByteArray("cut") << ":"
                               << "it was cut short";
}

void StoredExperimentTest::badFilesAreRefusedWithTheirLine() {
    QFETCH(QByteArray, edit);
    QFETCH(QString, where);
    QFETCH(QString, why);
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    NewExperiment(app, "50");
    app.Key(Qt::Key_C, Qt::ControlModifier);
    const QString good = dir.filePath("good.lobu");
    SaveAs(app, good);
    QByteArray text = ReadAll(good);
    if (edit == "version")
        text.replace("# lobu experiment 1", "# lobu experiment 9");
    else if (edit == "damage")
        text.replace("# random ", "# random x");
    else
        text.truncate(text.lastIndexOf('\n', text.size() / 2) + 1);
    const QString bad = dir.filePath("bad.lobu");
    WriteAll(bad, text);

    const QStringList titles = app.ChildTitles();
    app.files.answers.push_back(bad.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(app.messages.messages.size(), 1u);
    const QString message = QString::fromStdString(app.messages.messages[0].text);
    QVERIFY2(message.startsWith(bad + where) && message.endsWith(why), qPrintable(message));
    // Nothing lost: no new window, the open experiment and the file as they were.
    QCOMPARE(app.ChildTitles(), titles);
    QCOMPARE(CRunningApp::ActiveDoc()->m_nStep, 1);
    QCOMPARE(ReadAll(bad), text);
}

void StoredExperimentTest::saveBrokenOffHalfWayLeavesTheOldFile() {
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    NewExperiment(app, "5000");
    const QString path = dir.filePath("big.lobu");
    SaveAs(app, path);
    const QByteArray before = ReadAll(path);
    QVERIFY(before.size() > 64 * 1024); // many blocks: the failure comes after some were written
    app.Key(Qt::Key_C, Qt::ControlModifier);

    int nWrites = 0;
    const AfxFileFaultFn previous = AfxSetFileFault([&](EFileStep step, const std::string&) {
        return step == EFileStep::write && ++nWrites == 3 ? ENOSPC : 0;
    });
    app.Key(Qt::Key_S, Qt::ControlModifier);
    AfxSetFileFault(previous);
    QCOMPARE(nWrites, 3);
    QCOMPARE(app.messages.messages.size(), 1u);
    QCOMPARE(app.messages.messages[0].text,
             CFileException::FromErrno(ENOSPC, path.toStdString()).GetErrorMessage());
    QCOMPARE(ReadAll(path), before);
    // No half-written file beside it either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.lobu"});

    // The next save goes through whole.
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(ReadAll(path).contains("\n# step 1\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.lobu"});
}

void StoredExperimentTest::pointsFileOpens_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("File > Open") << "open";
    QTest::newRow("command line") << "command line";
    QTest::newRow("drop") << "drop";
}

// Each file named on the command line opens in its own window; one that cannot be
// read is said, and the others open all the same.
void StoredExperimentTest::everyFileOnTheCommandLineOpens() {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.csv"), b = dir.filePath("b.csv"), missing = dir.filePath("missing.csv");
    WriteAll(a, kPoints);
    WriteAll(b, kPoints);
    CRunningApp app({a.toStdString(), missing.toStdString(), b.toStdString()});
    QVERIFY(app.Started());
    app.Settle();
    QCOMPARE(app.ChildTitles(), (QStringList{"a.csv", "b.csv"}));
    QCOMPARE(app.messages.messages.size(), 1u);
    QVERIFY2(QString::fromStdString(app.messages.messages[0].text).contains(missing),
             app.messages.messages[0].text.c_str());
}

void StoredExperimentTest::pointsFileOpens() {
    QFETCH(QString, route);
    QTemporaryDir dir;
    const QString path = dir.filePath("mine.csv");
    WriteAll(path, kPoints);
    CRunningApp app;
    QVERIFY(app.Started());
    if (route == "open") {
        QVERIFY(Open(app, path));
    } else if (route == "command line") {
        CCommandLineInfo info;
        ParseCommandLine({path.toStdString()}, info);
        QVERIFY(theApp.ProcessShellCommand(info));
        app.Settle();
    } else {
        QVERIFY(Drop({path}));
    }
    QCOMPARE(app.ChildTitles(), (QStringList{"Lobu1", "mine.csv"}));
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    QVERIFY(pDoc->m_bExperiment);
    QCOMPARE(pDoc->m_nPoints, 4);
    // Inside the view at a sensible size: run as they are.
    QCOMPARE(pDoc->m_pPoints[1].y, 5.5f);
    QVERIFY(!pDoc->m_fit.has_value());
    // The dialog's first proposal: step limit 12, no threshold.
    QCOMPARE(pDoc->m_nMaxSteps, 12);
    QCOMPARE(pDoc->m_dThreshold, -1.0);
    QCOMPARE(pDoc->m_nStep, 0);
    app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(pDoc->m_nCentroids, 1);
    QCOMPARE(pDoc->m_pCodebook[0].x, (10.0f + 30.0f + 50.0f + 12.25f) / 4.0f);
    QVERIFY(app.messages.messages.empty());
}

void StoredExperimentTest::pointsFileIsNeverOverwrittenBySave() {
    QTemporaryDir dir;
    const QString path = dir.filePath("mine.csv");
    WriteAll(path, kPoints);
    CRunningApp app;
    QVERIFY(app.Started());
    QVERIFY(Open(app, path));
    app.Key(Qt::Key_C, Qt::ControlModifier);
    // Save asks, proposing an experiment file beside the data.
    app.files.answers.push_back(""); // Cancel
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(app.files.seen.size(), 2u);
    QCOMPARE(app.files.seen[1].proposed, dir.filePath("mine.lobu").toStdString());
    QCOMPARE(app.files.seen[1].nIDSTitle, AFX_IDS_SAVEFILE);
    QCOMPARE(ReadAll(path), kPoints);

    app.files.answers.push_back(dir.filePath("mine.lobu").toStdString());
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(app.Active()->windowTitle(), QString("mine.lobu"));
    QCOMPARE(ReadAll(path), kPoints);
    QVERIFY(ReadAll(dir.filePath("mine.lobu")).startsWith("# lobu experiment 1\n# points 4\n"));
    // From now on the document's file is its own: Save writes without asking.
    app.Key(Qt::Key_C, Qt::ControlModifier);
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(app.files.seen.size(), 3u);
    QVERIFY(ReadAll(dir.filePath("mine.lobu")).contains("\n# step 2\n"));
    QVERIFY(app.messages.messages.empty());
}

void StoredExperimentTest::malformedPointsFileToldByLine() {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.csv");
    WriteAll(path, "1,2\n3,4\n5;6\n");
    CRunningApp app;
    QVERIFY(app.Started());
    app.files.answers.push_back(path.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(app.ChildTitles(), QStringList{"Lobu1"});
    QCOMPARE(app.messages.Texts(),
             std::vector<std::string>{path.toStdString() + ":3: expected two numbers, x and y, not '5;6'"});
    QCOMPARE(app.messages.messages[0].nType, UINT(MB_ICONEXCLAMATION));
    // A drop of it is taken, and says the same.
    QVERIFY(Drop({path}));
    QCOMPARE(app.messages.messages.size(), 2u);
    QCOMPARE(app.messages.messages[1].text, app.messages.messages[0].text);
    QCOMPARE(app.ChildTitles(), QStringList{"Lobu1"});
}

void StoredExperimentTest::otherFilesAreNotTakenByDrop() {
    QTemporaryDir dir;
    const QString points = dir.filePath("mine.csv"), notes = dir.filePath("notes.txt");
    WriteAll(points, kPoints);
    WriteAll(notes, "some notes\n");
    CRunningApp app;
    QVERIFY(app.Started());
    QVERIFY(!Drop({notes}));
    QVERIFY(!Drop({points, notes}));
    QVERIFY(!Drop({dir.path()}));
    QCOMPARE(app.ChildTitles(), QStringList{"Lobu1"});
    QVERIFY(app.messages.messages.empty());
}

void StoredExperimentTest::dataInItsOwnUnitsIsFittedToTheView_data() {
    // x0, y0, width, height of a uniform cloud; drop or open
    QTest::addColumn<QRectF>("cloud");
    QTest::addColumn<bool>("drop");
    // Metres: around 5e6 with a span of 3e5, farther apart than the searches reach.
    QTest::newRow("metres, opened") << QRectF(5.0e6, 4.8e6, 3.0e5, 1.5e5) << false;
    QTest::newRow("metres, dropped") << QRectF(5.0e6, 4.8e6, 3.0e5, 1.5e5) << true;
    // A cloud a hundredth of a pixel across, which would show as a speck.
    QTest::newRow("tiny cloud") << QRectF(3.0, 2.0, 0.01, 0.006) << false;
    // Pixels, but far more than the view shows.
    QTest::newRow("beyond the view") << QRectF(0, 0, 3000, 2000) << true;
}

void StoredExperimentTest::dataInItsOwnUnitsIsFittedToTheView() {
    QFETCH(QRectF, cloud);
    QFETCH(bool, drop);
    constexpr unsigned kSeed = 5;
    qInfo("seed %u", kSeed);
    std::mt19937 rng(kSeed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    QByteArray text = "easting,northing\n";
    for (int i = 0; i < 300; ++i)
        text += QByteArray::number(cloud.x() + cloud.width() * u(rng), 'f', 6) + "," +
                QByteArray::number(cloud.y() + cloud.height() * u(rng), 'f', 6) + "\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("data.csv");
    WriteAll(path, text);
    CRunningApp app;
    QVERIFY(app.Started());
    if (drop)
        QVERIFY(Drop({path}));
    else
        QVERIFY(Open(app, path));
    QCOMPARE(app.ChildTitles(), (QStringList{"Lobu1", "data.csv"}));
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    QCOMPARE(pDoc->m_nPoints, 300);
    QVERIFY(pDoc->m_fit.has_value());
    // The view has painted since: the area is its own, and the data fills it less a margin.
    const QSize area(pDoc->m_nWidth, pDoc->m_nHeight);
    QVERIFY(area.width() > 40 && area.height() > 40);
    float minX = pDoc->m_pPoints[0].x, maxX = minX, minY = pDoc->m_pPoints[0].y, maxY = minY;
    for (const FPoint& p : pDoc->m_pPoints) {
        QVERIFY2(p.x >= 0 && p.x <= area.width(),
                 qPrintable(QString("%1 in %2x%3").arg(p.x).arg(area.width()).arg(area.height())));
        QVERIFY(p.y >= 0 && p.y <= area.height());
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    QVERIFY2(maxX - minX > area.width() * 0.8f || maxY - minY > area.height() * 0.8f,
             qPrintable(QString("%1x%2 in %3x%4")
                            .arg(maxX - minX)
                            .arg(maxY - minY)
                            .arg(area.width())
                            .arg(area.height())));
    // The errors fall step by step, as on pixel data.
    double dPrev = 1e300;
    for (int s = 0; s < 6; ++s) {
        app.Key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(pDoc->m_dMeanError < dPrev, qPrintable(QString::number(pDoc->m_dMeanError)));
        dPrev = pDoc->m_dMeanError;
    }
    QVERIFY(app.messages.messages.empty());
    // Saved with the experiment, and back with it.
    const DataFit::Mapping fit = *pDoc->m_fit;
    const QString saved = dir.filePath("data.lobu");
    SaveAs(app, saved);
    QVERIFY(ReadAll(saved).startsWith("# lobu experiment 2\n"));
    const QString copy = dir.filePath("copy.lobu");
    QVERIFY(QFile::copy(saved, copy));
    QVERIFY(Open(app, copy));
    CLobuDoc* pOpened = CRunningApp::ActiveDoc();
    QVERIFY(pOpened != pDoc && pOpened->m_fit.has_value());
    QCOMPARE(pOpened->m_fit->dScale, fit.dScale);
    QCOMPARE(pOpened->m_fit->dOffsetX, fit.dOffsetX);
    QCOMPARE(pOpened->m_fit->dOffsetY, fit.dOffsetY);
    QVERIFY(app.messages.messages.empty());
}

QTEST_MAIN(StoredExperimentTest)
#include "StoredExperimentTest.moc"
