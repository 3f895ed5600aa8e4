// A toolbar built from a toolbar resource: its buttons route their commands
// through the frame, show the command's tooltip and, while the pointer rests on
// them, its prompt in the status bar.
#pragma once

#include <QPointer>
#include <QToolBar>

#include "framework/AfxTypes.h"

class CMDIFrameWnd;

class CToolBar {
public:
    CToolBar() = default;
    ~CToolBar() = default;
    CToolBar(const CToolBar&) = delete;
    CToolBar& operator=(const CToolBar&) = delete;

    // Makes the (empty) bar in pParent with style dwStyle and window id nID.
    BOOL Create(CMDIFrameWnd* pParent, UINT dwStyle, UINT nID);
    // Adds the buttons and images of toolbar nIDResource.
    BOOL LoadToolBar(UINT nIDResource);

    UINT GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(UINT dwStyle);
    // Where the bar may dock (CBRS_ALIGN_...); any alignment also lets it float.
    void EnableDocking(UINT dwDockStyle);

    QToolBar* GetWidget() const { return m_pBar; }
    // The button action of item nIndex (null for a separator).
    QAction* GetItemAction(int nIndex) const;
    UINT GetItemID(int nIndex) const;
    int GetCount() const;

private:
    void ApplyTips();

    QPointer<QToolBar> m_pBar;
    QPointer<CMDIFrameWnd> m_pFrame;
    UINT m_dwStyle = 0;
};
