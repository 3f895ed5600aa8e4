#include "framework/qt/QtProfile.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QtGlobal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "framework/qt/Translation.h"
#include "platform/Files.h"

namespace {

// A value as the user's file holds it. An unquoted entry with commas comes back as a
// list; put it together again rather than lose the path.
QString EntryText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.canConvert<QString>() ? value.toString() : QString();
}

// The header line QSettings writes for a section: spaces are stored %-encoded.
QByteArray SectionHeader(const char* pszSection) {
    return "[" + QByteArray(pszSection).replace(" ", "%20") + "]";
}

bool HasLine(const QByteArray& text, const QByteArray& line) {
    for (const QByteArray& l : text.split('\n'))
        if (l.trimmed() == line)
            return true;
    return false;
}

// Both sections exist while the program runs, as the program's key does. QSettings
// keeps no empty section, so the headers are added to the file itself, after a load
// and after every save alike: whether QSettings rewrote the file or not, the same
// settings leave the same file.
void AddMissingSections(const QString& strFile) {
    if (!QDir().mkpath(QFileInfo(strFile).absolutePath()))
        return; // reported when the settings are saved
    QByteArray text;
    QFile file(strFile);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return;
        text = file.readAll();
        file.close();
    }
    QByteArray missing;
    for (const char* pszSection : {CQtProfile::kRecentSection, CQtProfile::kSettingsSection}) {
        const QByteArray header = SectionHeader(pszSection);
        if (!HasLine(text, header))
            missing += (text.isEmpty() && missing.isEmpty() ? "" : "\n") + header + "\n";
    }
    if (!missing.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (!text.isEmpty() && !text.endsWith('\n'))
            file.write("\n");
        file.write(missing);
    }
}

// Opening a pipe blocks until someone writes to it, and a device or a folder holds
// no settings: only a regular file (or nothing yet) is read and written.
bool IsRegularOrAbsent(const QString& strFile) {
    const QFileInfo info(strFile);
    return !info.exists() || info.isFile();
}

// Why the settings file cannot be written, found by doing in its folder what the
// save does: make the folder, make a file, write to it and flush it to the disk.
QString WriteFailure(const QString& strFile) {
    const std::string folder = QFile::encodeName(QFileInfo(strFile).absolutePath()).toStdString();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return QString::fromLocal8Bit(ec.message());
    const int nError = TryWriteIn(folder, "lobu-", 4096);
    return nError != 0 ? QString::fromLocal8Bit(std::strerror(nError))
                       : AfxTrQ("Settings", "the file could not be written");
}

} // namespace

QString CProfileSection::Key(const char* pszEntry) const {
    return QString::fromLatin1(CQtProfile::kSettingsSection) + '/' + pszEntry;
}

QVariant CProfileSection::Value(const char* pszEntry) const {
    return m_pSettings ? m_pSettings->value(Key(pszEntry)) : QVariant();
}

bool CProfileSection::Flag(const char* pszEntry) const {
    bool bOk = false;
    return Value(pszEntry).toInt(&bOk) == 1 && bOk;
}

int CProfileSection::Int(const char* pszEntry, int nMin, int nMax, int nUnset) const {
    bool bOk = false;
    const int n = Value(pszEntry).toInt(&bOk);
    return bOk && n >= nMin && n <= nMax ? n : nUnset;
}

void CProfileSection::SetFlag(const char* pszEntry, bool bOn) {
    if (!m_pSettings)
        return;
    if (bOn)
        m_pSettings->setValue(Key(pszEntry), 1);
    else
        m_pSettings->remove(Key(pszEntry));
}

void CProfileSection::SetText(const char* pszEntry, const std::string& strText) {
    if (!m_pSettings)
        return;
    if (!strText.empty())
        m_pSettings->setValue(Key(pszEntry), QString::fromStdString(strText));
    else
        m_pSettings->remove(Key(pszEntry));
}

CQtProfile::CQtProfile(const std::string& strRegistryKey, const std::string& strAppName, CAppProfile* pApp)
    : m_strRegistryKey(QString::fromStdString(strRegistryKey)),
      m_strAppName(QString::fromStdString(strAppName)), m_pApp(pApp) {}

QString CQtProfile::FileName() const {
    // Named without opening it: QSettings reads the file it is made for, which would
    // block on a named pipe. The organisation's own file lies in the folder above.
    const QString strOrgFile =
        QSettings(QSettings::IniFormat, QSettings::UserScope, m_strRegistryKey, QString()).fileName();
    return QFileInfo(strOrgFile).absolutePath() + '/' + m_strRegistryKey + '/' + m_strAppName +
           QStringLiteral(".ini");
}

QString CQtProfile::FolderName() const {
    return QFileInfo(FileName()).absolutePath();
}

void CQtProfile::LoadStdProfileSettings(int nMaxMRU) {
    m_bLoaded = true;
    m_pRecentFileList = std::make_unique<CRecentFileList>(nMaxMRU);
    const QString strFile = FileName();
    if (!IsRegularOrAbsent(strFile)) {
        RefuseNotAFile(strFile);
        if (m_pApp)
            m_pApp->Read(CProfileSection(nullptr));
        return;
    }
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, m_strRegistryKey, m_strAppName);
        if (settings.status() == QSettings::AccessError)
            qWarning("lobu: cannot read the settings in %s; starting without them",
                     qUtf8Printable(settings.fileName()));
        // A malformed file (FormatError) still yields every entry that could be parsed.
        ReadRecentFiles(settings, nMaxMRU);
        ReadSettings(settings);
    }

    AddMissingSections(strFile);
}

