// Run / Pause and Undo step in the window: a run that stops at the step-limit box,
// the commands and events that pause it, a window closed while it runs, and an
// undone step given back with its picture.
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Seeding every test alike makes its experiments repeatable from run to run.
constexpr std::uint32_t kSeed = 20260316;
// The whole item text is the lookup key, with the tab and the shortcut after it, so a changed
// shortcut breaks the lookup too.
const QString kRunItem = QStringLiteral("Run / Pause\tF5");
const QString kUndoItem = QStringLiteral("Undo step\tCtrl+Z");

// Grabs the active view as it is drawn now. Converting to one format without alpha lets two grabs
// be compared pixel by pixel.
QImage ViewPicture() {
    return CRunningApp::Active()->GetViewWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Drives the real window through keys, menu items and command IDs, then reads the document and the
// recorded message boxes. A test makes its own CRunningApp, but theApp and its session are shared
// by them all. Starting the application loads the run pace from the settings, so a test that needs
// a certain pace sets it after Started().
class RunUndoTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and every data row, so no row inherits the clock of the
    // one before.
    void init() { SeedTheClock(kSeed); }
    void cleanup() { EndSeededTest(); }
    void f5RunsToTheStepLimitBox();
    void pausedBy_data();
    void pausedBy();
    void pausedByABoxOfAnotherWindow();
    void closedWhileItRuns();
    void undoGivesBackTheStepAndItsPicture();
    void menuItemPrompts();
    void paceFromTheSettings_data();
    void paceFromTheSettings();
};

void RunUndoTest::f5RunsToTheStepLimitBox() {
    CRunningApp app;
    QVERIFY(app.Started());
    theApp.Session().SetRunPace(0);
    app.NewExperiment("2000", "6");
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    QVERIFY(app.MenuItem("&Edit", kRunItem)->isEnabled());
    bool bCheckedAtBox = false;
    // No step count is -1, so a box that never shows cannot pass the comparison with 6.
    std::int32_t nStepAtBox = -1;
    // Looks at the document and the menu while the box is up. After the box the run is over and
    // the check mark gone, so this state can be caught nowhere else.
    app.messages.onShow = [&](const CRecordingMessageHost::Message&) {
        nStepAtBox = pDoc->m_nStep;
        bCheckedAtBox = app.MenuItem("&Edit", kRunItem)->isChecked();
    };
    app.Key(Qt::Key_F5);
    QTRY_COMPARE(app.messages.Texts(), std::vector<std::string>{"Am atins numarul maxim de pasi!"});
    // The callback refers to locals declared after app, which are destroyed before it, so it must
    // not stay installed.
    app.messages.onShow = nullptr;
    QCOMPARE(nStepAtBox, 6);
    QVERIFY(bCheckedAtBox);
    app.Settle();
    QCOMPARE(pDoc->m_nStep, 6);
    QVERIFY(!pDoc->IsRunning());
    QVERIFY(!app.MenuItem("&Edit", kRunItem)->isChecked());
}

// stepAfter counts from the one step the run has made when the action comes. F5 merely pauses and
// leaves 1, a next step makes it 2, undo takes it back to 0, a new experiment starts at 0, and
// closing a second window changes nothing.
void RunUndoTest::pausedBy_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("stepAfter");
    QTest::newRow("F5 again") << "F5" << 1;
    QTest::newRow("next step key") << "Ctrl+C" << 2;
    QTest::newRow("next step button") << "button" << 2;
    QTest::newRow("undo step key") << "Ctrl+Z" << 0;
    QTest::newRow("new experiment") << "Ctrl+X" << 0;
    QTest::newRow("another window of the document closed") << "close" << 1;
}

