// The settings reader with random bytes as the settings file: reading never fails
// the start-up, what it yields is usable, and saving rewrites the file cleanly: a
// fresh read finds no fault and the same settings, and from then on a run that
// reads and writes them back leaves the file as it is.
#include <fcntl.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/qt/QtProfile.h"
#include "framework/qt/Translation.h"
#include "shell/LobuSettings.h"

// The fuzz build holds no translation (it builds no .qm): the profile's messages stay as written.
QString AfxTrQ(const char* /*pszContext*/, const char* pszSource) {
    return QString::fromUtf8(pszSource);
}

namespace {

constexpr const char* kKey = "lobu fuzz";
constexpr const char* kApp = "lobu";
constexpr int kMaxMRU = 4;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::string g_home;

void RemoveHome() {
    QDir(QString::fromStdString(g_home)).removeRecursively();
}

// A scratch home in memory where there is one: the settings are written safely,
// synced to the disk at every save.
void PrepareHome() {
    if (!g_home.empty())
        return;
    std::string dir = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? "/dev/shm" : "/tmp";
    dir += "/lobu-settings-fuzz-XXXXXX";
    if (!mkdtemp(dir.data()))
        Fail("cannot make a scratch folder");
    g_home = dir;
    std::atexit(RemoveHome);
    setenv("XDG_CONFIG_HOME", g_home.c_str(), 1);
    setenv("HOME", g_home.c_str(), 1);
}

QByteArray ReadAll(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the file and gives it a time of its own: the settings cache rereads a file
// only when its size or time changed.
void WriteWithFreshTime(const QString& name, const QByteArray& bytes) {
    static std::time_t nStamp = 1000000000;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Fail("cannot write the settings file");
    f.close();
    const struct timespec times[2] = {{++nStamp, 0}, {nStamp, 0}};
    if (utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, 0) != 0)
        Fail("cannot set the settings file's time");
}

struct Read {
    std::vector<std::string> entries;
    int nPages;
};

Read Load(CQtProfile& profile) {
    profile.LoadStdProfileSettings(kMaxMRU);
    Read r;
    CRecentFileList* pList = profile.GetRecentFileList();
    if (!pList || pList->GetSize() != kMaxMRU)
        Fail("the recent-file list does not have its size");
    for (int i = 0; i < pList->GetSize(); ++i)
        r.entries.push_back((*pList)[i]);
    r.nPages = profile.GetPreviewPages();
    if (r.nPages != 0 && r.nPages != 1 && r.nPages != 2)
        Fail("a preview page count that cannot be shown");
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PrepareHome();
    const QString name = CQtProfile(kKey, kApp).FileName();
    QDir().mkpath(QFileInfo(name).absolutePath());
    WriteWithFreshTime(name, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    Read first;
    {
        CLobuSettings lobu;
        CQtProfile profile(kKey, kApp, &lobu);
        first = Load(profile);
        if (!profile.SaveStdProfileSettings())
            Fail("the settings could not be written back");
    }

    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, kKey, kApp);
        if (settings.status() != QSettings::NoError)
            Fail("the rewritten file does not read without a fault");
    }

    // Read the rewritten file and write it back, twice: the same settings each time,
    // and the second time the same file. (Reading adds the empty sections a save
    // leaves out, so the first round may still change it.)
    QByteArray written = ReadAll(name);
    for (int round = 0; round < 2; ++round) {
        WriteWithFreshTime(name, written);
        CLobuSettings lobu;
        CQtProfile profile(kKey, kApp, &lobu);
        const Read again = Load(profile);
        if (again.entries != first.entries)
            Fail("the rewritten file holds another recent-file list");
        if (again.nPages != first.nPages)
            Fail("the rewritten file holds another preview page count");
        if (!profile.SaveStdProfileSettings())
            Fail("the settings could not be written back again");
        const QByteArray now = ReadAll(name);
        if (round == 1 && now != written) {
            std::fprintf(stderr, "before:\n%s\nafter:\n%s\n", written.constData(), now.constData());
            Fail("reading and saving the same settings changed the file");
        }
        written = now;
    }
    return 0;
}
