// The settings kept between runs, read and written through the real settings file
// in a scratch configuration folder.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "NoWindowsLeft.h"
#include "PipeWatchdog.h"
#include "framework/MessageBox.h"
#include "framework/qt/QtProfile.h"
#include "framework/qt/WinApp.h"

namespace {

// Drives the settings profile against a real INI file and checks both what the profile reports and
// what ends up on disk. Before a case runs, init() makes a fresh scratch folder and points the
// environment and QSettings at it, so a profile built afterwards works on a file in there. A
// typical case seeds the file with WriteIni() or leaves it absent, loads a profile, changes it,
// saves, and looks at the result through Stored() or ReadIni(). Later cases put a folder, a pipe,
// a device or a plain file in the way, and two of them go through CWinApp to see the messages the
// user gets.
const char* const kOrg = "Local AppWizard-Generated Applications";
// IniFile() spells the same word in lobu.ini, so the two have to change together.
const char* const kApp = "lobu";

// Copies the list into plain strings so that QCOMPARE can set it against an expected vector.
// Unused slots come out as empty strings: a list loaded for four entries and holding one path
// gives {path, "", "", ""}.
std::vector<std::string> Entries(CQtProfile& profile) {
    std::vector<std::string> v;
    CRecentFileList* pList = profile.GetRecentFileList();
    for (int i = 0; i < pList->GetSize(); ++i)
        v.push_back((*pList)[i]);
    return v;
}

} // namespace