void RunUndoTest::pausedBy() {
    QFETCH(QString, action);
    QFETCH(int, stepAfter);
    CRunningApp app;
    QVERIFY(app.Started());
    app.NewExperiment("500", "12");
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    // With a second window on the document, closing the active one leaves the document open, and
    // pDoc can still be read at the end.
    if (action == "close") {
        app.MenuItem("&Window", "&New Window")->trigger();
        app.Settle();
    }
    // One step at once, the next one a minute later: the run is between its steps.
    theApp.Session().SetRunPace(60000);
    app.Key(Qt::Key_F5);
    // The step comes from the event loop, not from within the key press, hence the wait.
    QTRY_COMPARE(pDoc->m_nStep, 1);
    QVERIFY(pDoc->IsRunning());
    if (action == "F5")
        app.Key(Qt::Key_F5);
    else if (action == "Ctrl+C")
        app.Key(Qt::Key_C, Qt::ControlModifier);
    else if (action == "button")
        app.Button(ID_NEXT_STEP)->trigger();
    else if (action == "Ctrl+Z")
        app.Key(Qt::Key_Z, Qt::ControlModifier);
    else if (action == "Ctrl+X")
        app.NewExperiment("500", "12");
    else
        app.Active()->close();
    app.Settle();
    QVERIFY(!pDoc->IsRunning());
    QCOMPARE(pDoc->m_nStep, stepAfter);
    QVERIFY(app.messages.messages.empty());
}

void RunUndoTest::pausedByABoxOfAnotherWindow() {
    CRunningApp app;
    QVERIFY(app.Started());
    theApp.Session().SetRunPace(0);
    app.NewExperiment("500", "12");
    CMDIChildWnd* pFirst = app.Active();
    CLobuDoc* pFirstDoc = CRunningApp::ActiveDoc();
    // The second document has a limit of 1 step against 12 for the first, so its box comes while
    // the first still has steps to make.
    app.Key(Qt::Key_N, Qt::ControlModifier);
    app.NewExperiment("500", "1");
    CMDIChildWnd* pSecond = app.Active();
    // Both runs start before either steps: the second stops at its first step with
    // its step-limit box, and the first stops as it sees the box.
    app.Frame()->MDIActivate(pFirst);
    // Sent straight to the frame: app.Key would let the event loop run, and the first run would
    // step before the second has started.
    QVERIFY(app.Frame()->OnCommand(ID_RUN_PAUSE));
    app.Frame()->MDIActivate(pSecond);
    QVERIFY(app.Frame()->OnCommand(ID_RUN_PAUSE));
    QTRY_VERIFY(!pFirstDoc->IsRunning());
    app.Settle();
    QCOMPARE(app.messages.Texts(), std::vector<std::string>{"Am atins numarul maxim de pasi!"});
    // At least one step shows that the first run was going; fewer than 12 shows that the box
    // stopped it and not its own limit.
    QVERIFY(pFirstDoc->m_nStep >= 1 && pFirstDoc->m_nStep < 12);
}

void RunUndoTest::closedWhileItRuns() {
    CRunningApp app;
    QVERIFY(app.Started());
    theApp.Session().SetRunPace(0);
    app.NewExperiment("10000", "20");
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    // Pressed without waiting for the event loop to fall idle, which it does not while running.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    // Two steps prove that the run goes on by itself after its first one.
    QTRY_VERIFY(pDoc->m_nStep >= 2);
    QVERIFY(pDoc->IsRunning());
    app.Active()->close();
    app.Settle();
    // The document goes with its last window, so pDoc must not be read from here on.
    QCOMPARE(app.DocumentCount(), 0u);
    QVERIFY(app.messages.messages.empty());
}

