/*
 * Builds the panes of a QStatusBar from a list of ids. Create has to succeed first, since
 * SetIndicators fails without a bar. m_ids and m_panes then hold one entry for each id, so an
 * index means the same pane in both. The message pane has no label: its null entry tells
 * GetPaneText to read the bar's current message instead.
 */
#include "framework/qt/StatusBar.h"

#include <QGuiApplication>
#include <QScreen>

#include "framework/AfxIds.h"
#include "framework/StringTable.h"
#include "framework/qt/MDIFrameWnd.h"

BOOL CStatusBar::Create(CMDIFrameWnd* pParent, UINT dwStyle, UINT nID) {
    if (!pParent)
        return FALSE;
    // The parent widget owns the bar; the QPointer turns null when Qt deletes it.
    m_pBar = new QStatusBar(pParent);
    m_pBar->setObjectName(QStringLiteral("statusbar%1").arg(nID));
    pParent->RegisterControlBar(nID, m_pBar);
    m_pBar->setSizeGripEnabled(true);
    pParent->setStatusBar(m_pBar);
    m_pBar->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (!m_pBar || nIDCount < 0)
        return FALSE;
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    m_panes.clear();
    for (UINT nID : m_ids) {
        if (nID == ID_SEPARATOR) {
            // The message pane is the bar's own message line; it stretches from a
            // quarter of the screen's width.
            const QScreen* pScreen = QGuiApplication::primaryScreen();
            m_pBar->setMinimumWidth(pScreen ? pScreen->geometry().width() / 4 : 0);
            // The null entry keeps the indexes of the following panes equal to those in m_ids.
            m_panes.emplace_back();
            continue;
        }
        auto* pLabel = new QLabel(m_pBar);
        pLabel->setTextFormat(Qt::PlainText);
        pLabel->setAlignment(Qt::AlignCenter);
        pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pLabel->setProperty(kPaneIdProperty, nID);
        const QString text = QString::fromStdString(AfxLoadString(nID));
        // The label starts without text, so its width is reserved from the string it will show,
        // plus 8 pixels; otherwise the panes would shift as indicators come and go.
        pLabel->setMinimumWidth(pLabel->fontMetrics().horizontalAdvance(text) + 8);
        m_pBar->addPermanentWidget(pLabel);
        m_panes.emplace_back(pLabel);
    }
    if (auto* pFrame = qobject_cast<CMDIFrameWnd*>(m_pBar->parentWidget()))
        pFrame->SetMessageText(QString());
    return TRUE;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    // An index out of range gives the same answer as the message pane.
    return nIndex >= 0 && nIndex < GetCount() ? m_ids[static_cast<std::size_t>(nIndex)] : ID_SEPARATOR;
}

QString CStatusBar::GetPaneText(int nIndex) const {
    if (!m_pBar || nIndex < 0 || nIndex >= GetCount())
        return {};
    const QPointer<QLabel>& pLabel = m_panes[static_cast<std::size_t>(nIndex)];
    return pLabel ? pLabel->text() : m_pBar->currentMessage();
}
