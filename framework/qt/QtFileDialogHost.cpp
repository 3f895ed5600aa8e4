#include "framework/qt/QtFileDialogHost.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "framework/AfxIds.h"
#include "framework/StringTable.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/WinApp.h"

bool CQtFileDialogHost::PromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) {
    const QPointer<QWidget> pOwner = AfxGetMainWnd();
    // The main window takes the keyboard back when the dialog closes, also where no
    // window manager hands it back.
    struct GiveBack {
        const QPointer<QWidget>& pOwner;
        ~GiveBack() {
            if (pOwner && pOwner->isVisible())
                pOwner->activateWindow();
        }
    } giveBack{pOwner};
    QFileDialog dlg(pOwner, QString::fromStdString(AfxLoadString(nIDSTitle)));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // The filter shows as "All Files (*.*)" but matches every name: here "*.*"
    // would hide the files without a dot, such as Lobu1.
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setNameFilter(QString::fromStdString(AfxLoadString(AFX_IDS_ALLFILTER)) + QStringLiteral(" (*)"));
    if (bOpenFileDialog) {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
    }
    if (!strFileName.empty()) {
        const QFileInfo info(QString::fromStdString(strFileName));
        if (info.isAbsolute())
            dlg.setDirectory(info.absolutePath());
        dlg.selectFile(info.fileName());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    strFileName = dlg.selectedFiles().constFirst().toStdString();
    return true;
}
