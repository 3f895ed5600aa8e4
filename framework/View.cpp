/*
 * Gives views their default behaviour for repainting, detaching from the document and printing. A
 * print command fills a CPrintInfo, lets the virtual OnPreparePrinting accept or refuse it, and
 * hands the same object to the host, so settings made while preparing reach the job.
 */
#include "framework/View.h"

#include "framework/AfxIds.h"
#include "framework/Document.h"

namespace {
IPrintHost* g_pPrintHost = nullptr;

const AfxMapEntry<CView> kViewEntries[] = {
    AfxOnCommand(ID_FILE_PRINT, &CView::OnFilePrint),
    AfxOnCommand(ID_FILE_PRINT_DIRECT, &CView::OnFilePrintDirect),
    AfxOnCommand(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview),
};
} // namespace

// Chains to the CCmdTarget map, so commands without an entry here are looked up there.
const AFX_MSGMAP CView::messageMap = {&CCmdTarget::messageMap, AfxEntriesOf<kViewEntries>()};

IPrintHost* AfxSetPrintHost(IPrintHost* pHost) {
    IPrintHost* pPrev = g_pPrintHost;
    g_pPrintHost = pHost;
    return pPrev;
}

IPrintHost* AfxGetPrintHost() {
    return g_pPrintHost;
}

CView::~CView() {
    // Otherwise the document would keep a dangling pointer in its view list.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::GetClientRect(CRect* pRect) const {
    *pRect = m_pWindow ? m_pWindow->GetClientRect() : CRect{};
}

void CView::Invalidate() {
    if (m_pWindow)
        m_pWindow->Invalidate();
}

void CView::OnUpdate(CView*, LPARAM, void*) {
    Invalidate();
}

void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo) {
    // Without a page count, printing stops after the first page.
    if (pInfo && pInfo->m_nMaxPage == 0 && pInfo->m_nCurPage > 1)
        pInfo->m_bContinuePrinting = false;
}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    // Without a host this refuses, which ends the print command quietly.
    return g_pPrintHost && g_pPrintHost->PreparePrinting(*this, *pInfo) ? TRUE : FALSE;
}

void CView::PrintCommand(bool bDirect) {
    CPrintInfo info;
    info.m_bDirect = bDirect;
    if (!OnPreparePrinting(&info))
        return;
    // Tested again because an override of OnPreparePrinting may return TRUE without asking the
    // host.
    if (g_pPrintHost)
        g_pPrintHost->Print(*this, info);
}

void CView::OnFilePrint() {
    PrintCommand(false);
}
void CView::OnFilePrintDirect() {
    PrintCommand(true);
}

void CView::OnFilePrintPreview() {
    CPrintInfo info;
    info.m_bPreview = true;
    if (!OnPreparePrinting(&info))
        return;
    if (g_pPrintHost)
        g_pPrintHost->Preview(*this, info);
}
