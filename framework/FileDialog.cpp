/*
 * Passes file prompts to the one installed host and keeps the folders that dialogs start from. The
 * open path proposes a first folder until a prompt succeeds, which sets a flag that setting the
 * folder anew clears. The save path picks a folder by falling through own, last used and default,
 * skipping those that cannot take files. The scripted host replays queued answers and logs what it
 * was asked. All state here is program-wide and has no locking.
 */
#include "framework/FileDialog.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Files.h"

namespace {
IFileDialogHost* g_pFileDialogHost = nullptr;
std::string g_strFirstOpenFolder;
bool g_bFolderUsed = false;
std::string g_strDefaultSaveFolder, g_strShippedFolder, g_strLastSaveFolder;

// Resolves links and dot segments so that two spellings of one folder compare equal; empty when
// the path cannot be resolved.
std::string RealPath(const std::string& strPath) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(strPath, ec);
    return ec ? std::string() : real.string();
}

bool TakesSaves(const std::string& strFolder) {
    if (strFolder.empty() || MayMakeFilesIn(strFolder) != 0)
        return false;
    const std::string strReal = RealPath(strFolder);
    // With "/opt/app" shipped and "/home/docs" a link to it, both resolve to "/opt/app" and the
    // link is refused too. A path that cannot be resolved on either side counts as different.
    return strReal.empty() || g_strShippedFolder.empty() || strReal != RealPath(g_strShippedFolder);
}
} // namespace

// The host is stored but not owned, so it must outlive its installation. With null installed the
// prompts return false, just as on Cancel.
IFileDialogHost* AfxSetFileDialogHost(IFileDialogHost* pHost) {
    IFileDialogHost* pPrev = g_pFileDialogHost;
    g_pFileDialogHost = pHost;
    return pPrev;
}

bool AfxDoPromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) {
    if (!g_pFileDialogHost)
        return false;
    // The host works on a copy: a cancelled dialog leaves the caller's name as it was, without the
    // first folder written into it.
    std::string strProposed = strFileName;
    // A folder and no name: the dialog opens in the folder with nothing chosen.
    if (bOpenFileDialog && strProposed.empty() && !g_bFolderUsed && !g_strFirstOpenFolder.empty())
        strProposed = g_strFirstOpenFolder + "/";
    if (!g_pFileDialogHost->PromptFileName(strProposed, nIDSTitle, bOpenFileDialog))
        return false;
    strFileName = strProposed;
    g_bFolderUsed = true;
    return true;
}

bool AfxDoPromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog,
                         const std::vector<std::string>& filters) {
    if (filters.empty())
        return AfxDoPromptFileName(strFileName, nIDSTitle, bOpenFileDialog);
    if (!g_pFileDialogHost)
        return false;
    std::string strProposed = strFileName;
    if (bOpenFileDialog && strProposed.empty() && !g_bFolderUsed && !g_strFirstOpenFolder.empty())
        strProposed = g_strFirstOpenFolder + "/";
    if (!g_pFileDialogHost->PromptFileNameFiltered(strProposed, nIDSTitle, bOpenFileDialog, filters))
        return false;
    strFileName = strProposed;
    g_bFolderUsed = true;
    return true;
}

// A host that overrides only PromptFileName still serves filtered prompts; the filters are dropped
// here.
bool IFileDialogHost::PromptFileNameFiltered(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog,
                                             const std::vector<std::string>&) {
    return PromptFileName(strFileName, nIDSTitle, bOpenFileDialog);
}

std::string AfxProposeSaveFolder(const std::string& strOwnFolder) {
    if (TakesSaves(strOwnFolder))
        return strOwnFolder;
    if (TakesSaves(g_strLastSaveFolder))
        return g_strLastSaveFolder;
    // The last resort is returned unchecked, so it may be empty or a folder that takes no files.
    return g_strDefaultSaveFolder;
}

// Clears the last save folder as well, so a remembered one must be restored after this call, not
// before.
void AfxSetDefaultSaveFolder(const std::string& strFolder) {
    g_strDefaultSaveFolder = strFolder;
    g_strLastSaveFolder.clear();
}

void AfxSetShippedFolder(const std::string& strFolder) {
    g_strShippedFolder = strFolder;
}

void AfxNoteSavedFile(const std::string& strPathName) {
    // "/home/a/x.txt" has its last slash at 7 and gives "/home/a". For "/x.txt" the slash is at 0
    // and the cut would be empty, hence the root case. A bare name changes nothing.
    const auto slash = strPathName.find_last_of('/');
    if (slash != std::string::npos)
        g_strLastSaveFolder = slash == 0 ? std::string("/") : strPathName.substr(0, slash);
}

std::string AfxGetLastSaveFolder() {
    return g_strLastSaveFolder;
}

void AfxSetLastSaveFolder(const std::string& strFolder) {
    g_strLastSaveFolder = strFolder;
}

void AfxSetFirstOpenFolder(const std::string& strFolder) {
    g_strFirstOpenFolder = strFolder;
    g_bFolderUsed = false;
}

bool IFileDialogHost::PromptSaveFileName(std::string& strFileName, const std::string&,
                                         const std::vector<std::string>&, int&) {
    return PromptFileName(strFileName, 0, false);
}

bool AfxDoPromptSaveFileName(std::string& strFileName, const std::string& strTitle,
                             const std::vector<std::string>& filters, int& nFilter) {
    return g_pFileDialogHost &&
           g_pFileDialogHost->PromptSaveFileName(strFileName, strTitle, filters, nFilter);
}

bool CScriptedFileDialogHost::PromptSaveFileName(std::string& strFileName, const std::string&,
                                                 const std::vector<std::string>& filters, int& nFilter) {
    if (!filterAnswers.empty()) {
        // The entry is used up even if the save is then cancelled, so both scripts must be written
        // with that in mind. An index outside filters, such as -1, keeps the proposed filter.
        const int nChosen = filterAnswers.front();
        filterAnswers.erase(filterAnswers.begin());
        if (nChosen >= 0 && static_cast<std::size_t>(nChosen) < filters.size())
            nFilter = nChosen;
    }
    return PromptFileName(strFileName, 0, false);
}

bool CScriptedFileDialogHost::PromptFileNameFiltered(std::string& strFileName, UINT nIDSTitle,
                                                     bool bOpenFileDialog,
                                                     const std::vector<std::string>& filters) {
    const bool bAnswered = PromptFileName(strFileName, nIDSTitle, bOpenFileDialog);
    // PromptFileName records an entry before it looks at the answers, so back() is this dialog's
    // entry even when it was cancelled.
    seen.back().filters = filters;
    return bAnswered;
}

bool CScriptedFileDialogHost::PromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) {
    seen.push_back({strFileName, nIDSTitle, bOpenFileDialog, {}});
    if (answers.empty())
        return false;
    // An empty answer is consumed as well: with "", "/a" queued, the first dialog cancels and the
    // second returns "/a".
    std::string answer = answers.front();
    answers.erase(answers.begin());
    if (answer.empty())
        return false;
    strFileName = answer;
    return true;
}
