#include "framework/qt/QtFileDialogHost.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "framework/AfxIds.h"
#include "framework/StringTable.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/WinApp.h"

namespace {

// The main window takes the keyboard back when the dialog closes, also where no
// window manager hands it back.
struct GiveBack {
    const QPointer<QWidget>& pOwner;
    ~GiveBack() {
        if (pOwner && pOwner->isVisible())
            pOwner->activateWindow();
    }
};

// "Name (*.ext)" -> "ext"; "Name (*.a *.b)" and "All Files (*.*)" name no one suffix.
QString SuffixOf(const QString& filter) {
    const qsizetype nStart = filter.lastIndexOf(QStringLiteral("(*."));
    const qsizetype nEnd = filter.lastIndexOf(')');
    const QString suffix =
        nStart < 0 || nEnd < nStart ? QString() : filter.mid(nStart + 3, nEnd - nStart - 3);
    return suffix.contains(' ') || suffix.contains('*') ? QString() : suffix;
}

// Toolkit patterns: "*.*" would hide the names without a dot, such as Lobu1.
QString ToolkitFilter(const std::string& filter) {
    QString text = QString::fromStdString(filter);
    return text.endsWith(QStringLiteral("(*.*)")) ? text.chopped(5) + QStringLiteral("(*)") : text;
}

// Proposes the name (in its folder, when it has one), runs the dialog and takes the
// name chosen.
bool RunWithName(QFileDialog& dlg, std::string& strFileName) {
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

} // namespace

bool CQtFileDialogHost::PromptFileName(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog) {
    const QPointer<QWidget> pOwner = AfxGetMainWnd();
    GiveBack giveBack{pOwner};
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
    return RunWithName(dlg, strFileName);
}

bool CQtFileDialogHost::PromptSaveFileName(std::string& strFileName, const std::string& strTitle,
                                           const std::vector<std::string>& filters, int& nFilter) {
    const QPointer<QWidget> pOwner = AfxGetMainWnd();
    GiveBack giveBack{pOwner};
    QFileDialog dlg(pOwner, QString::fromStdString(strTitle));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    QStringList names;
    for (const std::string& filter : filters)
        names.push_back(QString::fromStdString(filter));
    dlg.setNameFilters(names);
    if (nFilter >= 0 && nFilter < names.size()) {
        dlg.selectNameFilter(names[nFilter]);
        dlg.setDefaultSuffix(SuffixOf(names[nFilter]));
    }
    // A name typed bare takes the extension of the filter chosen.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                     [&dlg](const QString& filter) { dlg.setDefaultSuffix(SuffixOf(filter)); });
    if (!RunWithName(dlg, strFileName))
        return false;
    nFilter = static_cast<int>(names.indexOf(dlg.selectedNameFilter()));
    return true;
}

bool CQtFileDialogHost::PromptFileNameFiltered(std::string& strFileName, UINT nIDSTitle, bool bOpenFileDialog,
                                               const std::vector<std::string>& filters) {
    const QPointer<QWidget> pOwner = AfxGetMainWnd();
    GiveBack giveBack{pOwner};
    QFileDialog dlg(pOwner, QString::fromStdString(AfxLoadString(nIDSTitle)));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    QStringList names;
    for (const std::string& filter : filters)
        names.push_back(ToolkitFilter(filter));
    dlg.setNameFilters(names);
    if (bOpenFileDialog) {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // A name typed bare takes the extension of the filter chosen.
        dlg.setDefaultSuffix(SuffixOf(names.value(0)));
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                         [&dlg](const QString& filter) { dlg.setDefaultSuffix(SuffixOf(filter)); });
    }
    return RunWithName(dlg, strFileName);
}
