// Save, Save As and Open failing for each cause: the file-error text with the
// full path, the document's title, path and modified state kept, no file that
// was there before deleted, no new file left behind. Files that are not regular
// files (a named pipe) are refused at once, never waited on.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "NoWindowsLeft.h"
#include "PipeWatchdog.h"
#include "ShellFixture.h"
#include "framework/AfxIds.h"
#include "framework/FileException.h"
#include "framework/FileFaults.h"

using namespace shelltest;

namespace {

// saveNew saves a document that has no file yet. saveAs and saveOwn first save it successfully as
// "own", then go to another name or back onto that file. openCommandLine goes past the dialog and
// calls theApp directly.
enum class Op { saveNew, saveAs, saveOwn, open, openCommandLine };
// Missing folders, folders, pipes and used-up descriptors are set up for real. A full disk and a
// read-only file system are injected through CInjectedFault, and a denied permission is injected
// only where the user running the test is not stopped by the real one.
enum class Cause {
    missingFolder,
    permission,
    folder,
    tooManyFiles,
    diskFullOpen,
    diskFullClose,
    readOnlyFs,
    fifo
};

// Lowers the open-file limit and uses up what is left, for the scope.
class CNoFreeDescriptors {
public:
    CNoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit low = m_old;
        // Only the soft limit is lowered, to 256 at most, which keeps the number of descriptors to
        // use up small. The hard limit stays, so the destructor may raise the soft one again.
        low.rlim_cur = std::min<rlim_t>(m_old.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        // Duplicates descriptor 0 until the system refuses, so that descriptor must be open. Each
        // duplicate is remembered and closed in the destructor.
        for (int fd; (fd = ::dup(0)) >= 0;)
            m_fds.push_back(fd);
    }
    ~CNoFreeDescriptors() {
        for (int fd : m_fds)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_old);
    }
    // A copy would close the same descriptors a second time.
    CNoFreeDescriptors(const CNoFreeDescriptors&) = delete;
    CNoFreeDescriptors& operator=(const CNoFreeDescriptors&) = delete;

private:
    rlimit m_old{};
    std::vector<int> m_fds;
};

// Fails the named step for the file at path with nErr, for the scope.
class CInjectedFault {
public:
    // The hook keeps its own copies of the step, path and error. It returns nErr only for that
    // step on exactly that path string, and 0 for other files and steps, so the rest of the
    // program's file work is not disturbed.
    CInjectedFault(EFileStep step, const std::string& path, int nErr)
        : m_prev(AfxSetFileFault([step, path, nErr](EFileStep s, const std::string& p) {
              return s == step && p == path ? nErr : 0;
          })) {}
    // Puts back the hook that was there before, so nested faults must end in the reverse order of
    // their creation.
    ~CInjectedFault() { AfxSetFileFault(m_prev); }
    CInjectedFault(const CInjectedFault&) = delete;
    CInjectedFault& operator=(const CInjectedFault&) = delete;

private:
    AfxFileFaultFn m_prev;
};

