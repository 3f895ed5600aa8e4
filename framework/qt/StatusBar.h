// A status bar: the message pane (prompts, else the idle prompt) and indicator
// panes that show their text while their state is on.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <vector>

#include "framework/AfxTypes.h"

class CMDIFrameWnd;

class CStatusBar {
public:
    CStatusBar() = default;
    ~CStatusBar() = default;
    CStatusBar(const CStatusBar&) = delete;
    CStatusBar& operator=(const CStatusBar&) = delete;

    BOOL Create(CMDIFrameWnd* pParent, UINT dwStyle, UINT nID);
    // One pane per id: ID_SEPARATOR is the stretching message pane, any other an
    // indicator as wide as its string.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    QStatusBar* GetWidget() const { return m_pBar; }
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    UINT GetItemID(int nIndex) const;
    // What pane nIndex shows now.
    QString GetPaneText(int nIndex) const;

private:
    QPointer<QStatusBar> m_pBar;
    std::vector<UINT> m_ids;
    std::vector<QPointer<QLabel>> m_panes;
};
