#include "framework/qt/QtHosts.h"

#include "framework/qt/QtDialogHost.h"
#include "framework/qt/QtMessageHost.h"

#include <QApplication>
#include <QCursor>

#include "framework/WaitCursor.h"

namespace {

// The busy cursor over every window of the application.
class CQtWaitCursorHost : public IWaitCursorHost {
public:
    void ShowBusy() override { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    void HideBusy() override { QApplication::restoreOverrideCursor(); }
};

CQtDialogHost g_dialogHost;
CQtMessageHost g_messageHost;
CQtWaitCursorHost g_waitCursorHost;

} // namespace

void AfxInstallQtHosts(QWidget* pMainWnd) {
    if (pMainWnd)
        g_dialogHost.SetOwner(pMainWnd);
    AfxSetDialogHost(&g_dialogHost);
    AfxSetMessageHost(&g_messageHost);
    AfxSetWaitCursorHost(&g_waitCursorHost);
}

CQtDialogHost& AfxGetQtDialogHost() {
    return g_dialogHost;
}
