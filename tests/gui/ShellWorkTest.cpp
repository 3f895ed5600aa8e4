// The window's commands for a lecture beyond the key table: a presenter's keys in
// the view, File > Examples, the folders and filters the file dialogs propose, and
// long work that shows its progress and can be stopped without a trace.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "DocSnapshot.h"
#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/Progress.h"
#include "framework/qt/QtProgressHost.h"
#include "resources/resource.h"

using namespace shelltest;

namespace {

// The clock set in init returns this one number, so experiments that seed from the time get the
// same seed in each run.
constexpr std::uint32_t kSeed = 20260316;

// The folder expected when no save folder is remembered: the user's documents folder if it exists,
// otherwise the home folder. Expectations are built from it because the path differs between
// machines.
std::string DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return (QFileInfo(documents).isDir() ? documents : QDir::homePath()).toStdString();
}

// Finds the submenu by its object name, so its visible title may change freely. Null if the File
// pop-up or the submenu is absent, which the callers check first.
QMenu* ExamplesMenu() {
    QMenu* pFile = CRunningApp::Popup("&File");
    return pFile ? pFile->findChild<QMenu*>("ExamplesMenu") : nullptr;
}

QStringList Texts(QMenu* pMenu) {
    QStringList out;
    for (QAction* a : pMenu->actions())
        out << a->text();
    return out;
}

// Presses the progress box's Cancel as soon as the box shows; counts the boxes seen.
class CCancelWhenShown {
public:
    CCancelWhenShown() {
        // A zero interval fires whenever the event loop is run. The key press that starts the work
        // returns only when the work is over, so Cancel has to come from events handled while it
        // is under way.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QProgressDialog* pDialog = AfxGetQtProgressHost().GetDialog();
            if (pDialog && pDialog->isVisible()) {
                ++m_nSeen;
                // The label is copied before cancel, while the box still shows the text of the
                // running work.
                m_text = pDialog->labelText();
                pDialog->cancel();
                // Stopping after the first visible box keeps the count at one at most, so a Seen
                // of 0 means that the box never appeared.
                m_timer.stop();
            }
        });
        m_timer.start();
    }
    int Seen() const { return m_nSeen; }
    QString Text() const { return m_text; }

private:
    // The connection has no receiver object and its lambda uses this object, so it must end with
    // it; as a member, the timer is destroyed together with the object and takes the connection
    // along.
    QTimer m_timer;
    int m_nSeen = 0;
    QString m_text;
};

} // namespace

// Tests of long work follow one pattern: snapshot the document, set the progress box's delay to
// zero, press the key, then compare. The folder tests instead queue file dialog answers and read
// the proposals recorded in files.seen. The clock, the progress host and the delay are shared by
// the whole process, so init sets them and cleanup puts them back for each test, whatever its
// outcome.
class ShellWorkTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        std::printf("seed %u\n", kSeed);
        AfxSetClock([] { return kSeed; });
        CQtProgressHost::SetShowAfter(CQtProgressHost::kDefaultShowAfterMs);
        // The window's progress box, as the program's start installs it.
        AfxSetProgressHost(&AfxGetQtProgressHost());
    }
    // The test's CRunningApp is already destroyed here, so the progress host can be taken away.
    // Resetting the delay matters because several tests set it to 0 and may stop early at a failed
    // check.
    void cleanup() {
        AfxSetProgressHost(nullptr);
        AfxSetClock({});
        CQtProgressHost::SetShowAfter(CQtProgressHost::kDefaultShowAfterMs);
        VerifyNoWindowsLeft();
    }
    void presenterKeys_data();
    void presenterKeys();
    void examplesListTheDataFolder();
    void examplesOpenAsOpenDoes();
    void openOffersExperimentsAndPoints();
    void saveAsProposesTheLastFolderNeverTheShippedOne();
    void lastSaveFolderKeptBetweenRuns();
    void cancelledStepLeavesTheDocumentAsItWas();
    void cancelledUndoLeavesTheDocumentAsItWas();
    void cancelledExportLeavesNoFile_data();
    void cancelledExportLeavesNoFile();
    void exportWithTheBoxShownCompletes();
};