// Every name in a folder, hidden ones too.
QStringList Entries(const QString& path) {
    // QDir::System is needed for named pipes to be listed at all. Sorting by name lets two
    // listings be compared directly.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

bool Readable(const QString& path) {
    return ::access(path.toLocal8Bit().constData(), R_OK) == 0;
}

QByteArray Content(const QString& path) {
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Tries a real open instead of looking at permission bits, because the superuser gets past those.
// With O_CREAT a successful try leaves a new file behind, which the caller has to remove.
bool Refuses(const QString& path, int flags) {
    const int fd = ::open(path.toLocal8Bit().constData(), flags | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::close(fd);
    return fd < 0;
}

} // namespace

class FileFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void initTestCase();
    void faults_data();
    void faults();
};

void FileFaultsTest::initTestCase() {
    // The documents' file names are built here; a pipe must be makeable.
    QTemporaryDir dir;
    // A temporary folder that cannot hold pipes fails here once, before the rows that depend on
    // one.
    QVERIFY(::mkfifo(dir.filePath("p").toLocal8Bit().constData(), 0600) == 0);
}

void FileFaultsTest::faults_data() {
    QTest::addColumn<int>("nOp");
    QTest::addColumn<int>("nCauseKind");
    QTest::addColumn<int>("nCause");
    QTest::addColumn<bool>("bThere");
    // nCause is the expected exception cause, not the way the fault is made. A folder, a read-only
    // file system and a pipe all end as accessDenied, and only the extra line of a save's message
    // tells them apart.
    const struct {
        const char* name;
        Op op;
        Cause cause;
        int nCause;
        bool bThere = false; // a file with content stands at the target
    } rows[] = {
        {"save new: missing folder", Op::saveNew, Cause::missingFolder, CFileException::badPath},
        {"save as: missing folder", Op::saveAs, Cause::missingFolder, CFileException::badPath},
        {"open: missing folder", Op::open, Cause::missingFolder, CFileException::badPath},
        {"save new: permission denied", Op::saveNew, Cause::permission, CFileException::accessDenied},
        {"save as: permission denied", Op::saveAs, Cause::permission, CFileException::accessDenied},
        {"open: permission denied", Op::open, Cause::permission, CFileException::accessDenied},
        {"save new: a folder", Op::saveNew, Cause::folder, CFileException::accessDenied},
        {"save as: a folder", Op::saveAs, Cause::folder, CFileException::accessDenied},
        {"open: a folder", Op::open, Cause::folder, CFileException::accessDenied},
        {"save new: too many open files", Op::saveNew, Cause::tooManyFiles, CFileException::tooManyOpenFiles},
        {"save as: too many open files", Op::saveAs, Cause::tooManyFiles, CFileException::tooManyOpenFiles},
        {"save own: too many open files", Op::saveOwn, Cause::tooManyFiles, CFileException::tooManyOpenFiles},
        {"open: too many open files", Op::open, Cause::tooManyFiles, CFileException::tooManyOpenFiles},
        {"save new: disk full on create", Op::saveNew, Cause::diskFullOpen, CFileException::diskFull},
        {"save as: disk full on close", Op::saveAs, Cause::diskFullClose, CFileException::diskFull},
        {"save own: disk full on close", Op::saveOwn, Cause::diskFullClose, CFileException::diskFull},
        {"save new: read-only file system", Op::saveNew, Cause::readOnlyFs, CFileException::accessDenied},
        {"save as over a file: read-only file system", Op::saveAs, Cause::readOnlyFs,
         CFileException::accessDenied, true},
        {"save as over a file: too many open files", Op::saveAs, Cause::tooManyFiles,
         CFileException::tooManyOpenFiles, true},
        {"save as over a file: disk full on close", Op::saveAs, Cause::diskFullClose,
         CFileException::diskFull, true},
        {"save own: read-only file system", Op::saveOwn, Cause::readOnlyFs, CFileException::accessDenied},
        {"save new: a named pipe", Op::saveNew, Cause::fifo, CFileException::accessDenied},
        {"save as: a named pipe", Op::saveAs, Cause::fifo, CFileException::accessDenied},
        {"open: a named pipe", Op::open, Cause::fifo, CFileException::accessDenied},
        {"command line: a named pipe", Op::openCommandLine, Cause::fifo, CFileException::accessDenied},
    };
    // The enums travel as int because a test data column needs a type known to Qt's meta-type
    // system; faults() casts them back.
    for (const auto& r : rows)
        QTest::newRow(r.name) << static_cast<int>(r.op) << static_cast<int>(r.cause) << r.nCause << r.bThere;
}

// The order is fixed: prepare the target and the fault, record the document and the folder, run
// one command, lift what hinders the test's own file access, then compare with the record.
void FileFaultsTest::faults() {
    QFETCH(int, nOp);
    QFETCH(int, nCauseKind);
    const auto op = static_cast<Op>(nOp);
    const auto cause = static_cast<Cause>(nCauseKind);
    QFETCH(int, nCause);
    QFETCH(bool, bThere);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("locked");
    QDir(dir.path()).mkdir("folder");
    const QString own = dir.filePath("own");
    QString target = dir.filePath("target");
    if (op == Op::open || op == Op::openCommandLine || bThere) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data");
    }

    CRunningApp app;
    QVERIFY(app.Started());
    // This successful save gives the document a path and a clean state to lose. It also asks the
    // dialog once, which the count of dialogs below allows for.
    if (op == Op::saveAs || op == Op::saveOwn) {
        app.files.answers.push_back(own.toStdString());
        QVERIFY(app.Frame()->OnCommand(ID_FILE_SAVE));
        QCOMPARE(app.Active()->windowTitle(), QString("own"));
        if (op == Op::saveOwn)
            target = own;
    }
    // Recorded after the preparing save and before the failing command, so the comparison shows
    // only what the failure changed.
    CDocument* pDoc = app.Active()->GetActiveDocument();
    const std::string titleBefore = pDoc->GetTitle();
    const std::string pathBefore = pDoc->GetPathName();
    const bool bModifiedBefore = pDoc->IsModified();

    // Held by pointers because only some rows need them. They are destroyed on every way out,
    // including a failed check that returns early, so no fault reaches the next row.
    std::unique_ptr<CNoFreeDescriptors> pNoFds;
    std::unique_ptr<CInjectedFault> pInjected;
    std::unique_ptr<CPipeWatchdog> pWatchdog;
    switch (cause) {
    case Cause::missingFolder:
        target = dir.filePath("nofolder/target");
        break;
    case Cause::permission:
        if (op == Op::open) {
            QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions()));
            // Removing all permissions does not stop the superuser. If the file still opens, the
            // same EACCES is injected, and the row tests the same path either way.
            if (!Refuses(target, O_RDONLY)) // the superuser reads it anyway
                pInjected = std::make_unique<CInjectedFault>(EFileStep::open, target.toStdString(), EACCES);
        } else {
            // A save has to create its file, so here the folder loses its write permission instead
            // of the file.
            target = dir.filePath("locked/target");
            QVERIFY(QFile::setPermissions(dir.filePath("locked"),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            // A successful try has just created the target. It must be removed before the listing
            // is taken, or the row would start with a file that should not exist.
            if (!Refuses(target, O_WRONLY | O_CREAT)) {
                ::unlink(target.toLocal8Bit().constData());
                pInjected = std::make_unique<CInjectedFault>(EFileStep::open, target.toStdString(), EACCES);
            }
        }
        break;
    case Cause::folder:
        target = dir.filePath("folder");
        break;
    case Cause::tooManyFiles:
        break;
    case Cause::diskFullOpen:
        pInjected = std::make_unique<CInjectedFault>(EFileStep::open, target.toStdString(), ENOSPC);
        break;
    case Cause::diskFullClose:
        // The failure comes only after the file was opened and written, so these rows show whether
        // earlier content outlives a save that breaks off late.
        pInjected = std::make_unique<CInjectedFault>(EFileStep::close, target.toStdString(), ENOSPC);
        break;
    case Cause::readOnlyFs:
        pInjected = std::make_unique<CInjectedFault>(EFileStep::open, target.toStdString(), EROFS);
        break;
    case Cause::fifo:
        target = dir.filePath("pipe");
        QVERIFY(::mkfifo(target.toLocal8Bit().constData(), 0600) == 0);
        // Set up before the command runs. Finish() later returns true if the program was stuck on
        // the pipe.
        pWatchdog = std::make_unique<CPipeWatchdog>(target.toStdString());
        break;
    }
    const bool bExisted = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    const QFileInfo infoBefore(target);
    // What a regular file there holds, where the test may read it.
    const bool bReadable = infoBefore.isFile() && Readable(target);
    // Only a regular file is read. Opening a pipe for reading would make the test itself wait for
    // a writer.
    const QByteArray contentBefore = bReadable ? Content(target) : QByteArray();
    // Taken after all preparation, so the pipe and the folders made above belong to the expected
    // listing.
    const QStringList entriesBefore = Entries(dir.path());

    if (op != Op::saveOwn)
        app.files.answers.push_back(target.toStdString());
    // Put off until here because the preparation above opens files itself. From this point until
    // the reset no new descriptor can be opened.
    if (cause == Cause::tooManyFiles)
        pNoFds = std::make_unique<CNoFreeDescriptors>();
    switch (op) {
    case Op::saveNew:
    case Op::saveOwn:
        app.Frame()->OnCommand(ID_FILE_SAVE);
        break;
    case Op::saveAs:
        app.Frame()->OnCommand(ID_FILE_SAVE_AS);
        break;
    case Op::open:
        app.Frame()->OnCommand(ID_FILE_OPEN);
        break;
    case Op::openCommandLine:
        // The route a file name on the command line takes.
        QVERIFY(!theApp.OpenDocumentFile(target.toStdString()));
        break;
    }
    // The descriptors are given back first, since the checks below list folders and read files.
    pNoFds.reset();
    if (pWatchdog)
        QVERIFY2(!pWatchdog->Finish(), "the program waited on the named pipe");
    app.Settle();
    // The folder becomes writable again in each row, whether or not it was locked, so that it can
    // be cleaned up.
    QFile::setPermissions(dir.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The dialog was asked exactly where it should be: Save onto the own file asks nothing.
    const std::size_t nDialogs = (op == Op::saveAs || op == Op::saveOwn ? 1u : 0u) +
                                 (op == Op::saveOwn || op == Op::openCommandLine ? 0u : 1u);
    QCOMPARE(app.files.seen.size(), nDialogs);
    QCOMPARE(app.messages.Texts().size(), 1u);
    const QString full = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    // A save says after the denial what is wrong, as an export does.
    const bool bSave = op != Op::open && op != Op::openCommandLine;
    // Only saves add a second line, and only for these three causes. For the others the standard
    // text is the whole message.
    const QString why = !bSave                       ? QString()
                        : cause == Cause::folder     ? QStringLiteral("\nIs a directory.")
                        : cause == Cause::readOnlyFs ? QStringLiteral("\nRead-only file system.")
                        : cause == Cause::fifo       ? QStringLiteral("\nIt is a pipe, not a file.")
                                                     : QString();
    // The string resources follow the order of the exception causes, so the cause is added to the
    // first identifier. The text's %1 stands for the full path.
    QCOMPARE(QString::fromStdString(app.messages.messages[0].text),
             Str(AFX_IDP_FILE_NONE + static_cast<UINT>(nCause)).replace("%1", full) + why);
    // nType carries the buttons as well, so the icon is masked out before the comparison.
    QCOMPARE(app.messages.messages[0].nType & MB_ICONMASK, MB_ICONEXCLAMATION);

    // Nothing changed: the same windows, and the document as it was.
    QCOMPARE(app.DocumentCount(), 1u);
    QCOMPARE(app.Active()->GetActiveDocument(), pDoc);
    QCOMPARE(pDoc->GetTitle(), titleBefore);
    QCOMPARE(pDoc->GetPathName(), pathBefore);
    QCOMPARE(pDoc->IsModified(), bModifiedBefore);
    QCOMPARE(app.ChildTitles(), QStringList{QString::fromStdString(titleBefore)});
    // No file lost, none left behind; what was there keeps its kind.
    QCOMPARE(QFileInfo::exists(target), bExisted);
    if (bExisted) {
        const QFileInfo infoAfter(target);
        QCOMPARE(infoAfter.isFile(), infoBefore.isFile());
        QCOMPARE(infoAfter.isDir(), infoBefore.isDir());
    }
    // A failed Save As must not touch the file the document already has.
    if (op == Op::saveAs)
        QVERIFY(QFileInfo(own).isFile());
    // What was there holds what it held, whether the failure came before the file
    // was opened or after.
    if (bThere)
        QCOMPARE(contentBefore, QByteArray("data"));
    // A file whose permissions were really taken away was not read before, so it is not compared
    // now.
    if (bReadable)
        QCOMPARE(Content(target), contentBefore);
    // Compares whole listings, so a temporary file left under another name shows as well, even a
    // hidden one.
    QCOMPARE(Entries(dir.path()), entriesBefore);

    // The program goes on: the same command now succeeds where nothing stands in the way.
    if (op == Op::saveNew || op == Op::saveAs) {
        // An injected fault is still in place here but matches only the old target, so a different
        // name goes through. The message count stays at one because this save reports nothing.
        app.files.answers.push_back(dir.filePath("fine").toStdString());
        QVERIFY(app.Frame()->OnCommand(op == Op::saveNew ? ID_FILE_SAVE : ID_FILE_SAVE_AS));
        QCOMPARE(app.Active()->windowTitle(), QString("fine"));
        QCOMPARE(app.messages.Texts().size(), 1u);
    }
}

QTEST_MAIN(FileFaultsTest)
#include "FileFaultsTest.moc"
