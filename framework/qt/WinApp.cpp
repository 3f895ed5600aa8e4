#include "framework/qt/WinApp.h"

#include <QPrintDialog>
#include <QPrinter>

#include "framework/AfxIds.h"
#include "framework/Document.h"
#include "framework/FileDialog.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/MultiDocTemplate.h"
#include "framework/qt/QtPrintHost.h"

namespace {

CWinApp* g_pApp = nullptr;

const AFX_MSGMAP_ENTRY kWinAppEntries[] = {
    AfxOnCommand(ID_APP_EXIT, &CWinApp::OnAppExit),
};

} // namespace

const AFX_MSGMAP CWinApp::messageMap = {&CCmdTarget::messageMap, kWinAppEntries};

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

void CWinApp::LoadStdProfileSettings(UINT) {}

void CWinApp::SaveStdProfileSettings() {}

void CWinApp::AddToRecentFileList(const std::string&) {}

BOOL CWinApp::ProcessCommandLine() {
    if (!m_arguments.empty() && !m_arguments.front().empty() && m_arguments.front()[0] != '-' &&
        m_arguments.front()[0] != '/')
        return OpenDocumentFile(m_arguments.front()) ? TRUE : FALSE;
    OnFileNew();
    return GetFirstDocTemplate() && !GetFirstDocTemplate()->GetDocuments().empty() ? TRUE : FALSE;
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
