#include "framework/qt/QtHosts.h"

#include "framework/qt/QtDialogHost.h"
#include "framework/qt/QtMessageHost.h"

namespace {
CQtDialogHost g_dialogHost;
CQtMessageHost g_messageHost;
} // namespace

void AfxInstallQtHosts(QWidget* pMainWnd) {
    if (pMainWnd)
        g_dialogHost.SetOwner(pMainWnd);
    AfxSetDialogHost(&g_dialogHost);
    AfxSetMessageHost(&g_messageHost);
}

CQtDialogHost& AfxGetQtDialogHost() {
    return g_dialogHost;
}
