// The file commands: Save and Save As of a document that has no stored form,
// Open of any file and of the same file again, never emptying a file with
// content unasked, and the file-error texts.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/FileDialog.h"
#include "framework/qt/QtFileDialogHost.h"
#include "framework/qt/QtPrintHost.h"
#include "framework/qt/QtProfile.h"
#include "shell/lobu.h"

using namespace shelltest;

namespace {

// Where a save of a new document is proposed until something has been saved.
std::string DocumentsFolder() {
    // Qt can name a documents folder that does not exist; the home folder then takes its place.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return (QFileInfo(documents).isDir() ? documents : QDir::homePath()).toStdString();
}

// A failed read gives a marker text instead of an empty array, so a missing or locked file cannot
// pass for an emptied one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Replaces whatever the file held. The file is closed as f goes out of scope, so the data is there
// for the application once this returns. A failed open marks the test as failed but leaves just
// this helper.
void WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Runs fn on the next modal widget other than pBelow once it is up.
void WhenModal(const std::function<void(QWidget*)>& fn, QWidget* pBelow = nullptr) {
    // A modal dialog blocks the call that opens it, so this must be armed before the command is
    // sent; the timer then fires inside the dialog's own event loop. fn is copied, but the locals
    // it refers to must still be alive when it runs.
    QTimer::singleShot(0, [fn, pBelow] {
        QWidget* p = nullptr;
        (void)QTest::qWaitFor([&] {
            // While a question is on its way over an open dialog, that dialog is still the active
            // modal widget. Passing it as pBelow keeps the wait from ending on it.
            p = QApplication::activeModalWidget();
            return p && p != pBelow && p->isVisible();
        });
        // fn runs even if no widget came in time and then gets null, so callers have to test the
        // pointer; qobject_cast passes null through.
        fn(p && p != pBelow ? p : nullptr);
    });
}

} // namespace

class ShellFilesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void firstOpenShowsTheDataSets();
    void firstOpenFolderUntilAFolderIsUsed();
    void saveNewDocumentWritesZeroBytes();
    void saveNeverEmptiesAFileUnasked_data();
    void saveNeverEmptiesAFileUnasked();
    void saveAsOverAFileReplacesItsContentOnly();
    void openAnyFile_data();
    void openAnyFile();
    void openSameFileAgain_data();
    void openSameFileAgain();
    void fileErrors_data();
    void fileErrors();
    void saveAsDialogAsksBeforeReplacing();
    void recentFileListFollowsSaveSaveAsAndOpen();
    void fileMenuRunsTheKeysCommands();
};

void ShellFilesTest::saveNewDocumentWritesZeroBytes() {
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    const QString path = dir.filePath("first");
    // The queued name stands for the user's choice, so no dialog appears and the key press can
    // finish.
    app.files.answers.push_back(path.toStdString());
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(app.files.seen.size(), 1u);
    // A new document proposes its title as a saved experiment, in the documents folder.
    QCOMPARE(app.files.seen[0].proposed, DocumentsFolder() + "/Lobu1.lobu");
    QCOMPARE(app.files.seen[0].nIDSTitle, AFX_IDS_SAVEFILE);
    QVERIFY(!app.files.seen[0].bOpen);
    QCOMPARE(app.files.seen[0].filters,
             (std::vector<std::string>{"lobu experiments (*.lobu)", "All Files (*.*)"}));
    QVERIFY(QFile::exists(path));
    // The document has no stored form, so a successful save leaves an existing file of size 0.
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(app.ChildTitles(), QStringList{"first"});
    QCOMPARE(app.MainTitle(), QString("lobu - first"));

    // Again: the same file, no dialog.
    app.Button(ID_FILE_SAVE)->trigger();
    app.Settle();
    // Still one request: after the first save the path is known, and the toolbar's Save uses it.
    QCOMPARE(app.files.seen.size(), 1u);
    QCOMPARE(QFileInfo(path).size(), 0);
    QVERIFY(app.messages.messages.empty());
}

// The two rows differ in what would be lost: over a file with content Save turns into Save As,
// while an empty file has nothing to lose and is written directly.
void ShellFilesTest::saveNeverEmptiesAFileUnasked_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asks");
    QTest::newRow("file with content: Save asks") << QByteArray("keep me\n") << true;
    QTest::newRow("empty file: Save writes") << QByteArray() << false;
}

