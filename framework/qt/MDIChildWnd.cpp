#include "framework/qt/MDIChildWnd.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>

#include "framework/AfxIds.h"
#include "framework/CmdRouting.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/MenuResource.h"
#include "framework/View.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/ResourceImages.h"
#include "framework/qt/ViewWnd.h"

const AFX_MSGMAP CMDIChildWnd::messageMap = {&CCmdTarget::messageMap, {}};

CMDIChildWnd::CMDIChildWnd() {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CMDIChildWnd::~CMDIChildWnd() {
    // The view widget paints m_pView: it goes first.
    std::unique_ptr<QWidget> pWidget(m_pViewWidget.data());
    setWidget(nullptr);
    pWidget.reset();
    if (m_pView && m_pView->GetDocument())
        m_pView->GetDocument()->RemoveView(m_pView.get());
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, UINT, CMDIFrameWnd* pParent, CDocument* pDoc,
                             std::unique_ptr<CView> pView) {
    if (!PreCreateWindow() || !pParent || !pDoc || !pView)
        return FALSE;
    m_nIDResource = nIDResource;
    m_pMDIFrame = pParent;
    m_pView = std::move(pView);
    pDoc->AddView(m_pView.get());
    setWindowIcon(AfxLoadIcon(nIDResource));
    m_pViewWidget = new CViewWnd(m_pView.get(), this);
    setWidget(m_pViewWidget);
    pParent->GetMdiArea()->addSubWindow(this);
    SetWindowMenuPrompts();
    connect(this, &QMdiSubWindow::windowStateChanged, pParent, [pParent] { pParent->RecalcFrameState(); });
    return TRUE;
}

void CMDIChildWnd::SetWindowMenuPrompts() {
    // The window menu's entries prompt as the window-menu commands they stand for.
    QMenu* pMenu = systemMenu();
    if (!pMenu)
        return;
    struct Entry {
        const char* pszQtText;
        UINT nCmd;
    };
    static constexpr Entry kEntries[] = {
        {"&Restore", SC_RESTORE},   {"&Move", SC_MOVE},         {"&Size", SC_SIZE},
        {"Mi&nimize", SC_MINIMIZE}, {"Ma&ximize", SC_MAXIMIZE}, {"&Close", SC_CLOSE},
    };
    for (QAction* pAction : pMenu->actions()) {
        QString text = pAction->text();
        // Ctrl+F4 is the main window's (one key, one action: two would cancel each other).
        QList<QKeySequence> keys = pAction->shortcuts();
        if (keys.removeAll(CMDIFrameWnd::kCloseWindowKey) > 0)
            pAction->setShortcuts(keys);
        for (const Entry& e : kEntries)
            if (text == QMdiSubWindow::tr(e.pszQtText))
                pAction->setStatusTip(QString::fromStdString(AfxMenuItemPrompt(e.nCmd)));
    }
}

CDocument* CMDIChildWnd::GetActiveDocument() const {
    return m_pView ? m_pView->GetDocument() : nullptr;
}

void CMDIChildWnd::ActivateFrame() {
    CMDIFrameWnd* pMain = m_pMDIFrame;
    CMDIChildWnd* pActive = pMain ? pMain->MDIGetActive() : nullptr;
    if (pMain && !isVisible()) {
        // The default size: two thirds of the area (of the main window before it is laid out).
        QSize size = pMain->GetMdiArea()->size();
        if (size.width() < 300 || size.height() < 200)
            size = pMain->size();
        resize(size.width() * 2 / 3, size.height() * 2 / 3);
        // Each new window a step further down and right, as a cascade.
        const int nStep = static_cast<int>(pMain->GetChildFrames().size() - 1) % 8;
        const int nOffset = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 4;
        move(nStep * nOffset, nStep * nOffset);
    }
    if (pActive && pActive != this && pActive->isMaximized())
        showMaximized();
    else
        show();
    if (pMain)
        pMain->MDIActivate(this);
}

void CMDIChildWnd::DestroyWindow() {
    if (m_bDestroying)
        return;
    m_bDestroying = true;
    CDocument* pDoc = GetActiveDocument();
    if (pDoc && m_pView)
        pDoc->RemoveView(m_pView.get());
    CMDIFrameWnd* pMain = m_pMDIFrame;
    hide();
    if (QMdiArea* pArea = mdiArea())
        pArea->removeSubWindow(this);
    // Out of the area but still the main window's, so it cannot outlive it.
    if (pMain)
        setParent(pMain);
    hide();
    deleteLater();
    if (pDoc && pDoc->GetDocTemplate())
        pDoc->GetDocTemplate()->UpdateFrameTitles(pDoc);
    if (pMain)
        pMain->OnChildDestroyed();
}

void CMDIChildWnd::OnUpdateFrameTitle(int nWindow) {
    CDocument* pDoc = GetActiveDocument();
    if (!pDoc)
        return;
    std::string strTitle = pDoc->GetTitle();
    if (nWindow > 0) {
        // GCC 12 at -O3 takes the literal prepended to a temporary string for a copy of
        // 2^63 overlapping bytes: a false positive of -Wrestrict (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        strTitle += ":" + std::to_string(nWindow);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }
    setWindowTitle(QString::fromStdString(strTitle));
    // The main window's title carries the document's.
    if (m_pMDIFrame)
        m_pMDIFrame->DelayUpdateFrameState();
}

void CMDIChildWnd::closeEvent(QCloseEvent* pEvent) {
    // The window goes away through DestroyWindow, never through Qt's own close.
    pEvent->ignore();
    CDocument* pDoc = GetActiveDocument();
    if (pDoc && pDoc->GetViews().size() == 1) {
        // The document's last window: closing it closes the document (never
        // modified, so nothing to ask).
        AfxRunCommandGuarded([pDoc] { pDoc->OnCloseDocument(); });
    } else {
        DestroyWindow();
    }
}
