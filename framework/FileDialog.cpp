#include "framework/FileDialog.h"

namespace {
IFileDialogHost* g_pFileDialogHost = nullptr;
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
    return g_pFileDialogHost && g_pFileDialogHost->PromptFileName(strFileName, nIDSTitle, bOpenFileDialog);
}

bool CScriptedFileDialogHost::PromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) {
    seen.push_back({strFileName, nIDSTitle, bOpenFileDialog});
    if (answers.empty())
        return false;
    std::string answer = answers.front();
    answers.erase(answers.begin());
    if (answer.empty())
        return false;
    strFileName = answer;
    return true;
}