// With the test standing at step 2, a result of 3 means the key stepped, 1 that it undid, and 2
// that it was ignored. The keypad row must act like the plain Page Down although its event carries
// an extra modifier.
void ShellWorkTest::presenterKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("stepAfter"); // from step 2
    QTest::newRow("Page Down steps") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 3;
    QTest::newRow("Right steps") << int(Qt::Key_Right) << int(Qt::NoModifier) << 3;
    QTest::newRow("Space steps") << int(Qt::Key_Space) << int(Qt::NoModifier) << 3;
    QTest::newRow("keypad Page Down steps") << int(Qt::Key_PageDown) << int(Qt::KeypadModifier) << 3;
    QTest::newRow("Page Up undoes") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << 1;
    QTest::newRow("Left undoes") << int(Qt::Key_Left) << int(Qt::NoModifier) << 1;
    QTest::newRow("Shift+Space is another key") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << 2;
    QTest::newRow("Ctrl+Right is another key") << int(Qt::Key_Right) << int(Qt::ControlModifier) << 2;
    QTest::newRow("Down is no presenter key") << int(Qt::Key_Down) << int(Qt::NoModifier) << 2;
}

void ShellWorkTest::presenterKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, stepAfter);
    CRunningApp app;
    QVERIFY(app.Started());
    app.NewExperiment("300", "12");
    app.Key(Qt::Key_C, Qt::ControlModifier);
    app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(CRunningApp::ActiveDoc()->m_nStep, 2);
    // Step 1 as the key table's Ctrl+Z gives it back, for the undo keys.
    QWidget* pView = app.Active()->GetViewWidget();
    pView->setFocus();
    // Sent to the view itself and not through Key, which would pick whichever widget has the
    // focus. The separate Settle does what Key would have done afterwards.
    QTest::keyClick(pView, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    app.Settle();
    QCOMPARE(CRunningApp::ActiveDoc()->m_nStep, stepAfter);
    QVERIFY(app.messages.messages.empty());
}

