// The application object: start-up and the About box.
#pragma once

#include <functional>
#include <string>

#include "experiment/SessionSettings.h"
#include "framework/qt/WinApp.h"
#include "shell/LobuSettings.h"

class CLobuView;

class CLobuApp : public CWinApp {
public:
    CLobuApp();
    ~CLobuApp() override = default;

    BOOL InitInstance() override;
    // The settings, the folder last saved to among them.
    void SaveStdProfileSettings() override;
    // The example data sets: share/lobu/data beside the program's bin folder, as
    // installed; a build tree holds a copy at the same place relative to its
    // programs. Empty when there is none.
    static std::string DataFolder();
    // lobu's own settings, null until the settings are loaded.
    CLobuSettings* GetSettings() { return GetProfile() ? &m_settings : nullptr; }
    // What the documents and views read of the settings, handed to each as it is
    // made: what the settings file gave, changed by the menus.
    CSessionSettings& Session() { return m_session; }

    // Command 57664
    void OnAppAbout();
    // Command 57601: the Open dialog offers experiments and points beside all files.
    void OnFileOpen();
    // The cells in every view, and in the settings.
    void OnViewCells();
    void OnUpdateViewCells(CCmdUI* pCmdUI);
    // The experiment fitted to the window, and the large markers: in every view, and in the settings.
    void OnViewFit();
    void OnUpdateViewFit(CCmdUI* pCmdUI);
    void OnViewLargeMarkers();
    void OnUpdateViewLargeMarkers(CCmdUI* pCmdUI);
    // The last step in its phases: in every view, and in the settings.
    void OnViewPhases();
    void OnUpdateViewPhases(CCmdUI* pCmdUI);
    // Wide links, large text, thin rings: in every view, and in the settings.
    void OnViewWideLinks();
    void OnUpdateViewWideLinks(CCmdUI* pCmdUI);
    void OnViewLargeText();
    void OnUpdateViewLargeText(CCmdUI* pCmdUI);
    void OnViewThinRings();
    void OnUpdateViewThinRings(CCmdUI* pCmdUI);
    // Presentation: checked while fit, large markers, wide links, large text and thin
    // rings are all on; it turns them all on, or all off when they are.
    void OnViewPresentation();
    void OnUpdateViewPresentation(CCmdUI* pCmdUI);
    bool IsPresentation() const;
    // The active view's picture, or its experiment's steps, in a file.
    void OnFileExportPicture();

    DECLARE_MESSAGE_MAP()

private:
    CLobuSettings m_settings;
    CSessionSettings m_session;
    // Calls f on every experiment view, then repaints it.
    void ForEachLobuView(const std::function<void(CLobuView&)>& f);
    void SetFit(bool bFit);
    void SetLargeMarkers(bool bLarge);
    void SetWideLinks(bool bWide);
    void SetLargeText(bool bLarge);
    void SetThinRings(bool bThin);
};

extern CLobuApp theApp;
