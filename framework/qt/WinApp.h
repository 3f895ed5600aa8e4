// The application: the document templates, the main window and the commands
// that need no document (New, Open, Print Setup, Exit). One instance per program.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/CommandLineInfo.h"
#include "framework/qt/MDIFrameWnd.h"

class CDocument;
class CMultiDocTemplate;
class CAppProfile;
class CQtProfile;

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

    // Settings and recent-file list, in the settings file named by the registry key
    // and the application's name. Nothing is kept before LoadStdProfileSettings.
    void SetRegistryKey(const char* pszRegistryKey);
    virtual void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // Written at the program's end, also when start-up gave up; never after Unregister.
    virtual void SaveStdProfileSettings();
    virtual void AddToRecentFileList(const std::string& strPathName);
    // Removes the program's settings; FALSE when they could not be removed.
    virtual BOOL Unregister();
    CQtProfile* GetProfile() const { return m_pProfile.get(); }
    // The application's own entries in the settings, read and written with the
    // framework's; set before LoadStdProfileSettings.
    void SetAppProfile(CAppProfile* pAppProfile) { m_pAppProfile = pAppProfile; }

    // Start-up steps 8 and 9: reads the command line (m_arguments) and performs the
    // action it chose. FALSE ends the program (the normal end for printing and
    // unregistering).
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    virtual BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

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
    // How start-up shows the main window; hidden for "p", "pt" and "dde".
    int m_nCmdShow = SW_SHOW;
    QPointer<CMDIFrameWnd> m_pMainWnd;

    DECLARE_MESSAGE_MAP()

protected:
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_templateList;
    std::unique_ptr<CQtProfile> m_pProfile;
    CAppProfile* m_pAppProfile = nullptr;
};

CWinApp* AfxGetApp();
CMDIFrameWnd* AfxGetMainWnd();

// Start-up calls that only matter on the original platform.
inline void AfxEnableControlContainer() {}
