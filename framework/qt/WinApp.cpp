#include "framework/qt/WinApp.h"

#include <QPrintDialog>
#include <QPrinter>

#include "framework/AfxIds.h"
#include "framework/Document.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/Timer.h"
#include "framework/Translate.h"
#include "framework/View.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/MultiDocTemplate.h"
#include "framework/qt/QtHosts.h"
#include "framework/qt/QtPrintHost.h"
#include "framework/qt/QtProfile.h"

namespace {

CWinApp* g_pApp = nullptr;

// What went wrong with the settings file reaches the user once, in a message box.
void ReportProfileProblem(CQtProfile& profile) {
    const std::string strProblem = profile.TakeProblem();
    if (!strProblem.empty())
        AfxMessageBox(strProblem, MB_ICONEXCLAMATION);
}

const AfxMapEntry<CWinApp> kWinAppEntries[] = {
    AfxOnCommand(ID_APP_EXIT, &CWinApp::OnAppExit),
};

} // namespace

const AFX_MSGMAP CWinApp::messageMap = {&CCmdTarget::messageMap, AfxEntriesOf<kWinAppEntries>()};

CWinApp* AfxGetApp() {
    return g_pApp;
}

CMDIFrameWnd* AfxGetMainWnd() {
    return g_pApp ? g_pApp->m_pMainWnd.data() : nullptr;
}

CWinApp::CWinApp(const char* pszAppName) {
    // Static construction: nothing here may touch the toolkit.
    if (pszAppName)
        m_strAppName = pszAppName;
    else
        m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
    g_pApp = this;
    // Makes no timer yet: only a pointer is set.
    AfxSetTimerHost(&AfxGetQtTimerHost());
}

CWinApp::~CWinApp() {
    DeleteTemplates();
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    SaveStdProfileSettings();
    return 0;
}

void CWinApp::SetRegistryKey(const char* pszRegistryKey) {
    m_strRegistryKey = pszRegistryKey;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    m_pProfile = std::make_unique<CQtProfile>(m_strRegistryKey, m_strAppName, m_pAppProfile);
    m_pProfile->LoadStdProfileSettings(static_cast<int>(nMaxMRU));
    ReportProfileProblem(*m_pProfile);
    // Print preview takes its page count from here and leaves its choice here.
    if (auto* pPrintHost = dynamic_cast<CQtPrintHost*>(AfxGetPrintHost()))
        pPrintHost->SetProfile(m_pProfile.get());
}

void CWinApp::SaveStdProfileSettings() {
    if (m_pProfile) {
        m_pProfile->SaveStdProfileSettings();
        ReportProfileProblem(*m_pProfile);
    }
}

void CWinApp::AddToRecentFileList(const std::string& strPathName) {
    if (m_pProfile)
        m_pProfile->AddToRecentFileList(strPathName);
}

BOOL CWinApp::Unregister() {
    // This system keeps no file-type entries for the program: its settings are all there is.
    if (!m_pProfile)
        m_pProfile = std::make_unique<CQtProfile>(m_strRegistryKey, m_strAppName);
    return m_pProfile->Unregister() ? TRUE : FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    ::ParseCommandLine(m_arguments, rCmdInfo);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    // Unknown switches are ignored, but never silently: "/x" may have been meant as a file.
    if (!rCmdInfo.m_unknownSwitches.empty()) {
        std::string strNames;
        for (const std::string& strSwitch : rCmdInfo.m_unknownSwitches)
            strNames += (strNames.empty() ? "" : ", ") + strSwitch;
        const bool bOne = rCmdInfo.m_unknownSwitches.size() == 1;
        AfxMessageBox(m_strAppName + (bOne ? " does not know the switch " : " does not know the switches ") +
                          strNames + (bOne ? " and ignores it." : " and ignores them."),
                      MB_ICONEXCLAMATION);
    }
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return m_pMainWnd ? TRUE : FALSE;

    case CCommandLineInfo::FileOpen: {
        // Every file named opens in its own window; one that cannot be opened has
        // been reported, and the program ends only when none could.
        bool bAny = OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
        for (const std::string& strFile : rCmdInfo.MoreFiles())
            bAny = OpenDocumentFile(strFile) != nullptr || bAny;
        return bAny ? TRUE : FALSE;
    }

    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        if (rCmdInfo.m_strFileName.empty()) {
            AfxMessageBox(AfxFormatText(AfxTr("Shell", "The switch %1 needs the name of the file to print."),
                                        rCmdInfo.m_strPrintSwitch, {}),
                          MB_ICONEXCLAMATION);
            return FALSE;
        }
        m_nCmdShow = SW_HIDE;
        // Hidden, yet laid out at its real size: the page shows the view as large
        // as its window would be.
        if (m_pMainWnd) {
            m_pMainWnd->setAttribute(Qt::WA_DontShowOnScreen);
            m_pMainWnd->show();
        }
        OpenDocumentFile(rCmdInfo.m_strFileName);
        auto* pPrintHost = dynamic_cast<CQtPrintHost*>(AfxGetPrintHost());
        // The queue's name is all the print server needs; driver and port have no use here.
        if (pPrintHost && rCmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo)
            pPrintHost->SetPrinterName(QString::fromStdString(rCmdInfo.m_strPrinterName));
        if (m_pMainWnd)
            m_pMainWnd->OnCommand(ID_FILE_PRINT_DIRECT);
        if (pPrintHost)
            pPrintHost->SetPrinterName(QString());
        return FALSE;
    }

    case CCommandLineInfo::FileDDE:
        // No message-based shell service is offered: the program only stays hidden.
        m_nCmdShow = SW_HIDE;
        return TRUE;

    case CCommandLineInfo::AppUnregister:
        if (Unregister()) {
            if (!rCmdInfo.m_bRunEmbedded)
                AfxMessageBox(AFX_IDP_UNREG_DONE);
        }
        return FALSE;

    case CCommandLineInfo::FileNothing:
        return TRUE;
    }
    return TRUE;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CMultiDocTemplate> pTemplate) {
    m_templateList.push_back(std::move(pTemplate));
}

CMultiDocTemplate* CWinApp::GetFirstDocTemplate() const {
    return m_templateList.empty() ? nullptr : m_templateList.front().get();
}

CDocument* CWinApp::OpenDocumentFile(const std::string& strPathName) {
    CMultiDocTemplate* pTemplate = GetFirstDocTemplate();
    return pTemplate ? pTemplate->OpenDocumentFile(&strPathName) : nullptr;
}

void CWinApp::CloseAllDocuments() {
    for (const auto& pTemplate : m_templateList)
        pTemplate->CloseAllDocuments();
}

void CWinApp::DeleteTemplates() {
    CloseAllDocuments();
    m_templateList.clear();
}

void CWinApp::OnFileNew() {
    // One template: no choice of type to offer.
    if (CMultiDocTemplate* pTemplate = GetFirstDocTemplate())
        pTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    std::string strFileName;
    if (!AfxDoPromptFileName(strFileName, AFX_IDS_OPENFILE, true))
        return;
    OpenDocumentFile(strFileName);
}

void CWinApp::OnFilePrintSetup() {
    // The settings chosen here are the ones the next print job uses.
    auto* pPrintHost = dynamic_cast<CQtPrintHost*>(AfxGetPrintHost());
    QPrinter ownPrinter;
    QPrintDialog dlg(pPrintHost ? &pPrintHost->GetPrinter() : &ownPrinter, AfxGetMainWnd());
    dlg.exec();
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd)
        m_pMainWnd->close();
}
