#include "framework/qt/ViewWnd.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <new>

#include "framework/AccelResource.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/QtDC.h"
#include "framework/qt/WinApp.h"

CViewWnd::CViewWnd(CView* pView, QWidget* pParent) : QWidget(pParent), m_pView(pView) {
    // Every paint fills the whole client area itself; a resize repaints it all.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    if (m_pView)
        m_pView->SetWindow(this);
}

CViewWnd::CViewWnd(std::unique_ptr<CView> pView, QWidget* pParent) : CViewWnd(pView.get(), pParent) {
    m_pOwnedView = std::move(pView);
}

CViewWnd::~CViewWnd() {
    if (m_pView && m_pView->GetWindow() == this)
        m_pView->SetWindow(nullptr);
}

CRect CViewWnd::GetClientRect() const {
    return CRect{0, 0, width(), height()};
}

void CViewWnd::Invalidate() {
    // The document has changed by now; failing here would report a command as
    // failed that has already done its work.
    CMDIFrameWnd* pFrame = AfxGetMainWnd();
    // What the document shows has changed, and with it maybe what its commands may do.
    if (pFrame)
        pFrame->DelayUpdateFrameState();
    try {
        update();
        m_bInvalidatePending = false;
    } catch (const std::bad_alloc&) {
        m_bInvalidatePending = true;
        if (pFrame)
            pFrame->DelayRepaint();
    }
}

void CViewWnd::RetryInvalidate() {
    if (!m_bInvalidatePending)
        return;
    // A paint right now: Qt may have noted an update request that it never got
    // to post, and would wait for it forever; painting at once clears that.
    try {
        repaint();
        m_bInvalidatePending = false;
    } catch (const std::bad_alloc&) {
        if (CMDIFrameWnd* pFrame = AfxGetMainWnd())
            pFrame->DelayRepaint();
    }
}

void CViewWnd::PaintClient(CView& view, QPainter& painter, const QRect& rcClient,
                           std::function<bool()> pfnContinue) {
    // The painter's state is put back whatever happens, so a failed paint leaves
    // no pen, font or clip behind for the next one.
    bool bSaved = false;
    try {
        painter.save();
        bSaved = true;
        // The window class's background brush: the system window colour, white.
        painter.fillRect(rcClient, Qt::white);
        CQtDC dc(painter);
        if (pfnContinue)
            dc.SetAbortProc(std::move(pfnContinue));
        view.OnDraw(&dc);
    } catch (...) {
        // A failure while painting is dropped; the window counts as painted.
    }
    if (bSaved)
        painter.restore();
}

void CViewWnd::paintEvent(QPaintEvent*) {
    ShowCursor();
    // Opaque paints leave the window's last picture where nothing is painted.
    if (m_bFrozen)
        return;
    QPainter painter(this);
    if (!m_pView) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    // On a scaled screen too the view draws at its own pixel size and every pixel
    // shows as a block: lines and text look as they do unscaled, only larger.
    if (m_backBuffer.size() != size()) {
        m_backBuffer = QImage();
        m_backBuffer = QImage(size(), QImage::Format_RGB32);
    }
    if (m_backBuffer.isNull()) {
        // No memory for it: straight onto the window, more slowly.
        if (devicePixelRatioF() == 1.0)
            PaintClient(*m_pView, painter, rect());
        else
            painter.fillRect(rect(), Qt::white);
        return;
    }
    {
        QPainter imagePainter(&m_backBuffer);
        PaintClient(*m_pView, imagePainter, m_backBuffer.rect());
    }
    painter.drawImage(rect(), m_backBuffer);
}

void CViewWnd::keyPressEvent(QKeyEvent* pEvent) {
    UINT nVirtKey = 0;
    switch (pEvent->key()) {
    case Qt::Key_Space:
        nVirtKey = VK_SPACE;
        break;
    case Qt::Key_PageUp:
        nVirtKey = VK_PRIOR;
        break;
    case Qt::Key_PageDown:
        nVirtKey = VK_NEXT;
        break;
    case Qt::Key_Left:
        nVirtKey = VK_LEFT;
        break;
    case Qt::Key_Right:
        nVirtKey = VK_RIGHT;
        break;
    default:
        break;
    }
    // The keypad's arrows and pages count as the others; any other modifier makes another key.
    const bool bPlain = (pEvent->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier;
    const UINT nID = m_pView && bPlain && nVirtKey ? m_pView->CommandForKey(nVirtKey) : 0;
    CMDIFrameWnd* pFrame = AfxGetMainWnd();
    if (nID == 0 || !pFrame) {
        QWidget::keyPressEvent(pEvent);
        return;
    }
    // Through the route, as the key table's keys go: a disabled command is dropped.
    pFrame->OnCommand(nID);
    pEvent->accept();
}

namespace {

CMouseEvent ToMouseEvent(const QMouseEvent& e, bool bRight) {
    const QPoint p = e.position().toPoint();
    return {CPoint(p.x(), p.y()), bRight, (e.modifiers() & Qt::ShiftModifier) != 0};
}

} // namespace

void CViewWnd::ShowCursor() {
    const bool bCross = m_pView && m_pView->WantsCrossCursor();
    if (bCross != (cursor().shape() == Qt::CrossCursor))
        setCursor(bCross ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CViewWnd::mousePressEvent(QMouseEvent* pEvent) {
    const bool bRight = pEvent->button() == Qt::RightButton;
    if (m_bMouseTaken || !m_pView || (pEvent->button() != Qt::LeftButton && !bRight)) {
        QWidget::mousePressEvent(pEvent);
        return;
    }
    m_bMouseTaken = m_pView->OnMouseDown(ToMouseEvent(*pEvent, bRight));
    m_bRightTaken = bRight;
    pEvent->accept();
}

void CViewWnd::mouseMoveEvent(QMouseEvent* pEvent) {
    if (m_bMouseTaken && m_pView)
        m_pView->OnMouseMove(ToMouseEvent(*pEvent, m_bRightTaken));
    pEvent->accept();
}

void CViewWnd::mouseReleaseEvent(QMouseEvent* pEvent) {
    const bool bRight = pEvent->button() == Qt::RightButton;
    if (m_bMouseTaken && m_pView && bRight == m_bRightTaken) {
        m_bMouseTaken = false;
        m_pView->OnMouseUp(ToMouseEvent(*pEvent, bRight));
    }
    pEvent->accept();
}
