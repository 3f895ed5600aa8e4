#include "framework/qt/WinMain.h"

#include <QApplication>
#include <memory>

#include "framework/FileDialog.h"
#include "framework/View.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/QtFileDialogHost.h"
#include "framework/qt/QtHosts.h"
#include "framework/qt/QtPrintHost.h"
#include "framework/qt/WinApp.h"

int AfxWinMain(CWinApp& winApp, int argc, char** argv) {
    QApplication app(argc, argv);
    CWinApp* pApp = &winApp;
    for (int i = 1; i < argc; ++i)
        pApp->m_arguments.emplace_back(argv[i]);

    // The real dialogs, message boxes, file dialogs and printer.
    AfxInstallQtHosts();
    CQtFileDialogHost fileDialogHost;
    CFileDialogHostScope fileDialogScope(&fileDialogHost);
    CQtPrintHost printHost;
    IPrintHost* pPrevPrintHost = AfxSetPrintHost(&printHost);

    // When start-up gives up, the main window (if made) goes and the settings are
    // still written.
    const int nResult = pApp->InitInstance() ? QApplication::exec() : 0;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Start-up may give up with documents open (printing from the command line):
    // they close before their main window goes, as at a normal exit.
    pApp->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::unique_ptr<CMDIFrameWnd> pMain(pApp->m_pMainWnd.data());
    pMain.reset();
    pApp->ExitInstance();
    pApp->DeleteTemplates();
    AfxSetPrintHost(pPrevPrintHost);
    return nResult;
}
