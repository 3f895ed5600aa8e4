// Lloyd iterations and Run LBG in the window: their keys and menu items, the
// squared error in the status bar, Run LBG to the step-limit box, and the rule's
// settings read from the settings file; Run LBG on a points file saves what
// lobu-run --lloyd 100 --converge 0.001 saves.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include "DocSnapshot.h"
#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/qt/QtProfile.h"
#include "resources/resource.h"

using namespace shelltest;

namespace {

// Seeds the clock before each test and is passed to the batch runner as --seed, so window and
// runner start from the same value.
constexpr std::uint32_t kSeed = 20270102;
const QString kIterationItem = QStringLiteral("Lloyd iteration\tCtrl+I");
const QString kLbgItem = QStringLiteral("Run LBG\tShift+F5");

// Searched for anew at each call, because every test builds its own CRunningApp and a label kept
// from an earlier one would dangle. Gives null when the frame has no child of that object name.
QLabel* SquaredErrorLabel() {
    return CRunningApp::Frame()->findChild<QLabel*>(QStringLiteral("squaredError"));
}

// A file that can't be opened reads as empty, the same as an empty file, so a caller comparing two
// results must first check that one of them has content.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class LbgTest : public QObject {
    Q_OBJECT

private slots:
    void init() { SeedTheClock(kSeed); }
    // The session belongs to theApp, which outlives each test's CRunningApp. Without this reset
    // the rule left by a ruleFromTheSettings row would steer the runs of later tests.
    void cleanup() {
        theApp.Session().SetLbgRule(CSessionSettings::kDefaultLbgEpsilon, CSessionSettings::kDefaultLbgCap);
        EndSeededTest();
    }
    void iterationKeyIteratesAndTheStatusBarSaysSo();
    void runLbgToTheStepLimitBox();
    void runLbgOnAFileSavesWhatTheBatchRunnerSaves();
    void ruleFromTheSettings_data();
    void ruleFromTheSettings();
};

void LbgTest::iterationKeyIteratesAndTheStatusBarSaysSo() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.NewExperiment("500", "12");
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    app.Settle();
    // Before the first step there is nothing to iterate: the item is disabled and the error label
    // hidden. Two steps then enable both.
    QVERIFY(!app.MenuItem("&Edit", kIterationItem)->isEnabled());
    QVERIFY(SquaredErrorLabel() && SquaredErrorLabel()->isHidden());
    app.Key(Qt::Key_C, Qt::ControlModifier);
    app.Key(Qt::Key_C, Qt::ControlModifier);
    app.Settle();
    QVERIFY(app.MenuItem("&Edit", kIterationItem)->isEnabled());
    QVERIFY(SquaredErrorLabel()->isVisible());
    QCOMPARE(SquaredErrorLabel()->text(),
             QStringLiteral("Mean squared error %1").arg(pDoc->m_dSquaredError, 0, 'g', 6));
    // Copied now, because the iterations below overwrite the document's field.
    const double dAfterStep = pDoc->m_dSquaredError;
    app.Key(Qt::Key_I, Qt::ControlModifier);
    app.Key(Qt::Key_I, Qt::ControlModifier);
    app.Settle();
    // Iterations are counted apart from steps: two steps and two iterations leave both counters at
    // 2, and the undo below lowers only m_nIteration, to 1.
    QCOMPARE(pDoc->m_nStep, 2);
    QCOMPARE(pDoc->m_nIteration, 2);
    // A Lloyd iteration can't raise the mean squared error but may leave it unchanged once the
    // entries have settled, hence <= and not <.
    QVERIFY(pDoc->m_dSquaredError <= dAfterStep);
    QCOMPARE(
        SquaredErrorLabel()->text(),
        QStringLiteral("Mean squared error %1, Lloyd iteration 2").arg(pDoc->m_dSquaredError, 0, 'g', 6));
    // Undo takes one iteration back.
    app.Key(Qt::Key_Z, Qt::ControlModifier);
    app.Settle();
    QCOMPARE(pDoc->m_nIteration, 1);
    QCOMPARE(pDoc->m_nStep, 2);
    QVERIFY(app.messages.messages.empty());
    QCOMPARE(app.MenuItem("&Edit", kIterationItem)->statusTip(),
             QStringLiteral("Move every entry to the mean of its points once more, without splitting"));
}

void LbgTest::runLbgToTheStepLimitBox() {
    CRunningApp app;
    QVERIFY(app.Started());
    theApp.Session().SetRunPace(0);
    app.NewExperiment("2000", "6");
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    app.Settle();
    QVERIFY(app.MenuItem("&Edit", kLbgItem)->isEnabled());
    bool bCheckedAtBox = false;
    // The menu item's check mark has to be read while the message is being shown, since by the end
    // of the run it is cleared again. The lambda writes to a local by reference and is taken off
    // below, so a later message can't change the flag.
    app.messages.onShow = [&](const CRecordingMessageHost::Message&) {
        bCheckedAtBox = app.MenuItem("&Edit", kLbgItem)->isChecked();
    };
    app.Key(Qt::Key_F5, Qt::ShiftModifier);
    QTRY_COMPARE(app.messages.Texts(), std::vector<std::string>{"Am atins numarul maxim de pasi!"});
    app.messages.onShow = nullptr;
    QVERIFY(bCheckedAtBox);
    // After the box the last size is iterated by the rule, then the run ends there.
    QTRY_VERIFY_WITH_TIMEOUT(!pDoc->IsRunning(), 30000);
    app.Settle();
    QCOMPARE(pDoc->m_nStep, 6);
    QVERIFY(pDoc->m_nIteration > 0);
    // The run ended because the rule was satisfied. This holds for the default epsilon and cap,
    // which the session must still have here.
    QVERIFY(!pDoc->WantsIteration(CSessionSettings::kDefaultLbgEpsilon, CSessionSettings::kDefaultLbgCap));
    QVERIFY(!app.MenuItem("&Edit", kLbgItem)->isChecked());
    // Counted over the document's recorded operations, each flag adding 0 or 1, so iterations made
    // after earlier steps count too.
    std::size_t nIterations = 0;
    for (const auto& op : pDoc->GetOperations())
        nIterations += op.bIteration;
    QVERIFY(nIterations > 5);
}