void ShellFilesTest::saveNeverEmptiesAFileUnasked() {
    QFETCH(QByteArray, content);
    QFETCH(bool, asks);
    QTemporaryDir dir;
    const QString path = dir.filePath("data.txt");
    WriteAll(path, content);
    CRunningApp app;
    QVERIFY(app.Started());
    app.files.answers.push_back(path.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(app.Active()->windowTitle(), QString("data.txt"));

    app.files.answers.push_back(""); // Cancel
    app.Key(Qt::Key_S, Qt::ControlModifier);
    // Open accounts for one request. Save adds a second for the file with content and none for the
    // empty one, whose queued answer stays unused.
    QCOMPARE(app.files.seen.size(), asks ? 2u : 1u);
    if (asks) {
        // Save As, proposing the document's own name as a saved experiment beside it.
        QCOMPARE(app.files.seen[1].proposed, dir.filePath("data.lobu").toStdString());
        QCOMPARE(app.files.seen[1].nIDSTitle, AFX_IDS_SAVEFILE);
    }
    // Holds for both rows: the cancelled Save As wrote nothing, and zero bytes over an empty file
    // leave it empty.
    QCOMPARE(ReadAll(path), content);
    QVERIFY(app.messages.messages.empty());
}

// Save As onto a link to a file with content: the file the link names is emptied,
// keeping its permissions; the link stays a link, and nothing else is left.
void ShellFilesTest::saveAsOverAFileReplacesItsContentOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.txt");
    const QString link = dir.filePath("link");
    WriteAll(path, "keep me\n");
    // Mode 0640. Under the common umask of 022 a newly made file would be 0644, so a save that
    // swapped in a new file instead of emptying this one would show.
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, perms));
    QVERIFY(QFile::link(path, link));
    CRunningApp app;
    QVERIFY(app.Started());
    app.files.answers.push_back(link.toStdString());
    QVERIFY(app.Frame()->OnCommand(ID_FILE_SAVE_AS));
    QVERIFY(app.messages.messages.empty());
    QCOMPARE(app.Active()->windowTitle(), QString("link"));
    QVERIFY(QFileInfo(link).isSymLink());
    // A save that replaced the link by a plain file would leave data.txt with its content; the
    // link must still name it, and the emptying must have gone through.
    QCOMPARE(QFileInfo(link).symLinkTarget(), path);
    QCOMPARE(ReadAll(path), QByteArray());
    // QFile::permissions also reports flags for the current user, which perms does not contain, so
    // the result is cut down to owner, group and others.
    QCOMPARE(QFile::permissions(path) &
                 (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
             perms);
    // Hidden and system entries are listed too, so that a temporary or backup file left by the
    // save would be found.
    QCOMPARE(
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"data.txt", "link"}));
}

void ShellFilesTest::openAnyFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("1 2 3\n");
    // The length is given because the data begins with a zero byte; without it QByteArray would
    // stop there and the row would be a second empty one.
    QTest::newRow("binary") << QByteArray("\x00\xff\x10garbage", 10);
}

void ShellFilesTest::openAnyFile() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("some file.bin");
    WriteAll(path, content);
    CRunningApp app;
    QVERIFY(app.Started());
    app.files.answers.push_back(path.toStdString());
    app.Button(ID_FILE_OPEN)->trigger();
    app.Settle();
    QCOMPARE(app.files.seen.size(), 1u);
    QCOMPARE(app.files.seen[0].nIDSTitle, AFX_IDS_OPENFILE);
    QVERIFY(app.files.seen[0].bOpen);
    // The opened file gets a window of its own after Lobu1, which stays open.
    QCOMPARE(app.ChildTitles(), (QStringList{"Lobu1", "some file.bin"}));
    QCOMPARE(app.MainTitle(), QString("lobu - some file.bin"));
    auto* pDoc = static_cast<CLobuDoc*>(app.Active()->GetActiveDocument());
    QCOMPARE(QString::fromStdString(pDoc->GetPathName()), path);
    // Whatever its bytes, such a file opens as an unmodified document without an experiment and
    // with 64 points.
    QVERIFY(!pDoc->m_bExperiment);
    QCOMPARE(pDoc->m_nPoints, 64);
    QVERIFY(!pDoc->IsModified());
    QCOMPARE(ReadAll(path), content);
    // Open does not count: the next New is Lobu2.
    app.Key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(app.Active()->windowTitle(), QString("Lobu2"));
}