void CQtProfile::RefuseNotAFile(const QString& strFile) {
    m_bNotAFile = true;
    qWarning("lobu: cannot read the settings in %s: not a regular file; starting without them",
             qUtf8Printable(strFile));
    m_strProblem = AfxTrQ("Settings", "The settings file %1 is not a regular file, so lobu starts with its "
                                      "default settings and will not write them there.")
                       .arg(strFile);
}

void CQtProfile::ReadRecentFiles(const QSettings& settings, int nMaxMRU) {
    std::vector<std::string> entries;
    for (int i = 0; i < nMaxMRU; ++i) {
        const QString key =
            QString::fromLatin1(kRecentSection) + '/' + QString::fromLatin1(kRecentEntry).arg(i + 1);
        entries.push_back(EntryText(settings.value(key)).toStdString());
    }
    m_pRecentFileList->SetEntries(entries);
}

void CQtProfile::ReadSettings(QSettings& settings) {
    // Preview shows one or two pages; anything else counts as not set.
    const CProfileSection section(&settings);
    m_nPreviewPages = section.Int(kPreviewPagesEntry, 1, 2, 0);
    if (m_pApp)
        m_pApp->Read(section);
}

std::string CQtProfile::TakeProblem() {
    std::string strProblem = m_strProblem.toStdString();
    m_strProblem.clear();
    return strProblem;
}

namespace {

// A damaged file can hold keys with empty groups (runs of backslashes) that no
// setting of ours has: Qt reads them but writes them back changed, one backslash
// fewer a save, so the file would never settle. Such a key cannot even be named
// through Qt; every other key and value is written again as it reads.
void SettleOddKeys(QSettings& settings) {
    const QStringList keys = settings.allKeys();
    auto odd = [](const QString& k) {
        return k.startsWith('/') || k.endsWith('/') || k.contains(QStringLiteral("//"));
    };
    if (std::none_of(keys.begin(), keys.end(), odd))
        return;
    QList<std::pair<QString, QVariant>> kept;
    for (const QString& k : keys)
        if (!odd(k))
            kept.push_back({k, settings.value(k)});
    settings.clear();
    for (const auto& [k, v] : kept)
        settings.setValue(k, v);
}

} // namespace

bool CQtProfile::SaveStdProfileSettings() {
    if (!m_bLoaded || m_bUnregistered)
        return true;
    if (m_bNotAFile)
        return false; // said at start-up
    const QString strFile = FileName();
    auto fail = [&](const QString& strWhy) {
        qWarning(
            "lobu: cannot write the settings to %s (%s); the recent-file list and preview setting are lost",
            qUtf8Printable(strFile), qUtf8Printable(strWhy));
        m_strProblem =
            AfxTrQ("Settings", "The settings could not be saved in %1: %2.\nThe recent-file list and the "
                               "print preview setting of this session are lost.")
                .arg(strFile, strWhy);
        return false;
    };
    if (!IsRegularOrAbsent(strFile))
        return fail(AfxTrQ("Settings", "it is not a regular file"));
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, m_strRegistryKey, m_strAppName);
    SettleOddKeys(settings);
    settings.remove(QString::fromLatin1(kRecentSection));
    settings.beginGroup(QString::fromLatin1(kRecentSection));
    for (int i = 0; i < m_pRecentFileList->GetSize(); ++i) {
        const std::string& strEntry = (*m_pRecentFileList)[i];
        if (!strEntry.empty())
            settings.setValue(QString::fromLatin1(kRecentEntry).arg(i + 1), QString::fromStdString(strEntry));
    }
    settings.endGroup();
    const QString strPagesKey = QString::fromLatin1(kSettingsSection) + '/' + kPreviewPagesEntry;
    // 0 means not set: never written, and a stale or unusable value is dropped.
    if (m_nPreviewPages != 0)
        settings.setValue(strPagesKey, m_nPreviewPages);
    else
        settings.remove(strPagesKey);
    if (m_pApp) {
        CProfileSection section(&settings);
        m_pApp->Write(section);
    }
    settings.sync();
    // A FormatError only says the file read was malformed; it was rewritten cleanly.
    if (settings.status() == QSettings::AccessError)
        return fail(WriteFailure(strFile));
    AddMissingSections(strFile);
    return true;
}

bool CQtProfile::Unregister() {
    m_bUnregistered = true;
    const QString strFile = FileName();
    QFile file(strFile);
    const bool bOk = !file.exists() || file.remove();
    if (!bOk)
        qWarning("lobu: cannot remove the settings in %s: %s", qUtf8Printable(strFile),
                 qUtf8Printable(file.errorString()));
    // rmdir removes the organisation's folder only when nothing else is left in it.
    const QString strFolder = FolderName();
    if (QFileInfo(strFolder).isDir())
        QDir().rmdir(strFolder);
    return bOk;
}

void CQtProfile::AddToRecentFileList(const std::string& strPathName) {
    if (m_pRecentFileList)
        m_pRecentFileList->Add(strPathName);
}

void CQtProfile::SetPreviewPages(int nPages) {
    if (nPages == 1 || nPages == 2)
        m_nPreviewPages = nPages;
}
