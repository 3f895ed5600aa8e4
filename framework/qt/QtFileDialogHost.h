// The file dialogs on Qt: "Open" takes an existing file, "Save As" asks before
// replacing one; both offer the one filter "All Files (*.*)".
#pragma once

#include "framework/FileDialog.h"

class CQtFileDialogHost : public IFileDialogHost {
public:
    bool PromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) override;
    bool PromptSaveFileName(std::string& strFileName, const std::string& strTitle,
                            const std::vector<std::string>& filters, int& nFilter) override;
    bool PromptFileNameFiltered(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog,
                                const std::vector<std::string>& filters) override;
};
