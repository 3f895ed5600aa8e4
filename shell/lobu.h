// The application object: start-up and the About box.
#pragma once

#include "framework/qt/WinApp.h"

class CLobuApp : public CWinApp {
public:
    CLobuApp() = default;
    ~CLobuApp() override = default;

    BOOL InitInstance() override;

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
