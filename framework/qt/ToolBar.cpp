/*
 * Wraps a QToolBar whose buttons carry their command ids in the actions' data. Create must succeed
 * before LoadToolBar can add items, and the style it stores then decides which tips ApplyTips
 * gives each button. The bar is a Qt child of the frame and is held through a QPointer, so once Qt
 * destroys it the methods fall back to doing nothing, FALSE, null or zero.
 */
#include "framework/qt/ToolBar.h"

#include <QAction>

#include "framework/AfxIds.h"
#include "framework/StringTable.h"
#include "framework/ToolBarResource.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/ResourceImages.h"

BOOL CToolBar::Create(CMDIFrameWnd* pParent, UINT dwStyle, UINT nID) {
    if (!pParent)
        return FALSE;
    m_pFrame = pParent;
    m_pBar = new QToolBar(pParent);
    m_pBar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
    pParent->RegisterControlBar(nID, m_pBar);
    m_pBar->setIconSize(QSize(16, 15));
    // Docking is granted by EnableDocking.
    m_pBar->setMovable(false);
    m_pBar->setFloatable(false);
    m_pBar->setAllowedAreas(Qt::TopToolBarArea);
    // Only the low 16 bits are kept for later tip decisions; visibility is read from the full
    // argument below.
    m_dwStyle = dwStyle & 0xFFFF;
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    // The first matching side wins, so bottom goes before left and left before right; with none of
    // them the bar goes on top.
    if (dwStyle & CBRS_ALIGN_BOTTOM)
        area = Qt::BottomToolBarArea;
    else if (dwStyle & CBRS_ALIGN_LEFT)
        area = Qt::LeftToolBarArea;
    else if (dwStyle & CBRS_ALIGN_RIGHT)
        area = Qt::RightToolBarArea;
    pParent->addToolBar(area, m_pBar);
    m_pBar->setVisible((dwStyle & WS_VISIBLE) != 0);
    // A floating bar is a window of its own: the frame still shows its prompts.
    m_pBar->installEventFilter(pParent);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    const CToolBarDef* pDef = AfxFindToolBar(nIDResource);
    if (!m_pBar || !m_pFrame || !pDef)
        return FALSE;
    m_pBar->setIconSize(QSize(pDef->cxButton, pDef->cyButton));
    // Counts button images only, since separators have none: for button, separator, button the
    // cells are 0 and 1, while the item indexes are 0 and 2.
    int nCell = 0;
    for (UINT nID : pDef->items) {
        if (nID == ID_SEPARATOR) {
            m_pBar->addSeparator();
            continue;
        }
        const QString tip = QString::fromStdString(AfxCommandTip(nID));
        QAction* pAction = m_pFrame->CreateCommandAction(nID, tip, m_pBar);
        pAction->setIcon(AfxPixelIcon(AfxToolBarCellImage(*pDef, nCell++)));
        m_pBar->addAction(pAction);
    }
    ApplyTips();
    return TRUE;
}

void CToolBar::SetBarStyle(UINT dwStyle) {
    m_dwStyle = dwStyle;
    ApplyTips();
}

void CToolBar::ApplyTips() {
    if (!m_pBar)
        return;
    for (QAction* pAction : m_pBar->actions()) {
        const UINT nID = pAction->data().toUInt();
        // Separators carry no id, so their empty data reads as 0.
        if (nID == 0)
            continue;
        // Qt shows the action's text when a tooltip is empty, hence the single space.
        const QString tip = QString::fromStdString(AfxCommandTip(nID));
        // A tooltip only with CBRS_TOOLTIPS; the status-bar prompt only with CBRS_FLYBY.
        pAction->setToolTip((m_dwStyle & CBRS_TOOLTIPS) ? tip : QString(QChar(' ')));
        pAction->setStatusTip((m_dwStyle & CBRS_FLYBY) ? QString::fromStdString(AfxCommandPrompt(nID))
                                                       : QString());
    }
}

void CToolBar::EnableDocking(UINT dwDockStyle) {
    if (!m_pBar)
        return;
    Qt::ToolBarAreas areas;
    if (dwDockStyle & CBRS_ALIGN_TOP)
        areas |= Qt::TopToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightToolBarArea;
    m_pBar->setAllowedAreas(areas);
    m_pBar->setMovable(dwDockStyle != 0);
    // Floating needs exactly the full set of sides; top and bottom alone make the bar movable but
    // not floatable.
    m_pBar->setFloatable(dwDockStyle == CBRS_ALIGN_ANY);
}

QAction* CToolBar::GetItemAction(int nIndex) const {
    if (!m_pBar || nIndex < 0 || nIndex >= m_pBar->actions().size())
        return nullptr;
    QAction* pAction = m_pBar->actions().at(nIndex);
    return pAction->isSeparator() ? nullptr : pAction;
}

// An index out of range gives ID_SEPARATOR too, so this result alone does not prove that an item
// exists.
UINT CToolBar::GetItemID(int nIndex) const {
    QAction* pAction = GetItemAction(nIndex);
    return pAction ? pAction->data().toUInt() : ID_SEPARATOR;
}

int CToolBar::GetCount() const {
    return m_pBar ? static_cast<int>(m_pBar->actions().size()) : 0;
}
