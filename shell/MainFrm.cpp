#include "shell/MainFrm.h"

#include <QAbstractEventDispatcher>
#include <QMdiArea>
#include <cstdio>

#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/qt/MDIChildWnd.h"
#include "resources/resource.h"

namespace {

// The status bar's panes: the message pane, then the lock-key indicators.
const UINT kIndicators[] = {
    ID_SEPARATOR,
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_SCRL,
};

void Trace(const char* pszText) {
    std::fputs(pszText, stderr);
}

const AFX_MSGMAP_ENTRY kMainFrameEntries[] = {
    AfxOnCommand(ID_VIEW_CURVE, &CMainFrame::OnViewCurve),
    AfxOnUpdateCommandUI(ID_VIEW_CURVE, &CMDIFrameWnd::OnUpdateControlBarMenu),
};

} // namespace

const AFX_MSGMAP CMainFrame::messageMap = {&CMDIFrameWnd::messageMap, kMainFrameEntries};

CMainFrame::~CMainFrame() {
    // The panel goes before the window it reports to.
    disconnect(&m_wndCurve, nullptr, this, nullptr);
}

bool CMainFrame::CanOpenDroppedFile(const std::string& strPathName) const {
    return CLobuDoc::HoldsData(strPathName);
}

int CMainFrame::OnCreate() {
    if (CMDIFrameWnd::OnCreate() == -1)
        return -1;

    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) {
        Trace("Failed to create toolbar\n");
        return -1;
    }

    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)))) {
        Trace("Failed to create status bar\n");
        return -1;
    }

    // Tooltips, prompts while the pointer rests on a button, a reshapable floating bar.
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);

    // The toolbar may dock on any edge or float; it starts along the top.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);

    // The distortion curve beside the documents, hidden until asked for. It follows
    // the active document whenever the program falls idle: after every step of a
    // run, and while a message box is open.
    addDockWidget(Qt::RightDockWidgetArea, &m_wndCurve);
    m_wndCurve.hide();
    RegisterControlBar(ID_VIEW_CURVE, &m_wndCurve);
    if (auto* pDispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &CMainFrame::FollowActiveDocument);
    connect(GetMdiArea(), &QMdiArea::subWindowActivated, this, &CMainFrame::FollowActiveDocument);
    connect(&m_wndCurve, &QDockWidget::visibilityChanged, this, &CMainFrame::FollowActiveDocument);

    return 0;
}

void CMainFrame::OnViewCurve() {
    OnBarCheck(ID_VIEW_CURVE);
    if (!m_bCurveSized && m_wndCurve.isVisible() && !m_wndCurve.isFloating()) {
        // Wide enough at first for the chart's title and legend; the user may change it.
        resizeDocks({&m_wndCurve}, {kCurvePanelWidth}, Qt::Horizontal);
        m_bCurveSized = true;
    }
    FollowActiveDocument();
}

void CMainFrame::FollowActiveDocument() {
    CMDIChildWnd* pChild = MDIGetActive();
    m_wndCurve.Follow(pChild ? dynamic_cast<const CLobuDoc*>(pChild->GetActiveDocument()) : nullptr);
}