void ShellWorkTest::examplesListTheDataFolder() {
    CRunningApp app;
    QVERIFY(app.Started());
    QMenu* pExamples = ExamplesMenu();
    QVERIFY(pExamples);
    // After the Parts' own items of the File pop-up.
    const QList<QAction*> file = app.Popup("&File")->actions();
    QCOMPARE(file.back()->menu(), pExamples);
    QCOMPARE(file[file.size() - 2]->isSeparator(), true);
    QCOMPARE(file[file.size() - 3]->text(), QString("Print Previe&w"));

    // The menu is filled when it is about to show, so the signal stands in for opening it.
    emit pExamples->aboutToShow();
    QStringList expected;
    for (const QFileInfo& f : QDir(QString::fromStdString(CLobuApp::DataFolder()))
                                  .entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        expected << f.fileName();
    // Without this, two empty lists would compare equal and the test would pass on a missing data
    // folder.
    QVERIFY(expected.contains("moons.csv"));
    QCOMPARE(Texts(pExamples), expected);

    // Files added to the folder appear the next time it opens; none: a word, disabled.
    QTemporaryDir dir;
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // subfolder made below must not be listed, since the menu offers files.
    QFile(dir.filePath("b & c.txt")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("A.png")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("folder");
    CMainFrame::FillExamplesMenu(pExamples, dir.path().toStdString());
    // The ampersand in the file name is doubled in the menu text, otherwise the menu would take it
    // as the mark of a shortcut letter.
    QCOMPARE(Texts(pExamples), (QStringList{"A.png", "b && c.txt"}));
    QTemporaryDir empty;
    CMainFrame::FillExamplesMenu(pExamples, empty.path().toStdString());
    QCOMPARE(pExamples->actions().size(), 1);
    QVERIFY(!pExamples->actions()[0]->isEnabled());
}

void ShellWorkTest::examplesOpenAsOpenDoes() {
    CRunningApp app;
    QVERIFY(app.Started());
    QMenu* pExamples = ExamplesMenu();
    QVERIFY(pExamples);
    emit pExamples->aboutToShow();
    QAction* pMoons = app.ItemOf(pExamples, "moons.csv");
    QVERIFY(pMoons);
    pMoons->trigger();
    app.Settle();
    QCOMPARE(app.Active()->windowTitle(), QString("moons.csv"));
    QCOMPARE(CRunningApp::ActiveDoc()->m_nPoints, 300);
    QVERIFY(CRunningApp::ActiveDoc()->m_bDataFile);
    QVERIFY(app.files.seen.empty());
    // Again: the window already showing it comes to the front.
    app.Frame()->MDIActivate(app.Children()[0]);
    app.Settle();
    pMoons->trigger();
    app.Settle();
    QCOMPARE(app.DocumentCount(), std::size_t(2));
    QCOMPARE(app.Active()->windowTitle(), QString("moons.csv"));
}

void ShellWorkTest::openOffersExperimentsAndPoints() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.files.answers.push_back(""); // Cancel
    app.Key(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(app.files.seen.size(), 1u);
    QVERIFY(app.files.seen[0].bOpen);
    QCOMPARE(app.files.seen[0].nIDSTitle, AFX_IDS_OPENFILE);
    QCOMPARE(
        app.files.seen[0].filters,
        (std::vector<std::string>{"Experiments and points (*.lobu *.csv *.txt)",
                                  "Pictures and sounds (*.png *.jpg *.jpeg *.bmp *.gif *.pgm *.ppm *.wav)",
                                  "All Files (*.*)"}));
}

// The answers are used in order, one for each file dialog, and an empty one cancels it. A
// cancelled Save As still records its proposal, so the test can read the folder without writing a
// file.
void ShellWorkTest::saveAsProposesTheLastFolderNeverTheShippedOne() {
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    const std::string data = CLobuApp::DataFolder();
    QVERIFY(!data.empty());
    // An example opened from the shipped folder: its name as an experiment, in the
    // documents folder, not beside the data (read-only once installed).
    app.files.answers = {data + "/ring.csv", ""};
    app.Key(Qt::Key_O, Qt::ControlModifier);
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(app.files.seen.size(), 2u);
    QCOMPARE(app.files.seen[1].proposed, DocumentsFolder() + "/ring.lobu");
    QCOMPARE(app.files.seen[1].filters,
             (std::vector<std::string>{"lobu experiments (*.lobu)", "All Files (*.*)"}));

    // Saved somewhere: that folder is proposed from now on, for new documents too.
    const std::string saved = dir.filePath("lesson.lobu").toStdString();
    app.files.answers = {saved};
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(QString::fromStdString(saved)));
    app.files.answers = {data + "/moons.csv", ""};
    app.Key(Qt::Key_O, Qt::ControlModifier);
    app.Key(Qt::Key_S, Qt::ControlModifier);
    // The example again comes from the shipped folder, yet the proposal now uses the folder of
    // lesson.lobu, with the name moons and the experiment's extension.
    QCOMPARE(app.files.seen.back().proposed, dir.filePath("moons.lobu").toStdString());
    app.files.answers = {""};
    app.Key(Qt::Key_N, Qt::ControlModifier);
    app.Key(Qt::Key_S, Qt::ControlModifier);
    // Opened files use up no number: after Lobu1 at start-up and several files opened, the first
    // New is Lobu2.
    QCOMPARE(app.files.seen.back().proposed, dir.filePath("Lobu2.lobu").toStdString());
    // A saved experiment's own file is proposed where it is.
    app.files.answers = {saved, ""};
    app.Key(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(app.Active()->windowTitle(), QString("lesson.lobu"));
    app.Frame()->OnCommand(ID_FILE_SAVE_AS);
    app.Settle();
    QCOMPARE(app.files.seen.back().proposed, saved);
    QVERIFY(app.messages.messages.empty());
}

// Three starts one after another. The blocks end the first two before the next begins, as they all
// run the same theApp; what passes between them is what SaveStdProfileSettings wrote.
void ShellWorkTest::lastSaveFolderKeptBetweenRuns() {
    QTemporaryDir dir;
    {
        CRunningApp app;
        QVERIFY(app.Started());
        app.files.answers = {dir.filePath("first.lobu").toStdString()};
        app.Key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFileInfo::exists(dir.filePath("first.lobu")));
        // What the program's end writes.
        theApp.SaveStdProfileSettings();
    }
    {
        CRunningApp app;
        QVERIFY(app.Started());
        app.files.answers = {""};
        app.Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(app.files.seen.back().proposed, dir.filePath("Lobu1.lobu").toStdString());
        theApp.SaveStdProfileSettings();
    }
    // A folder gone since: the documents folder again.
    const QString gone = dir.path();
    dir.remove();
    CRunningApp app;
    QVERIFY(app.Started());
    app.files.answers = {""};
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(app.files.seen.back().proposed, DocumentsFolder() + "/Lobu1.lobu");
    QVERIFY(!QFileInfo::exists(gone));
}

// A stopped step must leave nothing behind, either in what the snapshot compares or in the
// operations, the undo memory and the curve, which are saved and compared separately.
void ShellWorkTest::cancelledStepLeavesTheDocumentAsItWas() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.NewExperiment("2000", "12");
    for (int i = 0; i < 3; ++i)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    const DocSnapshot before(*pDoc);
    const std::vector<CLobuDoc::COperation> starts = pDoc->GetOperations();
    const std::size_t nUndoBytes = pDoc->UndoBytes();
    const CurveData curve = pDoc->GetCurve();

    // With no delay the box shows even for quick work, so the outcome does not depend on the speed
    // of the machine.
    CQtProgressHost::SetShowAfter(0);
    {
        CCancelWhenShown cancel;
        app.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(cancel.Seen(), 1);
        // Three steps are done, so the stopped one is the fourth.
        QCOMPARE(cancel.Text(), QString("Step 4..."));
    }
    QVERIFY(!AfxGetQtProgressHost().GetDialog());
    // Diff gives an empty text for equal snapshots. Comparing texts instead of a flag makes a
    // failure print what differs.
    QCOMPARE(QString::fromStdString(before.Diff(DocSnapshot(*pDoc))), QString());
    QVERIFY(pDoc->GetOperations() == starts);
    QCOMPARE(pDoc->UndoBytes(), nUndoBytes);
    QVERIFY(pDoc->GetCurve() == curve);
    QVERIFY(app.messages.messages.empty());

    // The step not stopped is the very step the stopped one would have been.
    CQtProgressHost::SetShowAfter(CQtProgressHost::kDefaultShowAfterMs);
    app.Key(Qt::Key_C, Qt::ControlModifier);
    const DocSnapshot stepped(*pDoc);
    // The fourth step is taken, undone and taken again; both results must agree, and the count
    // ends at 4.
    app.Key(Qt::Key_Z, Qt::ControlModifier);
    app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QString::fromStdString(stepped.Diff(DocSnapshot(*pDoc))), QString());
    QCOMPARE(pDoc->m_nStep, 4);
}

