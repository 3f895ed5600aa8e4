// The settings reader with random bytes as the settings file: reading never fails
// the start-up, what it yields is usable, and saving rewrites the file cleanly (a
// fresh read finds no fault and the same settings, and saving them again changes
// nothing).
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

namespace {

constexpr const char* kKey = "lobu fuzz";
constexpr const char* kApp = "lobu";
constexpr int kMaxMRU = 4;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void PrepareHome() {
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    char dir[] = "/tmp/lobu-settings-fuzz-XXXXXX";
    if (!mkdtemp(dir))
        Fail("cannot make a scratch folder");
    setenv("XDG_CONFIG_HOME", dir, 1);
    setenv("HOME", dir, 1);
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
        CQtProfile profile(kKey, kApp);
        first = Load(profile);
        if (!profile.SaveStdProfileSettings())
            Fail("the settings could not be written back");
    }

    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, kKey, kApp);
        if (settings.status() != QSettings::NoError)
            Fail("the rewritten file does not read without a fault");
    }
    const QByteArray written = ReadAll(name);
    WriteWithFreshTime(name, written);
    {
        CQtProfile profile(kKey, kApp);
        const Read second = Load(profile);
        if (second.entries != first.entries)
            Fail("the rewritten file holds another recent-file list");
        if (second.nPages != first.nPages)
            Fail("the rewritten file holds another preview page count");
        if (!profile.SaveStdProfileSettings())
            Fail("the settings could not be written back a second time");
    }
    if (ReadAll(name) != written)
        Fail("saving the same settings again changed the file");
    return 0;
}
