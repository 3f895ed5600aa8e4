// The settings kept between runs: the recent-file list and the print-preview page
// count, in an INI file under the user's configuration folder
// ("<organisation>/<application>.ini").
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "framework/RecentFileList.h"

class QSettings;

class CQtProfile {
public:
    static constexpr const char* kRecentSection = "Recent File List";
    static constexpr const char* kRecentEntry = "File%1";
    static constexpr const char* kSettingsSection = "Settings";
    static constexpr const char* kPreviewPagesEntry = "PreviewPages";
    static constexpr const char* kCellsEntry = "Cells";
    static constexpr const char* kFitEntry = "FitToWindow";
    static constexpr const char* kLargeMarkersEntry = "LargeMarkers";
    static constexpr const char* kPhasesEntry = "StepPhases";
    static constexpr const char* kCurveEntry = "Curve";
    static constexpr const char* kCurveSnrEntry = "CurveSnr";
    static constexpr const char* kSaveFolderEntry = "SaveFolder";
    static constexpr const char* kReconstructionEntry = "Reconstruction";
    static constexpr const char* kGifFrameEntry = "GifFrameTime";
    // An animation's frame time when none is set, in milliseconds.
    static constexpr int kDefaultGifFrameMs = 1000;
    // The pause between the steps of a run, in milliseconds; read, never written.
    static constexpr const char* kRunPaceEntry = "RunPace";
    static constexpr int kMaxRunPace = 60000;
    // The LBG run's rule: the relative fall of the squared error below which the
    // iterations of a codebook size stop, and the most of them; read, never written.
    static constexpr const char* kLbgEpsilonEntry = "LbgEpsilon";
    static constexpr const char* kLbgCapEntry = "LbgIterations";
    static constexpr int kMaxLbgCap = 1000000;

    // The organisation (the registry key) and the application (the title) name the file.
    CQtProfile(const std::string& strRegistryKey, const std::string& strAppName);
    CQtProfile(const CQtProfile&) = delete;
    CQtProfile& operator=(const CQtProfile&) = delete;

    // Makes the recent-file list with nMaxMRU entries and reads it, then the preview
    // page count (0 when absent). Whatever cannot be read is left out, never fatal.
    // Makes sure both sections exist while the program runs. Something other than a
    // regular file under the settings' name (a pipe, a folder, a device) is neither
    // opened nor written: the program runs with the defaults, and TakeProblem says so.
    void LoadStdProfileSettings(int nMaxMRU = 4);

    // Writes the list back (the section is replaced; empty entries are left out) and the
    // preview page count when it is not 0. Does nothing before Load and after Unregister.
    // Returns false when the file was not written: TakeProblem then says which and why,
    // unless Load said already that it would not be written.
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

    // Whether the views show the cells; written only while on.
    bool GetCells() const { return m_bCells; }
    void SetCells(bool bCells) { m_bCells = bCells; }
    // Whether the views fit the experiment to the window, and draw large markers;
    // each written only while on.
    bool GetFit() const { return m_bFit; }
    void SetFit(bool bFit) { m_bFit = bFit; }
    bool GetLargeMarkers() const { return m_bLargeMarkers; }
    void SetLargeMarkers(bool bLarge) { m_bLargeMarkers = bLarge; }
    // Whether the views show the last step in its phases; written only while on.
    bool GetPhases() const { return m_bPhases; }
    void SetPhases(bool bPhases) { m_bPhases = bPhases; }
    // Whether the distortion curve's panel is shown.
    bool GetCurve() const { return m_bCurve; }
    void SetCurve(bool bCurve) { m_bCurve = bCurve; }
    // Whether the panel shows the signal-to-noise ratio instead of the mean error.
    bool GetCurveSnr() const { return m_bCurveSnr; }
    void SetCurveSnr(bool bSnr) { m_bCurveSnr = bSnr; }
    // The folder last saved to (empty: none yet).
    const std::string& GetSaveFolder() const { return m_strSaveFolder; }
    void SetSaveFolder(const std::string& strFolder) { m_strSaveFolder = strFolder; }
    // Whether the reconstruction panel is shown.
    bool GetReconstruction() const { return m_bReconstruction; }
    void SetReconstruction(bool bShown) { m_bReconstruction = bShown; }
    // The time each frame of an exported animation is shown, in milliseconds: 10 to
    // 655350 (what a GIF can say), else the default. Read only: set in the file.
    int GetGifFrameMs() const { return m_nGifFrameMs; }
    // The run's pace as the file sets it (0 to kMaxRunPace), else nDefault.
    int GetRunPace(int nDefault) const { return m_nRunPace >= 0 ? m_nRunPace : nDefault; }
    // The LBG rule as the file sets it (a finite epsilon of 0 or more; a cap of 1 to
    // kMaxLbgCap), else the defaults given.
    double GetLbgEpsilon(double dDefault) const { return m_dLbgEpsilon >= 0 ? m_dLbgEpsilon : dDefault; }
    int GetLbgCap(int nDefault) const { return m_nLbgCap > 0 ? m_nLbgCap : nDefault; }

    // The settings file and its folder.
    QString FileName() const;
    QString FolderName() const;

private:
    void RefuseNotAFile(const QString& strFile);
    void ReadRecentFiles(const QSettings& settings, int nMaxMRU);
    void ReadSettings(const QSettings& settings);

    QString m_strRegistryKey;
    QString m_strAppName;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    int m_nPreviewPages = 0;
    bool m_bCells = false;
    bool m_bFit = false;
    bool m_bLargeMarkers = false;
    bool m_bPhases = false;
    bool m_bCurve = false;
    bool m_bCurveSnr = false;
    std::string m_strSaveFolder;
    bool m_bReconstruction = false;
    int m_nGifFrameMs = kDefaultGifFrameMs;
    int m_nRunPace = -1;
    double m_dLbgEpsilon = -1;
    int m_nLbgCap = -1;
    bool m_bLoaded = false;
    bool m_bUnregistered = false;
    // The name is taken by something that is not a regular file: left alone.
    bool m_bNotAFile = false;
    QString m_strProblem;
};
