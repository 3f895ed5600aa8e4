/*
 * Routes file-name prompts to one installed host, held by a plain pointer that is not owned here;
 * with no host, a prompt fails just as a cancelled one does. The plain prompt also keeps a
 * starting folder and a flag that retires it once a prompt has been answered. The scripted host
 * takes its answers from queues, and its filtered prompt ends in its plain one, so both record and
 * consume answers alike.
 */
#include "framework/FileDialog.h"

#include <string>

namespace {
IFileDialogHost* g_pFileDialogHost = nullptr;
std::string g_strFirstOpenFolder;
bool g_bFolderUsed = false;
} // namespace

IFileDialogHost* AfxSetFileDialogHost(IFileDialogHost* pHost) {
    IFileDialogHost* pPrev = g_pFileDialogHost;
    g_pFileDialogHost = pHost;
    return pPrev;
}

IFileDialogHost* AfxGetFileDialogHost() {
    return g_pFileDialogHost;
}

bool AfxDoPromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) {
    if (!g_pFileDialogHost)
        return false;
    // The host works on a copy, so a cancelled prompt leaves the caller's name untouched.
    std::string strProposed = strFileName;
    // A folder and no name: the dialog opens in the folder with nothing chosen.
    if (bOpenFileDialog && strProposed.empty() && !g_bFolderUsed && !g_strFirstOpenFolder.empty())
        strProposed = g_strFirstOpenFolder + "/";
    if (!g_pFileDialogHost->PromptFileName(strProposed, nIDSTitle, bOpenFileDialog))
        return false;
    strFileName = strProposed;
    // An answered save prompt sets this too, so the first folder is not proposed after it either.
    g_bFolderUsed = true;
    return true;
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
        const int nChosen = filterAnswers.front();
        filterAnswers.erase(filterAnswers.begin());
        // An index outside the list, such as 3 with three filters, is used up but leaves nFilter
        // as proposed.
        if (nChosen >= 0 && static_cast<std::size_t>(nChosen) < filters.size())
            nFilter = nChosen;
    }
    return PromptFileName(strFileName, 0, false);
}

bool CScriptedFileDialogHost::PromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) {
    seen.push_back({strFileName, nIDSTitle, bOpenFileDialog});
    if (answers.empty())
        return false;
    std::string answer = answers.front();
    answers.erase(answers.begin());
    // The empty answer has been consumed by now, so the next prompt gets the one after it.
    if (answer.empty())
        return false;
    strFileName = answer;
    return true;
}