void RunUndoTest::undoGivesBackTheStepAndItsPicture() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.NewExperiment("3000", "12");
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    QVERIFY(!app.MenuItem("&Edit", kUndoItem)->isEnabled());
    const DocSnapshot atStart(*pDoc);
    const QImage startPicture = ViewPicture();
    for (int s = 0; s < 5; ++s)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    const DocSnapshot before(*pDoc);
    const QImage beforePicture = ViewPicture();
    app.Key(Qt::Key_C, Qt::ControlModifier);
    const DocSnapshot after(*pDoc);
    const QImage afterPicture = ViewPicture();
    // If the sixth step left the picture as it was, the picture comparisons below would prove
    // nothing.
    QVERIFY(beforePicture != afterPicture);

    QVERIFY(app.MenuItem("&Edit", kUndoItem)->isEnabled());
    app.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(DocSnapshot(*pDoc).Diff(before), std::string());
    QCOMPARE(ViewPicture(), beforePicture);
    app.Key(Qt::Key_C, Qt::ControlModifier);
    // The step made again must equal the one undone, so undo has to bring back whatever a step
    // depends on, not just the visible result.
    QCOMPARE(DocSnapshot(*pDoc).Diff(after), std::string());
    QCOMPARE(ViewPicture(), afterPicture);

    // Alt+Backspace undoes too; back to the start, where there is nothing more to undo.
    for (int s = 0; s < 6; ++s)
        app.Key(Qt::Key_Backspace, Qt::AltModifier);
    // Six undos match the steps standing: five, plus the sixth that was undone and made again.
    QCOMPARE(DocSnapshot(*pDoc).Diff(atStart), std::string());
    QCOMPARE(ViewPicture(), startPicture);
    QVERIFY(!app.MenuItem("&Edit", kUndoItem)->isEnabled());
    // With nothing left to undo the key must change nothing and raise no box.
    app.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(DocSnapshot(*pDoc).Diff(atStart), std::string());
    QVERIFY(app.messages.messages.empty());
}

void RunUndoTest::menuItemPrompts() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.NewExperiment("100", "12");
    // Gives Undo a step to take back.
    app.Key(Qt::Key_C, Qt::ControlModifier);
    QMenu* pMenu = app.Popup("&Edit");
    QVERIFY(pMenu);
    app.Frame()->menuBar()->setActiveAction(pMenu->menuAction());
    QTRY_VERIFY(pMenu->isVisible());
    const std::pair<QString, QString> rows[] = {
        {kUndoItem, "Undo the last action"},
        {kRunItem, "Run the steps one after another, or pause the run"},
    };
    for (const auto& [item, prompt] : rows) {
        QAction* pItem = app.ItemOf(pMenu, item);
        QVERIFY(pItem);
        // Highlights the item as the pointer would, without running it.
        pMenu->setActiveAction(pItem);
        QCOMPARE(app.StatusText(), prompt);
    }
    pMenu->close();
    app.Frame()->menuBar()->setActiveAction(nullptr);
    QTRY_VERIFY(!pMenu->isVisible());
}

// 0 is a valid pace and is kept; a negative number, a word or a missing entry gives the default.
void RunUndoTest::paceFromTheSettings_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("pace");
    QTest::newRow("absent") << QByteArray() << CSessionSettings::kDefaultRunPace;
    QTest::newRow("set") << QByteArray("RunPace=250") << 250;
    QTest::newRow("none") << QByteArray("RunPace=0") << 0;
    QTest::newRow("negative") << QByteArray("RunPace=-5") << CSessionSettings::kDefaultRunPace;
    QTest::newRow("not a number") << QByteArray("RunPace=fast") << CSessionSettings::kDefaultRunPace;
}

void RunUndoTest::paceFromTheSettings() {
    QFETCH(QByteArray, entry);
    QFETCH(int, pace);
    // CQtProfile itself names the file, so the entry is written where the starting application
    // looks for it.
    const QString strFile =
        CQtProfile("Local AppWizard-Generated Applications", theApp.m_strAppName).FileName();
    QVERIFY(QDir().mkpath(QFileInfo(strFile).absolutePath()));
    QFile file(strFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Settings]\n" + entry + "\n");
    file.close();
    // Overwrites what an earlier row left, so the pace compared below has to come from the start
    // of the application.
    theApp.Session().SetRunPace(-1);
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QCOMPARE(theApp.Session().nRunPace, pace);
    }
    // Removed once the application is gone, so that later tests do not start with this pace.
    QVERIFY(QFile::remove(strFile));
}

QTEST_MAIN(RunUndoTest)
#include "RunUndoTest.moc"
