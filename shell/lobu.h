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

    DECLARE_MESSAGE_MAP()
};

extern CLobuApp theApp;
