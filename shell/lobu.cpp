#include "shell/lobu.h"

#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/qt/MultiDocTemplate.h"
#include "framework/qt/QtProfile.h"
#include "resources/resource.h"
#include "shell/AboutDlg.h"
#include "shell/ChildFrm.h"
#include "shell/MainFrm.h"
#include "view/lobuView.h"

namespace {

const AFX_MSGMAP_ENTRY kAppEntries[] = {
    AfxOnCommand(ID_APP_ABOUT, &CLobuApp::OnAppAbout),
    AfxOnCommand(ID_FILE_NEW, &CWinApp::OnFileNew),
    AfxOnCommand(ID_FILE_OPEN, &CWinApp::OnFileOpen),
    AfxOnCommand(ID_FILE_PRINT_SETUP, &CWinApp::OnFilePrintSetup),
};

} // namespace

const AFX_MSGMAP CLobuApp::messageMap = {&CWinApp::messageMap, kAppEntries};

// The one application object.
CLobuApp theApp;

BOOL CLobuApp::InitInstance() {
    AfxEnableControlContainer();

    // Settings live under a key named after the application's title.
    SetRegistryKey("Local AppWizard-Generated Applications");
    // The recent-file list with four entries, and the print-preview setting.
    LoadStdProfileSettings(4);
    CLobuDoc::SetRunPace(GetProfile()->GetRunPace(CLobuDoc::kDefaultRunPace));

    AddDocTemplate(AfxNewMultiDocTemplate<CLobuDoc, CChildFrame, CLobuView>(IDR_LOBUTYPE));

    // The main window; the frame owns itself once shown and is deleted on close.
    auto* pMainFrame = new CMainFrame;
    m_pMainWnd = pMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        pMainFrame->deleteLater();
        return FALSE;
    }

    // The command line: without arguments, the first new document.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    // Hidden when the command line asked for it ("dde").
    if (m_nCmdShow != SW_HIDE)
        pMainFrame->show();
    return TRUE;
}

void CLobuApp::OnAppAbout() {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