// The same points file, run to the step limit by the window's Run LBG and by
// lobu-run's iterations by the same rule, on the same area: the same saved file.
void LbgTest::runLbgOnAFileSavesWhatTheBatchRunnerSaves() {
    const QString lobuRun = qEnvironmentVariable("LOBU_RUN");
    if (lobuRun.isEmpty())
        QSKIP("LOBU_RUN names no batch runner");
    // Declared before the app, so it is destroyed after it, and the folder with its files outlasts
    // the window that uses them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath("moons.csv");
    QVERIFY(QFile::copy(QString::fromStdString(CLobuApp::DataFolder()) + "/moons.csv", data));
    CRunningApp app;
    QVERIFY(app.Started());
    theApp.Session().SetRunPace(0);
    app.files.answers.push_back(data.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(app.Active()->windowTitle(), QString("moons.csv"));
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    // A file's experiment keeps the default step limit; a smaller one keeps the run short.
    constexpr int kSteps = 6;
    pDoc->m_nMaxSteps = kSteps;
    app.Key(Qt::Key_F5, Qt::ShiftModifier);
    QTRY_COMPARE(app.messages.Texts(), std::vector<std::string>{"Am atins numarul maxim de pasi!"});
    QTRY_VERIFY_WITH_TIMEOUT(!pDoc->IsRunning(), 30000);
    app.Settle();
    QCOMPARE(pDoc->m_nStep, kSteps);
    QVERIFY(pDoc->m_nIteration > 0);

    const QString saved = dir.filePath("window.lobu");
    app.files.answers.push_back(saved.toStdString());
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(app.Active()->windowTitle(), QString("window.lobu"));
    // Still the one message from the step limit: saving added none.
    QCOMPARE(app.messages.Texts(), std::vector<std::string>{"Am atins numarul maxim de pasi!"});

    const QString batch = dir.filePath("run.lobu");
    QProcess run;
    // The options repeat what the window used: its seed, area and step limit, and the default rule
    // of 100 iterations and 0.001. A change to those defaults has to be made here too.
    run.start(lobuRun,
              {"--seed", QString::number(kSeed), "--input", data, "--width", QString::number(pDoc->m_nWidth),
               "--height", QString::number(pDoc->m_nHeight), "--max-steps", QString::number(kSteps),
               "--lloyd", "100", "--converge", "0.001", "--save", batch});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    const QByteArray window = ReadAll(saved);
    // Shows that the window's file was read and reaches the last step; two unreadable files would
    // otherwise compare as equal.
    QVERIFY(window.contains("\n# step 6\n"));
    QCOMPARE(window, ReadAll(batch));
}

void LbgTest::ruleFromTheSettings_data() {
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<double>("epsilon");
    QTest::addColumn<int>("cap");
    QTest::newRow("none") << QByteArray() << 0.001 << 100;
    QTest::newRow("both") << QByteArray("LbgEpsilon=0.05\nLbgIterations=7\n") << 0.05 << 7;
    // Zero is a valid epsilon and is kept, while the missing cap falls back to 100.
    QTest::newRow("an epsilon of 0") << QByteArray("LbgEpsilon=0\n") << 0.0 << 100;
    QTest::newRow("out of range") << QByteArray("LbgEpsilon=-1\nLbgIterations=0\n") << 0.001 << 100;
    // Number parsers commonly accept "nan" as a double, so this row covers more than unreadable
    // text: the default must win here as well.
    QTest::newRow("not numbers") << QByteArray("LbgEpsilon=nan\nLbgIterations=x\n") << 0.001 << 100;
}

void LbgTest::ruleFromTheSettings() {
    QFETCH(QByteArray, entries);
    QFETCH(double, epsilon);
    QFETCH(int, cap);
    const QString strFile =
        CQtProfile("Local AppWizard-Generated Applications", theApp.m_strAppName).FileName();
    QVERIFY(QDir().mkpath(QFileInfo(strFile).absolutePath()));
    QFile file(strFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Settings]\n" + entries);
    file.close();
    // Values that no row expects, so the comparisons pass only if starting the app has replaced
    // both, even where the defaults are expected.
    theApp.Session().SetLbgRule(123, 45);
    {
        CRunningApp app;
        QVERIFY(app.Started());
        // QCOMPARE allows doubles a small relative difference; for the row expecting 0 only
        // exactly 0 passes.
        QCOMPARE(theApp.Session().dLbgEpsilon, epsilon);
        QCOMPARE(theApp.Session().nLbgCap, cap);
    }
    // Removed once the app is gone, so that later tests don't start with this row's entries.
    QVERIFY(QFile::remove(strFile));
}

QTEST_MAIN(LbgTest)
#include "LbgTest.moc"