// Three ways to name one file; the document already open must be found by the file and not by the
// text of its path.
void ShellFilesTest::openSameFileAgain_data() {
    QTest::addColumn<QString>("spelling");
    QTest::newRow("same path") << "data";
    QTest::newRow("with . and ..") << "sub/../data";
    QTest::newRow("symbolic link") << "link";
}

void ShellFilesTest::openSameFileAgain() {
    QFETCH(QString, spelling);
    QTemporaryDir dir;
    // The folder has to exist, or the path sub/../data would not resolve on disk.
    QDir(dir.path()).mkdir("sub");
    WriteAll(dir.filePath("data"), "x");
    QVERIFY(QFile::link(dir.filePath("data"), dir.filePath("link")));
    // A name that differs only in letter case is another file here.
    WriteAll(dir.filePath("DATA"), "y");
    CRunningApp app;
    QVERIFY(app.Started());
    app.files.answers.push_back(dir.filePath("data").toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    // Puts another window in front, so that finding data active again below proves that the second
    // Open activated it.
    app.Key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(app.Active()->windowTitle(), QString("Lobu2"));

    app.files.answers.push_back(dir.filePath(spelling).toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    // The list is the same as before the second Open, in the same order: no window was added or
    // remade.
    QCOMPARE(app.ChildTitles(), (QStringList{"Lobu1", "data", "Lobu2"}));
    QCOMPARE(app.Active()->windowTitle(), QString("data"));
    QCOMPARE(app.DocumentCount(), 3u);

    app.files.answers.push_back(dir.filePath("DATA").toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    // One more than the 3 of Lobu1, data and Lobu2, as DATA is opened as a separate document.
    QCOMPARE(app.DocumentCount(), 4u);
    QCOMPARE(app.Active()->windowTitle(), QString("DATA"));
}

// The same text serves a missing folder on Open and on Save, and another serves both a folder that
// refuses writing and a folder given as the file to open.
void ShellFilesTest::fileErrors_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("nIDText");
    QTest::newRow("open: no such file") << false << "missing" << 61858u;
    QTest::newRow("open: no such folder") << false << "nofolder/missing" << 61859u;
    QTest::newRow("save: no such folder") << true << "nofolder/x" << 61859u;
    QTest::newRow("save: folder not writable") << true << "locked/x" << 61861u;
    QTest::newRow("open: a folder") << false << "locked" << 61861u;
}

void ShellFilesTest::fileErrors() {
    QFETCH(bool, save);
    QFETCH(QString, name);
    QFETCH(uint, nIDText);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("locked");
    QString full = dir.filePath(name);
    if (name.startsWith("locked/")) {
        // Takes the write right from the folder, then tries it out: creating the probe file
        // succeeds just where the permissions do not bind.
        QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Permissions do not bind the superuser; a file system that refuses new files does.
        if (QFile(dir.filePath("locked/probe")).open(QIODevice::WriteOnly))
            full = "/sys/lobu-x";
    }
    CRunningApp app;
    QVERIFY(app.Started());
    app.files.answers.push_back(full.toStdString());
    // One message must come from either command, so both kinds of row share the checks below.
    app.Key(save ? Qt::Key_S : Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(app.messages.messages.size(), 1u);
    // The message names the path exactly as it was chosen, put in the place of %1.
    const QString expected = Str(nIDText).replace("%1", full);
    QCOMPARE(QString::fromStdString(app.messages.messages[0].text), expected);
    // nType also carries bits for the buttons; the mask leaves the icon to compare.
    QCOMPARE(app.messages.messages[0].nType & MB_ICONMASK, MB_ICONEXCLAMATION);
    // Nothing changed: one window, Lobu1, no path, no file left behind.
    QCOMPARE(app.ChildTitles(), QStringList{"Lobu1"});
    QCOMPARE(app.DocumentCount(), 1u);
    QVERIFY(app.Active()->GetActiveDocument()->GetPathName().empty());
    if (save)
        QVERIFY(!QFileInfo::exists(full));
    // Gives the owner the write right back before the temporary folder is removed with its
    // contents.
    QFile::setPermissions(dir.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void ShellFilesTest::firstOpenShowsTheDataSets() {
    CRunningApp app;
    QVERIFY(app.Started());
    const QString data = QString::fromStdString(CLobuApp::DataFolder());
    // The build tree's copy, where the installed folder lies relative to bin/.
    QCOMPARE(QFileInfo(data).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath() + "/../share/lobu/data").canonicalFilePath());
    // For this test the commands open a real Qt dialog instead of taking a queued answer. The host
    // is declared before the scope that installs it and so outlives it.
    CQtFileDialogHost qtFiles;
    CFileDialogHostScope scope(&qtFiles);
    QString folder;
    QStringList shown;
    WhenModal([&](QWidget* p) {
        auto* pDlg = qobject_cast<QFileDialog*>(p);
        if (!pDlg)
            return;
        folder = pDlg->directory().absolutePath();
        shown = pDlg->directory().entryList(QDir::Files, QDir::Name);
        pDlg->selectFile("moons.csv");
        // accept is protected in QFileDialog but public in QDialog. The cast makes the call
        // possible, and as the function is virtual, the file dialog's own version still runs.
        static_cast<QDialog*>(pDlg)->accept();
    });
    app.Key(Qt::Key_O, Qt::ControlModifier);
    // Both values stay empty if no file dialog came up, so this also proves that there was one.
    QCOMPARE(folder, data);
    QCOMPARE(shown, (QStringList{"anscombe.csv", "clusters.csv", "gradient.csv", "landscape.pgm", "moons.csv",
                                 "ring.csv", "tune.wav"}));
    // The set chosen there opens as an experiment on its points.
    QCOMPARE(app.Active()->windowTitle(), QString("moons.csv"));
    // 300 points come from the data set; a file that is not one gives 64, as openAnyFile shows.
    QCOMPARE(static_cast<CLobuDoc*>(app.Active()->GetActiveDocument())->m_nPoints, 300);
    QVERIFY(app.messages.messages.empty());
}

void ShellFilesTest::firstOpenFolderUntilAFolderIsUsed() {
    QTemporaryDir dir;
    const QString path = dir.filePath("notes");
    WriteAll(path, "notes\n");
    // The slash at the end makes the proposal a folder with no file name in it.
    const std::string data = CLobuApp::DataFolder() + "/";
    {
        CRunningApp app;
        QVERIFY(app.Started());
        // Answers are used in order, one for each Open: the first cancels, the second picks the
        // file, and the third Open, with none queued, is there for its proposal.
        app.files.answers = {"", path.toStdString()}; // Cancel, then a file elsewhere
        app.Key(Qt::Key_O, Qt::ControlModifier);
        app.Key(Qt::Key_O, Qt::ControlModifier);
        app.Key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(app.files.seen.size(), 3u);
        // A cancelled dialog used no folder; after a file was chosen the toolkit
        // remembers where.
        QCOMPARE(app.files.seen[0].proposed, data);
        QCOMPARE(app.files.seen[1].proposed, data);
        // An empty proposal leaves the choice of folder to the dialog.
        QCOMPARE(app.files.seen[2].proposed, std::string());
    }
    {
        // A new start begins afresh; a file saved somewhere uses a folder too.
        CRunningApp app;
        QVERIFY(app.Started());
        app.files.answers = {dir.filePath("saved").toStdString()};
        app.Key(Qt::Key_S, Qt::ControlModifier);
        app.Key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(app.files.seen.size(), 2u);
        QCOMPARE(app.files.seen[0].proposed, DocumentsFolder() + "/Lobu1.lobu");
        // The save alone was enough: this Open is the first of the new start, yet the data folder
        // is no longer proposed.
        QCOMPARE(app.files.seen[1].proposed, std::string());
    }
}

void ShellFilesTest::saveAsDialogAsksBeforeReplacing() {
    QTemporaryDir dir;
    const QString path = dir.filePath("taken.lobu");
    WriteAll(path, "old content");
    CRunningApp app;
    QVERIFY(app.Started());
    CQtFileDialogHost qtFiles;
    CFileDialogHostScope scope(&qtFiles);

    QString title, filter, proposed;
    QStringList filters;
    bool bAsked = false;
    // Armed before Ctrl+S, whose handling does not return until the dialog is closed. Everything
    // to be checked is copied to locals here, because the dialog is gone when the comparisons run.
    WhenModal([&](QWidget* p) {
        auto* pDlg = qobject_cast<QFileDialog*>(p);
        if (!pDlg)
            return;
        title = pDlg->windowTitle();
        filter = pDlg->selectedNameFilter();
        // fileNameEdit is the object name Qt's own dialog gives its name field. In a dialog
        // without it proposed stays empty, and the comparison below fails.
        if (auto* pEdit = pDlg->findChild<QLineEdit*>("fileNameEdit"))
            proposed = pEdit->text();
        // Armed before accept, which stays inside the question until it is answered. The file
        // dialog is passed as the widget below, since it remains the active modal one until the
        // box is up.
        WhenModal(
            [&](QWidget* pBox) {
                auto* pQuestion = qobject_cast<QMessageBox*>(pBox);
                bAsked = pQuestion != nullptr;
                if (pQuestion)
                    pQuestion->button(QMessageBox::Yes)->click();
            },
            pDlg);
        pDlg->setDirectory(dir.path());
        filters = pDlg->nameFilters();
        // Typed without its ending: taken becomes taken.lobu, which exists, and so the question
        // must come.
        pDlg->selectFile("taken");
        static_cast<QDialog*>(pDlg)->accept();
    });
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(title, QString("Save As"));
    // Saved experiments first, then every file; a bare name becomes a saved experiment.
    QCOMPARE(filter, QString("lobu experiments (*.lobu)"));
    QCOMPARE(filters, (QStringList{"lobu experiments (*.lobu)", "All Files (*)"}));
    QCOMPARE(proposed, QString("Lobu1.lobu"));
    QVERIFY(bAsked);
    // After Yes the old content is gone and the file is empty, as with every save of this
    // document.
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(app.Active()->windowTitle(), QString("taken.lobu"));
}

// Save, Save As and Open in the window put the file at the top of the recent-file
// list; a save that fails leaves the list alone.
void ShellFilesTest::recentFileListFollowsSaveSaveAsAndOpen() {
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b"), c = dir.filePath("c");
    WriteAll(c, "some bytes");
    CRunningApp app;
    QVERIFY(app.Started());
    QVERIFY(theApp.GetProfile());
    const CRecentFileList* pList = theApp.GetProfile()->GetRecentFileList();
    QVERIFY(pList);
    // The first n entries, newest first; a check names just as many as the test has put there so
    // far.
    auto top = [pList](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QString::fromStdString((*pList)[i]);
        return out;
    };

    app.files.answers.push_back(a.toStdString());
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(top(1), QStringList({a}));

    app.files.answers.push_back(b.toStdString());
    QVERIFY(app.Frame()->OnCommand(ID_FILE_SAVE_AS));
    app.Settle();
    QCOMPARE(top(2), QStringList({b, a}));

    app.files.answers.push_back(c.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(app.Active()->windowTitle(), QString("c"));
    QCOMPARE(top(3), QStringList({c, b, a}));

    // The folder does not exist, so the save fails with a message, and the path must not enter the
    // list.
    app.files.answers.push_back(dir.filePath("no-such-folder/d").toStdString());
    QVERIFY(app.Frame()->OnCommand(ID_FILE_SAVE_AS));
    app.Settle();
    QCOMPARE(app.messages.messages.size(), 1u);
    QCOMPARE(top(3), QStringList({c, b, a}));

    app.files.answers.push_back(a.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    // a was last in c, b, a and moves to the top; it is not listed twice.
    QCOMPARE(top(3), QStringList({a, c, b}));
    // Two saves that went through, one that failed and two opens: the failed save also asked for
    // its name.
    QCOMPARE(app.files.seen.size(), 5u);
}

// The File menu's Open, Save, Save As, Print and Print Preview, after its other items, are
// the commands the keys and the toolbar run; Save As asks for a name even once there is one.
void ShellFilesTest::fileMenuRunsTheKeysCommands() {
    QTemporaryDir dir;
    CQtPrintHost printHost;
    IPrintHost* pPrevPrintHost = AfxSetPrintHost(&printHost);
    // Runs after the application is gone, as app is declared later, and before printHost is
    // destroyed, so the installed host is a live one at every moment.
    auto restore = qScopeGuard([pPrevPrintHost] { AfxSetPrintHost(pPrevPrintHost); });
    CRunningApp app;
    QVERIFY(app.Started());
    const QList<QAction*> items = app.Popup("&File")->actions();
    const QStringList texts{"&Open...\tCtrl+O", "&Save\tCtrl+S", "Sa&ve As...\tCtrl+Shift+S",
                            "&Print...\tCtrl+P", "Print Previe&w"};
    // Runs parallel to texts: the entry at an index is the command of the item text at the same
    // index.
    const QList<UINT> ids{ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW};
    // The five items are expected straight after Export Picture, so their places are counted from
    // it.
    const auto nExport = items.indexOf(CRunningApp::ItemOf(app.Popup("&File"), "&Export Picture...\tCtrl+E"));
    QVERIFY(nExport >= 0);
    // The last item read is at nExport + 5, so the size must be greater than that for the loop to
    // stay in range.
    QVERIFY(items.size() > nExport + texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QAction* pItem = items[nExport + 1 + i];
        QCOMPARE(pItem->text(), texts[i]);
        QCOMPARE(pItem->data().toUInt(), ids[i]);
        // Shortcut actions are found by the name accel followed by the command ID. Where one
        // exists, its key must equal the part of the menu text after the tab; Print Preview alone
        // may have none.
        if (auto* pKey = app.Frame()->findChild<QAction*>(QStringLiteral("accel%1").arg(ids[i])))
            QCOMPARE(pKey->shortcuts().front().toString(), texts[i].section('\t', 1));
        else
            QCOMPARE(ids[i], ID_FILE_PRINT_PREVIEW);
        // Not every command needs a toolbar button, but one found for this ID must carry the same
        // command.
        if (QAction* pButton = CRunningApp::Button(ids[i]))
            QCOMPARE(pButton->data().toUInt(), ids[i]);
    }

    // Save As by the menu names the untitled experiment; Save then writes there unasked.
    const QString first = dir.filePath("first.lobu");
    app.files.answers.push_back(first.toStdString());
    app.MenuItem("&File", texts[2])->trigger();
    QCOMPARE(app.files.seen.size(), std::size_t{1});
    QVERIFY(!app.files.seen.back().bOpen);
    QCOMPARE(app.Active()->windowTitle(), QString("first.lobu"));
    app.MenuItem("&File", texts[1])->trigger();
    // The count has not moved, so Save wrote to first.lobu without asking.
    QCOMPARE(app.files.seen.size(), std::size_t{1});
    // Named: Ctrl+Shift+S and the menu still ask.
    const QString second = dir.filePath("second.lobu");
    app.files.answers.push_back(second.toStdString());
    app.Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(app.files.seen.size(), std::size_t{2});
    QCOMPARE(app.Active()->windowTitle(), QString("second.lobu"));
    QVERIFY(QFileInfo::exists(second));
    // No answer is queued for this one: the request is counted, and the document keeps the name
    // second.lobu.
    app.MenuItem("&File", texts[2])->trigger();
    QCOMPARE(app.files.seen.size(), std::size_t{3});
    QCOMPARE(app.Active()->windowTitle(), QString("second.lobu"));

    // Open by the menu: the open dialog, and the file in a window of its own.
    app.files.answers.push_back(first.toStdString());
    // The document that was first.lobu is now second.lobu, so this opens the file anew instead of
    // activating a window.
    app.MenuItem("&File", texts[0])->trigger();
    QVERIFY(app.files.seen.back().bOpen);
    QCOMPARE(app.Active()->windowTitle(), QString("first.lobu"));

    // Print Preview by the menu opens the preview of the active window.
    bool bPreview = false;
    // Closes the preview as soon as it is up; otherwise the trigger below would wait in it for
    // ever.
    WhenModal([&bPreview](QWidget* p) {
        if (auto* pDialog = qobject_cast<QPrintPreviewDialog*>(p)) {
            bPreview = true;
            pDialog->reject();
        }
    });
    app.MenuItem("&File", texts[4])->trigger();
    // Can be read at once, because the trigger returned after the preview was closed.
    QVERIFY(bPreview);
    QVERIFY(app.messages.messages.empty());

    // Without a document window the File menu still offers Open.
    while (!app.Children().empty()) {
        // Takes the front window anew each time, since closing one changes the list, and lets the
        // close finish before the list is read again.
        app.Children().front()->close();
        CRunningApp::Settle();
    }
    // With the last window gone the frame shows its shorter menu, in which Open must be present
    // and enabled.
    QCOMPARE(app.MenuTitles(), (QStringList{"&File", "&View", "&Help"}));
    QAction* pOpen = app.MenuItem("&File", texts[0]);
    QVERIFY(pOpen);
    QVERIFY(pOpen->isEnabled());
}

QTEST_MAIN(ShellFilesTest)
#include "ShellFilesTest.moc"
