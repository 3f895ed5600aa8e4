// The file dialogs go through a host: the toolkit's dialog in the application,
// a script in tests.
#pragma once

#include <string>
#include <vector>

#include "framework/AfxTypes.h"

class IFileDialogHost {
public:
    virtual ~IFileDialogHost() = default;
    // Shows the open (bOpenFileDialog) or save dialog titled by string nIDSTitle with
    // the one filter "All Files (*.*)", proposing strFileName. The open dialog takes
    // only existing files; the save dialog asks before an existing file is replaced.
    // On OK strFileName holds the chosen full path; false on Cancel.
    virtual bool PromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) = 0;
    // A save dialog titled strTitle offering filters, each "Name (*.ext)": nFilter
    // is the one proposed and, on OK, the one chosen; a name typed without an
    // extension gets the chosen filter's. By default the plain save dialog, which
    // leaves nFilter as proposed.
    virtual bool PromptSaveFileName(std::string& strFileName, const std::string& strTitle,
                                    const std::vector<std::string>& filters, int& nFilter);
    // PromptFileName offering filters ("Name (*.ext *.ext)"), the first one chosen;
    // "All Files (*.*)" matches every name. By default the plain dialog.
    virtual bool PromptFileNameFiltered(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog,
                                        const std::vector<std::string>& filters);
};

IFileDialogHost* AfxSetFileDialogHost(IFileDialogHost* pHost);

// Through the installed host; false without one or on Cancel. An Open dialog that
// proposes no name starts in the first folder (see below) until a dialog has
// been answered with a file; after that the toolkit's own memory of the last
// folder takes over.
bool AfxDoPromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog);
bool AfxDoPromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog,
                         const std::vector<std::string>& filters);
// The folder the Open dialog starts in while no folder has been used yet; empty:
// the toolkit's default. Setting it starts that time afresh.
void AfxSetFirstOpenFolder(const std::string& strFolder);
bool AfxDoPromptSaveFileName(std::string& strFileName, const std::string& strTitle,
                             const std::vector<std::string>& filters, int& nFilter);

// The folder a save proposes for a document: its own folder when that can take the
// file and is not the shipped one (read-only once installed); else the folder last
// saved to through a dialog; else the default one (the user's documents).
std::string AfxProposeSaveFolder(const std::string& strOwnFolder);
// Setting the default starts afresh: no folder saved to yet.
void AfxSetDefaultSaveFolder(const std::string& strFolder);
void AfxSetShippedFolder(const std::string& strFolder);
// A save through a dialog went to this file: its folder is the one proposed next.
void AfxNoteSavedFile(const std::string& strPathName);
// The folder last saved to, kept between runs by the application.
std::string AfxGetLastSaveFolder();
void AfxSetLastSaveFolder(const std::string& strFolder);

// Answers each dialog with the next name (an empty one cancels) and records what
// was proposed.
class CScriptedFileDialogHost : public IFileDialogHost {
public:
    struct Seen {
        std::string proposed;
        UINT nIDSTitle;
        bool bOpen;
        std::vector<std::string> filters; // offered, in order; empty: the plain dialog
    };
    std::vector<std::string> answers; // consumed from the front; none left: Cancel
    std::vector<int> filterAnswers;   // the filter each save with filters picks; none left: as proposed
    std::vector<Seen> seen;

    bool PromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) override;
    bool PromptSaveFileName(std::string& strFileName, const std::string& strTitle,
                            const std::vector<std::string>& filters, int& nFilter) override;
    bool PromptFileNameFiltered(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog,
                                const std::vector<std::string>& filters) override;
};

class CFileDialogHostScope {
public:
    explicit CFileDialogHostScope(IFileDialogHost* pHost) : m_pPrev(AfxSetFileDialogHost(pHost)) {}
    ~CFileDialogHostScope() { AfxSetFileDialogHost(m_pPrev); }
    CFileDialogHostScope(const CFileDialogHostScope&) = delete;
    CFileDialogHostScope& operator=(const CFileDialogHostScope&) = delete;

private:
    IFileDialogHost* m_pPrev;
};
