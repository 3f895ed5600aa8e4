// The application object: start-up and the About box.
#pragma once

#include <string>

#include "framework/qt/WinApp.h"

class CLobuApp : public CWinApp {
public:
    CLobuApp() = default;
    ~CLobuApp() override = default;

    BOOL InitInstance() override;
    // The example data sets: share/lobu/data beside the program's bin folder, as
    // installed; a build tree holds a copy at the same place relative to its
    // programs. Empty when there is none.
    static std::string DataFolder();

    // Command 57664
    void OnAppAbout();
    // The cells in every view, and in the settings.
    void OnViewCells();
    void OnUpdateViewCells(CCmdUI* pCmdUI);
    // The active view's picture, or its experiment's steps, in a file.
    void OnFileExportPicture();

    DECLARE_MESSAGE_MAP()
};

extern CLobuApp theApp;
