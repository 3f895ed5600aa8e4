/*
 * Runs long work as nested scopes that share file-wide state. The outermost scope alone calls the
 * host's Begin, Update and End; reports from inner scopes repeat its last fraction, so that a stop
 * still reaches them as a CUserException. Views frozen during the work are thawed and repainted
 * when that scope ends.
 */
#include "framework/Progress.h"

#include "framework/Document.h"
#include "framework/Exceptions.h"
#include "framework/View.h"

namespace {
IProgressHost* g_pHost = nullptr;
CProgress* g_pTop = nullptr; // the outermost scope open
bool g_bInHost = false;      // the host is running the event loop: paints, not work
bool g_bStopped = false;     // the user stopped the outermost scope's work
} // namespace

IProgressHost* AfxSetProgressHost(IProgressHost* pHost) {
    IProgressHost* pPrev = g_pHost;
    g_pHost = pHost;
    return pPrev;
}

CProgress::CProgress(const std::string& strText, CDocument* pDoc)
    : m_pOuter(g_pTop), m_pDoc(pDoc), m_bInert(g_bInHost) {
    if (m_pOuter || m_bInert)
        return;
    g_pTop = this;
    g_bStopped = false;
    if (g_pHost)
        g_pHost->Begin(strText);
}

CProgress::~CProgress() {
    // Nested and inert scopes never became g_pTop, so they must not end the host's display or
    // clear the stop.
    if (g_pTop != this)
        return;
    if (g_pHost)
        g_pHost->End();
    g_pTop = nullptr;
    g_bStopped = false;
    if (m_bFrozen && m_pDoc)
        for (CView* pView : m_pDoc->GetViews())
            if (IViewWindow* pWindow = pView->GetWindow()) {
                pWindow->Freeze(false);
                pWindow->Invalidate();
            }
}

void CProgress::FreezeViews() {
    if (m_bFrozen || !m_pDoc)
        return;
    m_bFrozen = true;
    for (CView* pView : m_pDoc->GetViews())
        if (IViewWindow* pWindow = pView->GetWindow())
            pWindow->Freeze(true);
}

void CProgress::Report(double dDone) {
    if (m_bInert)
        return;
    if (m_pOuter) {
        g_pTop->Check(g_pTop->m_dDone);
        return;
    }
    Check(dDone);
}

void CProgress::Poll() {
    if (g_pTop)
        g_pTop->Check(g_pTop->m_dDone);
}

bool CProgress::IsBusy() {
    return g_pTop != nullptr;
}

void CProgress::Check(double dDone) {
    // Code run from the host's event loop must not enter Update again.
    if (g_bInHost)
        return;
    // Below 0: how far is not known.
    m_dDone = dDone < 0 ? -1 : dDone > 1 ? 1 : dDone;
    // After a stop the host is not asked again; later checks throw at once until the outermost
    // scope ends.
    if (!g_bStopped && g_pHost) {
        g_bInHost = true;
        bool bGoOn = true;
        try {
            bGoOn = g_pHost->Update(*this, m_dDone);
        } catch (...) {
            // Left set, this would make later scopes inert and later checks do nothing.
            g_bInHost = false;
            throw;
        }
        g_bInHost = false;
        g_bStopped = !bGoOn;
    }
    if (g_bStopped)
        throw CUserException();
}