// QtTest runs the private slots as cases, with init() before and cleanup() after each data row, so
// no row sees the file of the one before it. A slot ending in _data fills the table of the slot it
// is named after.
class SettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_pHome;
    // Set by init(). The folder is not created there, so a case starts without it and makes it
    // when it needs something inside.
    QString m_strConfig;

    // The cases that need a save to fail put a plain file at this path, so that nothing can be
    // created below it.
    QString OrgFolder() const { return m_strConfig + '/' + kOrg; }
    // Has to agree with the path that the profile works out for itself, or the cases would seed
    // and inspect the wrong file.
    QString IniFile() const { return OrgFolder() + "/lobu.ini"; }

    // Replaces the file with exactly these bytes, so a case can seed text that QSettings would not
    // write itself. The folder is made first because QFile::open() does not create missing
    // parents.
    void WriteIni(const QByteArray& text) {
        QVERIFY(QDir().mkpath(OrgFolder()));
        QFile f(IniFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Gives the raw bytes, including section headers without keys, which Stored() cannot show. A
    // missing or unreadable file gives an empty array, so a check that some text is absent also
    // holds when there is no file.
    QByteArray ReadIni() {
        QFile f(IniFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file as another program would read it afterwards.
    QVariant Stored(const QString& key) {
        // Opened by path and format, so the answer does not depend on the organisation and
        // application names. A key that is not in the file gives an invalid QVariant, which is how
        // the cases tell an absent entry from an empty one.
        QSettings s(IniFile(), QSettings::IniFormat);
        return s.value(key);
    }
    // A real file to put in the list.
    std::string MakeFile(const QString& name) {
        // The file has to exist before its path is resolved, because canonicalFilePath() returns
        // an empty string for a missing file. Resolving it keeps comparisons stable even if the
        // temporary folder is reached through a link.
        const QString path = m_pHome->path() + "/docs/" + name;
        QDir().mkpath(m_pHome->path() + "/docs");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return QFileInfo(path).canonicalFilePath().toStdString();
    }

private slots:
    // Runs even when a check in the case has failed, so anything left over is reported against the
    // case that left it.
    void cleanup() { VerifyNoWindowsLeft(); }
    void init() {
        // Every case gets a configuration folder of its own, never the user's.
        m_pHome = std::make_unique<QTemporaryDir>();
        // When a check in init() fails, QtTest does not run the case, so nothing goes on without a
        // scratch folder.
        QVERIFY(m_pHome->isValid());
        m_strConfig = m_pHome->path() + "/config";
        // Code that finds the user's folders through the environment has to land in the scratch
        // folder too.
        qputenv("HOME", m_pHome->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_strConfig.toLocal8Bit());
        // QSettings may keep its default paths once it has worked them out, so from the second
        // case on the variables alone could leave it at the folder of an earlier case.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_strConfig);
    }

    // Pins the path on which the other cases rely when they write or read the file behind the
    // profile's back.
    void fileLivesUnderTheOrganisation() {
        CQtProfile profile(kOrg, kApp);
        QCOMPARE(profile.FileName(), IniFile());
    }

    // Takes two paths and a page count through a save and a load by a second profile, looking at
    // the file in between. Adding a and then b must store File1=b and File2=a.
    void roundTrip() {
        const std::string a = MakeFile("a"), b = MakeFile("b");
        {
            // The inner block ends this profile's life before the file is read, so the checks
            // after it depend on the file alone.
            CQtProfile profile(kOrg, kApp);
            profile.LoadStdProfileSettings(4);
            // Without a file the load still gives four slots, all empty, and a page count of 0.
            QCOMPARE(Entries(profile), (std::vector<std::string>{"", "", "", ""}));
            QCOMPARE(profile.GetPreviewPages(), 0);
            profile.AddToRecentFileList(a);
            profile.AddToRecentFileList(b);
            profile.SetPreviewPages(2);
            QVERIFY(profile.SaveStdProfileSettings());
        }
        QCOMPARE(Stored("Recent File List/File1").toString().toStdString(), b);
        QCOMPARE(Stored("Recent File List/File2").toString().toStdString(), a);
        // An unused slot must leave no key at all, not a key with an empty value.
        QVERIFY(!Stored("Recent File List/File3").isValid());
        QCOMPARE(Stored("Settings/PreviewPages").toInt(), 2);

        CQtProfile again(kOrg, kApp);
        again.LoadStdProfileSettings(4);
        QCOMPARE(Entries(again), (std::vector<std::string>{b, a, "", ""}));
        QCOMPARE(again.GetPreviewPages(), 2);
    }

    // Adds five files to a list of four and then reopens one. After a to e the list is e, d, c, b,
    // with a pushed out; adding c again moves it up without a duplicate and gives c, e, d, b.
    void listKeepsFourMostRecentFirst() {
        std::vector<std::string> f;
        for (const char* n : {"a", "b", "c", "d", "e"})
            f.push_back(MakeFile(n));
        CQtProfile profile(kOrg, kApp);
        profile.LoadStdProfileSettings(4);
        for (const std::string& p : f)
            profile.AddToRecentFileList(p);
        profile.AddToRecentFileList(f[2]); // reopened: moves to the top
        QVERIFY(profile.SaveStdProfileSettings());
        const std::string expected[] = {f[2], f[4], f[3], f[1]};
        // Slots count from 0, the keys in the file from File1.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Stored(QString("Recent File List/File%1").arg(i + 1)).toString().toStdString(),
                     expected[i]);
        QVERIFY(!Stored("Recent File List/File5").isValid());
    }

    // Each row holds the text of the file, the four slots expected after a load and a save, and
    // the page count, where 0 means that no PreviewPages key may be stored.
    void runThatOpenedNothingWritesTheListBack_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("pages");
        // The paths under /gone are not expected to exist and /tmp is a folder, so this row fails
        // if loading or saving filters the list by what is on disk.
        QTest::newRow("full, stale paths kept")
            << QByteArray("[Recent%20File%20List]\nFile1=/gone/one\nFile2=/gone/two\nFile3=/tmp\nFile4=/gone/"
                          "four\n\n[Settings]\nPreviewPages=1\n")
            << QStringList{"/gone/one", "/gone/two", "/tmp", "/gone/four"} << 1;
        // File2 is missing, so the second slot must stay empty. Closing the gap would move /x/c
        // from File3 to File2.
        QTest::newRow("gap kept in place") << QByteArray("[Recent%20File%20List]\nFile1=/x/a\nFile3=/x/c\n")
                                           << QStringList{"/x/a", "", "/x/c", ""} << 0;
        // The quotes keep the comma inside the value. Without them QSettings reads a list of two
        // strings, and toString() on that gives an empty string.
        QTest::newRow("space and comma in a path")
            << QByteArray("[Recent%20File%20List]\nFile1=\"/x/a b, c\"\n[Settings]\nPreviewPages=2\n")
            << QStringList{"/x/a b, c", "", "", ""} << 2;
    }
    void runThatOpenedNothingWritesTheListBack() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, files);
        QFETCH(int, pages);
        WriteIni(ini);
        {
            CQtProfile profile(kOrg, kApp);
            profile.LoadStdProfileSettings(4);
            QCOMPARE(profile.GetPreviewPages(), pages);
            QVERIFY(profile.SaveStdProfileSettings());
        }
        for (int i = 0; i < 4; ++i) {
            const QVariant v = Stored(QString("Recent File List/File%1").arg(i + 1));
            // An empty expected string means that the key must be absent. Validity is compared
            // first because toString() gives an empty string for an absent key and for an empty
            // value alike.
            QCOMPARE(v.isValid(), !files[i].isEmpty());
            QCOMPARE(v.toString(), files[i]);
        }
        QCOMPARE(Stored("Settings/PreviewPages").isValid(), pages != 0);
        QCOMPARE(Stored("Settings/PreviewPages").toInt(), pages);
    }

    void previewPagesZeroNeverWritten_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("absent") << QByteArray();
        QTest::newRow("zero") << QByteArray("[Settings]\nPreviewPages=0\n");
        // Here 7 must turn into 0; it is not cut down to the nearest accepted number.
        QTest::newRow("out of range") << QByteArray("[Settings]\nPreviewPages=7\n");
        QTest::newRow("not a number") << QByteArray("[Settings]\nPreviewPages=two\n");
    }
    // A count of 0 is expressed by leaving the key out. Saving must therefore also remove a
    // PreviewPages line that the file already had, as in the rows with 0, 7 and two.
    void previewPagesZeroNeverWritten() {
        QFETCH(QByteArray, ini);
        // The row without text leaves the file uncreated, which is a different start from a file
        // that exists and is empty.
        if (!ini.isEmpty())
            WriteIni(ini);
        CQtProfile profile(kOrg, kApp);
        profile.LoadStdProfileSettings(4);
        QCOMPARE(profile.GetPreviewPages(), 0);
        profile.SetPreviewPages(0);
        QVERIFY(profile.SaveStdProfileSettings());
        QVERIFY(!Stored("Settings/PreviewPages").isValid());
        // Searching the raw text also catches the key in a section other than Settings.
        QVERIFY(!ReadIni().contains("PreviewPages"));
    }

    // Loading alone must put both section headers into the file, before any save, and a second
    // load must leave the file the same byte for byte.
    void sectionsExistWhileRunning() {
        CQtProfile profile(kOrg, kApp);
        profile.LoadStdProfileSettings(4);
        const QByteArray text = ReadIni();
        QVERIFY2(text.contains("[Recent%20File%20List]"), text.constData());
        QVERIFY2(text.contains("[Settings]"), text.constData());
        // Adding them twice would grow the file at every start.
        CQtProfile again(kOrg, kApp);
        again.LoadStdProfileSettings(4);
        QCOMPARE(ReadIni(), text);
    }

    // QSettings drops an empty section when it rewrites the file: the save must put
    // the headers back, and a second save of the same settings must change nothing.
    void sectionsExistAfterSave_data() {
        // The pages column is the count expected in the file after the save, 0 meaning no key. The
        // list is emptied in each row, so the count is the one thing that can keep a section
        // filled.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("pages");
        QTest::newRow("no file") << QByteArray() << 0;
        QTest::newRow("stale entries dropped") << QByteArray("[Recent%20File%20List]\nFile1=/x/a\n") << 0;
        QTest::newRow("pages kept") << QByteArray("[Settings]\nPreviewPages=2\n") << 2;
    }
    void sectionsExistAfterSave() {
        QFETCH(QByteArray, ini);
        QFETCH(int, pages);
        if (!ini.isEmpty())
            WriteIni(ini);
        QByteArray first;
        for (int nSave = 0; nSave < 2; ++nSave) {
            CQtProfile profile(kOrg, kApp);
            profile.LoadStdProfileSettings(4);
            // Emptied after the load, so that the save has to take File1 out and is left with a
            // section that has no keys.
            profile.GetRecentFileList()->SetEntries({"", "", "", ""});
            QVERIFY(profile.SaveStdProfileSettings());
            const QByteArray text = ReadIni();
            // Comparing whole lines asks for each header on a line of its own, so a header run
            // together with other text does not count.
            const QList<QByteArray> lines = text.split('\n');
            QVERIFY2(lines.contains("[Recent%20File%20List]"), text.constData());
            QVERIFY2(lines.contains("[Settings]"), text.constData());
            QVERIFY2(!text.contains("File1"), text.constData());
            QCOMPARE(text.contains("PreviewPages=2"), pages == 2);
            // The first pass starts from the row's text and the second from what the first one
            // wrote, so equal bytes show that the file has settled after one save.
            if (nSave == 0)
                first = text;
            else
                QCOMPARE(text, first);
        }
    }

    // The file1 column is the entry expected in the first slot after loading. A null string means
    // that nothing usable could be read; it compares equal to the empty slot.
    void malformedFileStartsWithWhatCanBeRead_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("file1");
        // The length is passed because the text begins with a zero byte, where a constructor
        // without it would stop and give an empty array.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[[\x01=\n\x7f", 8) << QString();
        // The header that is not closed must not spoil the section after it, and PreviewPages=x
        // must not give a count.
        QTest::newRow("broken header before good entries")
            << QByteArray("[Settings\nPreviewPages=x\n[Recent%20File%20List]\nFile1=/ok/one\n"
                          "no equals sign here\nFile2=@Variant(\\0\\0\\0\\x7f\\0\\0\\0)\n")
            << QString("/ok/one");
        // The stray line has the same key name as the good one, so this row fails if keys are
        // matched without regard to their section.
        QTest::newRow("entries outside their section")
            << QByteArray("File1=/stray\n[Recent%20File%20List]\nFile1=/ok/one\n") << QString("/ok/one");
    }
    void malformedFileStartsWithWhatCanBeRead() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, file1);
        WriteIni(ini);
        const std::string added = MakeFile("new");
        {
            CQtProfile profile(kOrg, kApp);
            profile.LoadStdProfileSettings(4);
            QCOMPARE(QString::fromStdString((*profile.GetRecentFileList())[0]), file1);
            QCOMPARE(profile.GetPreviewPages(), 0);
            profile.AddToRecentFileList(added);
            QVERIFY(profile.SaveStdProfileSettings());
        }
        // The file is well formed again and holds the new entry on top.
        QSettings s(IniFile(), QSettings::IniFormat);
        // QSettings reports a format error here if it could not parse the text, so this is the
        // check that the save has repaired the file.
        QCOMPARE(s.status(), QSettings::NoError);
        QCOMPARE(s.value("Recent File List/File1").toString().toStdString(), added);
        // The entry recovered from the damaged file moves down one slot behind the new one. When
        // nothing was recovered, the absent key reads as an empty string.
        QCOMPARE(s.value("Recent File List/File2").toString(), file1.isEmpty() ? QString() : file1);
    }

    void unreadableFileIsSkipped() {
        // A folder where the file should be cannot be read, even by the superuser.
        QVERIFY(QDir().mkpath(IniFile()));
        CQtProfile profile(kOrg, kApp);
        // Has to come before the call that logs the warning. QtTest also fails the case if the
        // announced message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read the settings"));
        profile.LoadStdProfileSettings(4);
        QCOMPARE(Entries(profile), (std::vector<std::string>{"", "", "", ""}));
        // Taking the text has to clear it, or the check for an empty problem after the save would
        // see this one again.
        QVERIFY(QString::fromStdString(profile.TakeProblem()).contains(IniFile()));
        profile.AddToRecentFileList(MakeFile("a"));
        // Not written, and not said again: the start said it would not be.
        QVERIFY(!profile.SaveStdProfileSettings());
        QVERIFY(profile.TakeProblem().empty());
        QVERIFY(QFileInfo(IniFile()).isDir());
    }

    // The load passes, because a missing file just means defaults. The failure comes at the save,
    // which must return false, log the loss and leave the blocking file in place.
    void unwritableFolderLosesTheSettingsWithAWarning() {
        // A plain file where the organisation's folder belongs: nothing can be created there.
        QVERIFY(QDir().mkpath(m_strConfig));
        QFile blocker(OrgFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CQtProfile profile(kOrg, kApp);
        profile.LoadStdProfileSettings(4);
        profile.AddToRecentFileList(MakeFile("a"));
        profile.SetPreviewPages(1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write the settings.*lost"));
        QVERIFY(!profile.SaveStdProfileSettings());
        QVERIFY(QFileInfo(OrgFolder()).isFile());
    }

    void unregisterRemovesFileAndEmptyFolder_data() {
        QTest::addColumn<bool>("otherAppPresent");
        QTest::newRow("alone") << false;
        QTest::newRow("another program's settings") << true;
    }
    // Unregister() must delete the settings file, and the organisation's folder too unless another
    // file is in it. It also turns later saves of this profile into no-ops, so that the exit does
    // not bring the file back.
    void unregisterRemovesFileAndEmptyFolder() {
        QFETCH(bool, otherAppPresent);
        WriteIni("[Recent%20File%20List]\nFile1=/x/a\n");
        if (otherAppPresent) {
            QFile other(OrgFolder() + "/other.ini");
            QVERIFY(other.open(QIODevice::WriteOnly));
        }
        CQtProfile profile(kOrg, kApp);
        profile.LoadStdProfileSettings(4);
        QVERIFY(profile.Unregister());
        QVERIFY(!QFileInfo::exists(IniFile()));
        QCOMPARE(QFileInfo::exists(OrgFolder()), otherAppPresent);
        // Nothing is written after unregistering, whatever the run did.
        profile.AddToRecentFileList(MakeFile("a"));
        profile.SetPreviewPages(2);
        // The result is true although nothing is written. Skipping the save is no failure here,
        // unlike after a load that could not read the file.
        QVERIFY(profile.SaveStdProfileSettings());
        QVERIFY(!QFileInfo::exists(IniFile()));
        QCOMPARE(QFileInfo::exists(OrgFolder()), otherAppPresent);
    }

    // Something other than a regular file under the settings' name: never opened
    // (a pipe would block the start and the exit), defaults used, the user told once.
    void notARegularFileIsLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("character device") << "device";
        QTest::newRow("folder") << "folder";
    }
    // Takes the application from start to exit with the odd entry in place. One message is
    // expected in total: the load gives it and the save adds none.
    void notARegularFileIsLeftAlone() {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(OrgFolder()));
        // The POSIX calls below take bytes, so the name is encoded the way Qt encodes file names.
        const QByteArray path = QFile::encodeName(IniFile());
        if (kind == "pipe")
            QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(IniFile()));
        else if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) // /dev/null's numbers
            QSKIP("making a device node needs the superuser");
        const std::string strDoc = MakeFile("a");

        CRecordingMessageHost messages;
        CMessageHostScope scope(&messages);
        {
            // The inner block destroys the application before the last checks, so a message given
            // on its way out would be counted as well.
            CWinApp app("lobu");
            app.SetRegistryKey(kOrg);
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("cannot read the settings.*not a regular file"));
            // Started before the load and asked right after it. A true result from Finish() means
            // that the call waited on the file.
            CPipeWatchdog loading(IniFile().toStdString());
            app.LoadStdProfileSettings(4);
            QVERIFY2(!loading.Finish(), "start-up waited on the settings file");
            QCOMPARE(Entries(*app.GetProfile()), (std::vector<std::string>{"", "", "", ""}));
            QCOMPARE(messages.Texts().size(), 1u);
            QCOMPARE(QString::fromStdString(messages.Texts()[0]),
                     QString("The settings file %1 is not a regular file, so lobu starts with its default "
                             "settings and will not write them there.")
                         .arg(IniFile()));
            app.AddToRecentFileList(strDoc);
            CPipeWatchdog saving(IniFile().toStdString());
            app.SaveStdProfileSettings();
            QVERIFY2(!saving.Finish(), "the exit waited on the settings file");
        }
        QCOMPARE(messages.Texts().size(), 1u);
        const QFileInfo after(IniFile());
        // The entry must still be of its own kind: the folder is still a folder, and the pipe and
        // the device have not been replaced by a regular file.
        QCOMPARE(after.isDir(), kind == "folder");
        QVERIFY(!after.isFile());
    }

    // A save that fails is shown to the user, naming the file and the cause.
    void unsavedSettingsAreReported() {
        QVERIFY(QDir().mkpath(m_strConfig));
        QFile blocker(OrgFolder()); // a plain file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CRecordingMessageHost messages;
        CMessageHostScope scope(&messages);
        {
            CWinApp app("lobu");
            app.SetRegistryKey(kOrg);
            app.LoadStdProfileSettings(4);
            // The load has to stay silent, so that the one message counted below can be put down
            // to the save.
            QVERIFY(messages.Texts().empty());
            app.AddToRecentFileList(MakeFile("a"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write the settings.*lost"));
            app.SaveStdProfileSettings();
        }
        QCOMPARE(messages.Texts().size(), 1u);
        // The cause is ENOTDIR because the path of the settings file runs through a plain file as
        // if that were a folder.
        QCOMPARE(QString::fromStdString(messages.Texts()[0]),
                 QString("The settings could not be saved in %1: %2.\nThe recent-file list and the print "
                         "preview setting of this session are lost.")
                     .arg(IniFile(), QString::fromLocal8Bit(std::strerror(ENOTDIR))));
        // The type also carries bits for other things than the icon, so the mask is needed before
        // comparing.
        QCOMPARE(messages.messages[0].nType & MB_ICONMASK, MB_ICONEXCLAMATION);
    }

    // A profile that was not loaded has no settings to store, so saving it must report success and
    // create no file.
    void notLoadedWritesNothing() {
        CQtProfile profile(kOrg, kApp);
        QVERIFY(profile.SaveStdProfileSettings());
        QVERIFY(!QFileInfo::exists(IniFile()));
    }
};

// No case needs a widget, so this main creates a QCoreApplication and the tests run without a
// display.
QTEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
