/*
 * Carries lobu's entries between the settings section and the members that the getters serve. Read
 * gives every member a value, with a fallback where an entry is missing or unusable, and Write
 * puts back what the program itself changes. The frame time, the run's pace and the LBG rule are
 * read but not written here.
 */
#include "shell/LobuSettings.h"

#include <cmath>
#include <utility>

void CLobuSettings::Read(const CProfileSection& section) {
    m_newViews.bCells = section.Flag(kCellsEntry);
    m_newViews.bFit = section.Flag(kFitEntry);
    m_newViews.bLargeMarkers = section.Flag(kLargeMarkersEntry);
    m_newViews.bPhases = section.Flag(kPhasesEntry);
    m_newViews.bWideLinks = section.Flag(kWideLinksEntry);
    m_newViews.bLargeText = section.Flag(kLargeTextEntry);
    m_newViews.bThinRings = section.Flag(kThinRingsEntry);
    m_nPanelWidth = section.Int(kPanelWidthEntry, 100, 100000, 0);
    m_bCurve = section.Flag(kCurveEntry);
    m_bCurveSnr = section.Flag(kCurveSnrEntry);
    m_strSaveFolder = section.Value(kSaveFolderEntry).toString().toStdString();
    m_bReconstruction = section.Flag(kReconstructionEntry);
    // The setter keeps "en" and turns any other text into the empty string, so Write puts back one
    // of these two.
    SetLanguage(section.Value(kLanguageEntry).toString().toStdString());
    m_nGifFrameMs = section.Int(kGifFrameEntry, 10, 655350, kDefaultGifFrameMs);
    // -1 lies outside the range, so a pace of 0 stays a real choice that GetRunPace can tell from
    // none.
    m_nRunPace = section.Int(kRunPaceEntry, 0, kMaxRunPace, -1);
    bool bOk = false;
    const double dEpsilon = section.Value(kLbgEpsilonEntry).toDouble(&bOk);
    // An epsilon of 0 is valid, so -1 marks none: "abc", "inf" and "-0.5" all end there.
    m_dLbgEpsilon = bOk && std::isfinite(dEpsilon) && dEpsilon >= 0 ? dEpsilon : -1;
    m_nLbgCap = section.Int(kLbgCapEntry, 1, kMaxLbgCap, -1);
}

void CLobuSettings::Write(CProfileSection& section) const {
    for (const auto& [pszEntry, bOn] : {std::pair{kCellsEntry, m_newViews.bCells},
                                        {kFitEntry, m_newViews.bFit},
                                        {kLargeMarkersEntry, m_newViews.bLargeMarkers},
                                        {kPhasesEntry, m_newViews.bPhases},
                                        {kWideLinksEntry, m_newViews.bWideLinks},
                                        {kLargeTextEntry, m_newViews.bLargeText},
                                        {kThinRingsEntry, m_newViews.bThinRings},
                                        {kCurveEntry, m_bCurve},
                                        {kReconstructionEntry, m_bReconstruction},
                                        {kCurveSnrEntry, m_bCurveSnr}})
        section.SetFlag(pszEntry, bOn);
    section.SetText(kSaveFolderEntry, m_strSaveFolder);
    // A width of 0 means never set and goes out as empty text; "0" would lie below the 100 that
    // Read accepts.
    section.SetText(kPanelWidthEntry, m_nPanelWidth > 0 ? std::to_string(m_nPanelWidth) : std::string());
    section.SetText(kLanguageEntry, m_strLanguage);
}
