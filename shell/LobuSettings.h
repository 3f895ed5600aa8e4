// lobu's own entries in the settings file, beside the framework's recent files and
// preview pages: what the views show, the panels, the folder last saved to, and the
// values a teacher sets by hand (the animation's frame time, the run's pace, the LBG
// rule), which are read and never written.
#pragma once

#include <string>

#include "experiment/SessionSettings.h"
#include "framework/qt/QtProfile.h"

class CLobuSettings : public CAppProfile {
public:
    static constexpr const char* kCellsEntry = "Cells";
    static constexpr const char* kFitEntry = "FitToWindow";
    static constexpr const char* kLargeMarkersEntry = "LargeMarkers";
    static constexpr const char* kPhasesEntry = "StepPhases";
    static constexpr const char* kWideLinksEntry = "WideLinks";
    static constexpr const char* kLargeTextEntry = "LargeText";
    static constexpr const char* kThinRingsEntry = "ThinRings";
    static constexpr const char* kPanelWidthEntry = "PanelWidth";
    static constexpr const char* kCurveEntry = "Curve";
    static constexpr const char* kCurveSnrEntry = "CurveSnr";
    static constexpr const char* kSaveFolderEntry = "SaveFolder";
    static constexpr const char* kReconstructionEntry = "Reconstruction";
    // The language of the texts: "en", or Romanian (the texts as written) while unset.
    static constexpr const char* kLanguageEntry = "Language";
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

    CLobuSettings() = default;

    // Every entry, set or not: what the file does not hold takes its default.
    void Read(const CProfileSection& section) override;
    void Write(CProfileSection& section) const override;

    // Whether the views show the cells; written only while on.
    // What a new window shows, whole.
    const CSessionSettings::CNewViews& GetNewViews() const { return m_newViews; }
    bool GetCells() const { return m_newViews.bCells; }
    void SetCells(bool bCells) { m_newViews.bCells = bCells; }
    // Whether the views fit the experiment to the window, and draw large markers;
    // each written only while on.
    bool GetFit() const { return m_newViews.bFit; }
    void SetFit(bool bFit) { m_newViews.bFit = bFit; }
    bool GetLargeMarkers() const { return m_newViews.bLargeMarkers; }
    void SetLargeMarkers(bool bLarge) { m_newViews.bLargeMarkers = bLarge; }
    // Whether the views show the last step in its phases; written only while on.
    bool GetPhases() const { return m_newViews.bPhases; }
    void SetPhases(bool bPhases) { m_newViews.bPhases = bPhases; }
    // The parts of the presentation look beside the two above; each written only
    // while on.
    bool GetWideLinks() const { return m_newViews.bWideLinks; }
    void SetWideLinks(bool bWide) { m_newViews.bWideLinks = bWide; }
    bool GetLargeText() const { return m_newViews.bLargeText; }
    void SetLargeText(bool bLarge) { m_newViews.bLargeText = bLarge; }
    bool GetThinRings() const { return m_newViews.bThinRings; }
    void SetThinRings(bool bThin) { m_newViews.bThinRings = bThin; }
    // The width the user gave the panels' side, in pixels; 0 when never set.
    int GetPanelWidth() const { return m_nPanelWidth; }
    void SetPanelWidth(int nWidth) { m_nPanelWidth = nWidth; }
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
    const std::string& GetLanguage() const { return m_strLanguage; }
    void SetLanguage(const std::string& strLanguage) { m_strLanguage = strLanguage == "en" ? "en" : ""; }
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

private:
    // What a new window shows, as the session's settings hold it.
    CSessionSettings::CNewViews m_newViews;
    int m_nPanelWidth = 0;
    bool m_bCurve = false;
    bool m_bCurveSnr = false;
    std::string m_strSaveFolder;
    bool m_bReconstruction = false;
    std::string m_strLanguage;
    int m_nGifFrameMs = kDefaultGifFrameMs;
    int m_nRunPace = -1;
    double m_dLbgEpsilon = -1;
    int m_nLbgCap = -1;
};
