// The settings kept between runs: the recent-file list, the print-preview page
// count and the application's own entries, in an INI file under the user's
// configuration folder ("<organisation>/<application>.ini").
#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <string>

#include "framework/RecentFileList.h"

class QSettings;

// The settings section as an application reads and writes its own entries in it, by
// the file's rules: a switch is on only where the file says 1, a number outside its
// range counts as not set, and what is off or empty is left out of the file.
class CProfileSection {
public:
    // Without settings (a file that is not read) every entry reads as not set.
    explicit CProfileSection(QSettings* pSettings) : m_pSettings(pSettings) {}

    // The entry's value, invalid where the file has none.
    QVariant Value(const char* pszEntry) const;
    bool Flag(const char* pszEntry) const;
    int Int(const char* pszEntry, int nMin, int nMax, int nUnset) const;

    // Writes 1 while on; off removes the entry.
    void SetFlag(const char* pszEntry, bool bOn);
    // Writes the text; empty removes the entry.
    void SetText(const char* pszEntry, const std::string& strText);

private:
    QString Key(const char* pszEntry) const;

    QSettings* m_pSettings;
};

// What an application keeps in the settings section beside the framework's own
// entries: read with them at load (also when the file is not read, as not set) and
// written with them at every save.
class CAppProfile {
public:
    CAppProfile() = default;
    CAppProfile(const CAppProfile&) = delete;
    CAppProfile& operator=(const CAppProfile&) = delete;
    virtual ~CAppProfile() = default;
    virtual void Read(const CProfileSection& section) = 0;
    virtual void Write(CProfileSection& section) const = 0;
};

class CQtProfile {
public:
    static constexpr const char* kRecentSection = "Recent File List";
    static constexpr const char* kRecentEntry = "File%1";
    static constexpr const char* kSettingsSection = "Settings";
    static constexpr const char* kPreviewPagesEntry = "PreviewPages";

    // The organisation (the registry key) and the application (the title) name the file;
    // pApp, when given, reads and writes the application's own entries.
    CQtProfile(const std::string& strRegistryKey, const std::string& strAppName, CAppProfile* pApp = nullptr);
    CQtProfile(const CQtProfile&) = delete;
    CQtProfile& operator=(const CQtProfile&) = delete;

    // Makes the recent-file list with nMaxMRU entries and reads it, then the preview
    // page count (0 when absent) and the application's entries. Whatever cannot be read is left out, never
    // fatal. Makes sure both sections exist while the program runs. Something other than a regular file under
    // the settings' name (a pipe, a folder, a device) is neither opened nor written: the program runs with
    // the defaults, and TakeProblem says so.
    void LoadStdProfileSettings(int nMaxMRU = 4);

    // Writes the list back (the section is replaced; empty entries are left out) and the
    // preview page count when it is not 0, then the application's entries. Does nothing before Load and after
    // Unregister. Returns false when the file was not written: TakeProblem then says which and why, unless
    // Load said already that it would not be written.
    bool SaveStdProfileSettings();

    // What the user should be told about the settings file, once: empty when all is
    // well or when it has been taken already.
    std::string TakeProblem();

    // Removes the application's settings file, then the organisation's folder when
    // nothing else is left in it; afterwards nothing is written again.
    bool Unregister();

    CRecentFileList* GetRecentFileList() { return m_pRecentFileList.get(); }
    void AddToRecentFileList(const std::string& strPathName);

    // Pages shown side by side in print preview: 1 or 2, or 0 while not set.
    int GetPreviewPages() const { return m_nPreviewPages; }
    void SetPreviewPages(int nPages);

    // The settings file and its folder.
    QString FileName() const;
    QString FolderName() const;

private:
    void RefuseNotAFile(const QString& strFile);
    void ReadRecentFiles(const QSettings& settings, int nMaxMRU);
    void ReadSettings(QSettings& settings);

    QString m_strRegistryKey;
    QString m_strAppName;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    int m_nPreviewPages = 0;
    CAppProfile* m_pApp;
    bool m_bLoaded = false;
    bool m_bUnregistered = false;
    // The name is taken by something that is not a regular file: left alone.
    bool m_bNotAFile = false;
    QString m_strProblem;
};
