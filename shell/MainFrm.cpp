#include "shell/MainFrm.h"

#include <cstdio>

#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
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

} // namespace

const AFX_MSGMAP CMainFrame::messageMap = {&CMDIFrameWnd::messageMap, {}};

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

    return 0;
}
