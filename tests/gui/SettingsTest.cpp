// The settings kept between runs, read and written through the real settings file
// in a scratch configuration folder.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "framework/qt/QtProfile.h"
#include "NoWindowsLeft.h"

namespace {

const char* const kOrg = "Local AppWizard-Generated Applications";
const char* const kApp = "lobu";

std::vector<std::string> Entries(CQtProfile& profile) {
    std::vector<std::string> v;
    CRecentFileList* pList = profile.GetRecentFileList();
    for (int i = 0; i < pList->GetSize(); ++i)
        v.push_back((*pList)[i]);
    return v;
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_pHome;
    QString m_strConfig;

    QString OrgFolder() const { return m_strConfig + '/' + kOrg; }
    QString IniFile() const { return OrgFolder() + "/lobu.ini"; }

    void WriteIni(const QByteArray& text) {
        QVERIFY(QDir().mkpath(OrgFolder()));
        QFile f(IniFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray ReadIni() {
        QFile f(IniFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file as another program would read it afterwards.
    QVariant Stored(const QString& key) {
        QSettings s(IniFile(), QSettings::IniFormat);
        return s.value(key);
    }
    // A real file to put in the list.
    std::string MakeFile(const QString& name) {
        const QString path = m_pHome->path() + "/docs/" + name;
        QDir().mkpath(m_pHome->path() + "/docs");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return QFileInfo(path).canonicalFilePath().toStdString();
    }

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void init() {
        // Every case gets a configuration folder of its own, never the user's.
        m_pHome = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pHome->isValid());
        m_strConfig = m_pHome->path() + "/config";
        qputenv("HOME", m_pHome->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_strConfig.toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_strConfig);
    }

    void fileLivesUnderTheOrganisation() {
        CQtProfile profile(kOrg, kApp);
        QCOMPARE(profile.FileName(), IniFile());
    }

    void roundTrip() {
        const std::string a = MakeFile("a"), b = MakeFile("b");
        {
            CQtProfile profile(kOrg, kApp);
            profile.LoadStdProfileSettings(4);
            QCOMPARE(Entries(profile), (std::vector<std::string>{"", "", "", ""}));
            QCOMPARE(profile.GetPreviewPages(), 0);
            profile.AddToRecentFileList(a);
            profile.AddToRecentFileList(b);
            profile.SetPreviewPages(2);
            QVERIFY(profile.SaveStdProfileSettings());
        }
        QCOMPARE(Stored("Recent File List/File1").toString().toStdString(), b);
        QCOMPARE(Stored("Recent File List/File2").toString().toStdString(), a);
        QVERIFY(!Stored("Recent File List/File3").isValid());
        QCOMPARE(Stored("Settings/PreviewPages").toInt(), 2);

        CQtProfile again(kOrg, kApp);
        again.LoadStdProfileSettings(4);
        QCOMPARE(Entries(again), (std::vector<std::string>{b, a, "", ""}));
        QCOMPARE(again.GetPreviewPages(), 2);
    }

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
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Stored(QString("Recent File List/File%1").arg(i + 1)).toString().toStdString(),
                     expected[i]);
        QVERIFY(!Stored("Recent File List/File5").isValid());
    }

    void runThatOpenedNothingWritesTheListBack_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("pages");
        QTest::newRow("full, stale paths kept")
            << QByteArray("[Recent%20File%20List]\nFile1=/gone/one\nFile2=/gone/two\nFile3=/tmp\nFile4=/gone/"
                          "four\n\n[Settings]\nPreviewPages=1\n")
            << QStringList{"/gone/one", "/gone/two", "/tmp", "/gone/four"} << 1;
        QTest::newRow("gap kept in place") << QByteArray("[Recent%20File%20List]\nFile1=/x/a\nFile3=/x/c\n")
                                           << QStringList{"/x/a", "", "/x/c", ""} << 0;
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
        QTest::newRow("out of range") << QByteArray("[Settings]\nPreviewPages=7\n");
        QTest::newRow("not a number") << QByteArray("[Settings]\nPreviewPages=two\n");
    }
    void previewPagesZeroNeverWritten() {
        QFETCH(QByteArray, ini);
        if (!ini.isEmpty())
            WriteIni(ini);
        CQtProfile profile(kOrg, kApp);
        profile.LoadStdProfileSettings(4);
        QCOMPARE(profile.GetPreviewPages(), 0);
        profile.SetPreviewPages(0);
        QVERIFY(profile.SaveStdProfileSettings());
        QVERIFY(!Stored("Settings/PreviewPages").isValid());
        QVERIFY(!ReadIni().contains("PreviewPages"));
    }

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

    void malformedFileStartsWithWhatCanBeRead_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("file1");
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[[\x01=\n\x7f", 8) << QString();
        QTest::newRow("broken header before good entries")
            << QByteArray("[Settings\nPreviewPages=x\n[Recent%20File%20List]\nFile1=/ok/one\n"
                          "no equals sign here\nFile2=@Variant(\\0\\0\\0\\x7f\\0\\0\\0)\n")
            << QString("/ok/one");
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
        QCOMPARE(s.status(), QSettings::NoError);
        QCOMPARE(s.value("Recent File List/File1").toString().toStdString(), added);
        QCOMPARE(s.value("Recent File List/File2").toString(), file1.isEmpty() ? QString() : file1);
    }

    void unreadableFileIsSkipped() {
        // A folder where the file should be cannot be read, even by the superuser.
        QVERIFY(QDir().mkpath(IniFile()));
        CQtProfile profile(kOrg, kApp);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read the settings"));
        profile.LoadStdProfileSettings(4);
        QCOMPARE(Entries(profile), (std::vector<std::string>{"", "", "", ""}));
        profile.AddToRecentFileList(MakeFile("a"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write the settings.*lost"));
        QVERIFY(!profile.SaveStdProfileSettings());
    }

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
        QVERIFY(profile.SaveStdProfileSettings());
        QVERIFY(!QFileInfo::exists(IniFile()));
        QCOMPARE(QFileInfo::exists(OrgFolder()), otherAppPresent);
    }

    void notLoadedWritesNothing() {
        CQtProfile profile(kOrg, kApp);
        QVERIFY(profile.SaveStdProfileSettings());
        QVERIFY(!QFileInfo::exists(IniFile()));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
