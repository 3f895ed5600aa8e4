// The application: the document templates, the main window and the commands
// that need no document (New, Open, Print Setup, Exit). One instance per program.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/qt/MDIFrameWnd.h"

class CDocument;
class CMultiDocTemplate;

// Show states of the main window at start-up.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

class CWinApp : public CCmdTarget {
public:
    // Without a name the application takes its title, string 57344.
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // FALSE ends the program without running the message loop.
    virtual BOOL InitInstance();
    // After the message loop: writes the settings; returns the exit code.
    virtual int ExitInstance();

    // Settings and recent-file list; the plain versions keep nothing.
    void SetRegistryKey(const char* pszRegistryKey);
    virtual void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void SaveStdProfileSettings();
    virtual void AddToRecentFileList(const std::string& strPathName);
    // Start-up steps 8 and 9: reads the command line and performs it. The plain
    // version opens the file named by the first argument, or makes a new document.
    // FALSE ends the program.
    virtual BOOL ProcessCommandLine();

    void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> pTemplate);
    CMultiDocTemplate* GetFirstDocTemplate() const;
    // Opens strPathName, or activates the window of the document already showing it.
    CDocument* OpenDocumentFile(const std::string& strPathName);
    void CloseAllDocuments();
    // Frees the templates and their documents (the program's end, or a test's).
    void DeleteTemplates();

    // Commands
    void OnFileNew();        // 57600
    void OnFileOpen();       // 57601
    void OnFilePrintSetup(); // 57606
    void OnAppExit();        // 57665

    std::string m_strAppName;
    std::string m_strRegistryKey;
    std::vector<std::string> m_arguments; // the command line without the program's name
    // How start-up shows the main window; the command line may ask for it hidden.
    int m_nCmdShow = SW_SHOW;
    QPointer<CMDIFrameWnd> m_pMainWnd;

    DECLARE_MESSAGE_MAP()

protected:
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_templateList;
};

CWinApp* AfxGetApp();
CMDIFrameWnd* AfxGetMainWnd();

// Start-up calls that only matter on the original platform.
inline void AfxEnableControlContainer() {}