// Undo can be long work too. Stopped halfway, it must leave the document at step 4, with its
// operations intact and undo still available.
void ShellWorkTest::cancelledUndoLeavesTheDocumentAsItWas() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.NewExperiment("2000", "12");
    for (int i = 0; i < 4; ++i)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    const DocSnapshot before(*pDoc);
    const std::vector<CLobuDoc::COperation> starts = pDoc->GetOperations();
    CQtProgressHost::SetShowAfter(0);
    {
        CCancelWhenShown cancel;
        app.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(cancel.Seen(), 1);
    }
    QCOMPARE(QString::fromStdString(before.Diff(DocSnapshot(*pDoc))), QString());
    QVERIFY(pDoc->GetOperations() == starts);
    QVERIFY(pDoc->CanUndo());
}

// The rows differ just in the file name; Ctrl+E is the key for all three.
void ShellWorkTest::cancelledExportLeavesNoFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("animation") << "steps.gif";
    QTest::newRow("PNG picture") << "picture.png";
    QTest::newRow("SVG picture") << "picture.svg";
}

void ShellWorkTest::cancelledExportLeavesNoFile() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    // Enough links that the drawing asks for a stop on the way.
    app.NewExperiment("10000", "12");
    for (int i = 0; i < 4; ++i)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    const DocSnapshot before(*pDoc);
    CQtProgressHost::SetShowAfter(0);
    app.files.answers = {dir.filePath(name).toStdString()};
    {
        CCancelWhenShown cancel;
        app.Key(Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(cancel.Seen(), 1);
    }
    // The folder was empty at the start, so anything in it now comes from the export. Hidden
    // entries are listed as well, so a partial file under a hidden name would also fail.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(QString::fromStdString(before.Diff(DocSnapshot(*pDoc))), QString());
    QVERIFY(app.messages.messages.empty());
}

// The counterpart of the cancelled exports: the box appears but nobody presses Cancel, and the
// file must be written.
void ShellWorkTest::exportWithTheBoxShownCompletes() {
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    app.NewExperiment("2000", "12");
    for (int i = 0; i < 3; ++i)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    CQtProgressHost::SetShowAfter(0);
    bool bShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The box exists only while the work runs, so its visibility is noted from a timer during
        // the export. Once true the flag stays true, even if a later tick finds the box hidden.
        if (QProgressDialog* p = AfxGetQtProgressHost().GetDialog())
            bShown = bShown || p->isVisible();
    });
    watch.start(0);
    const QString path = dir.filePath("steps.gif");
    app.files.answers = {path.toStdString()};
    app.Key(Qt::Key_E, Qt::ControlModifier);
    watch.stop();
    QVERIFY(bShown);
    QVERIFY(!AfxGetQtProgressHost().GetDialog());
    QVERIFY(QFileInfo(path).size() > 0);
    QVERIFY(app.messages.messages.empty());
}

QTEST_MAIN(ShellWorkTest)
#include "ShellWorkTest.moc"
