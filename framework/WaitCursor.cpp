#include "framework/WaitCursor.h"

namespace {
IWaitCursorHost* g_pHost = nullptr;
int g_nDepth = 0; // live CWaitCursor objects not paused
} // namespace

IWaitCursorHost* AfxSetWaitCursorHost(IWaitCursorHost* pHost) {
    IWaitCursorHost* pPrev = g_pHost;
    g_pHost = pHost;
    return pPrev;
}

CWaitCursor::CWaitCursor() {
    if (g_nDepth++ == 0 && g_pHost)
        g_pHost->ShowBusy();
}

CWaitCursor::~CWaitCursor() {
    if (--g_nDepth == 0 && g_pHost)
        g_pHost->HideBusy();
}

CWaitCursorPause::CWaitCursorPause() : m_nSaved(g_nDepth) {
    if (g_nDepth > 0 && g_pHost)
        g_pHost->HideBusy();
    g_nDepth = 0;
}

CWaitCursorPause::~CWaitCursorPause() {
    // Busy cursors made while paused have all ended by now: scopes nest.
    g_nDepth = m_nSaved;
    if (g_nDepth > 0 && g_pHost)
        g_pHost->ShowBusy();
}
