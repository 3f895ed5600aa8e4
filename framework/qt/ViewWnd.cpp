#include "framework/qt/ViewWnd.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <new>

#include "framework/qt/QtDC.h"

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
    try {
        update();
        m_bInvalidatePending = false;
    } catch (const std::bad_alloc&) {
        m_bInvalidatePending = true;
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
    }
}

void CViewWnd::PaintClient(CView& view, QPainter& painter, const QRect& rcClient) {
    // The painter's state is put back whatever happens, so a failed paint leaves
    // no pen, font or clip behind for the next one.
    bool bSaved = false;
    try {
        painter.save();
        bSaved = true;
        // The window class's background brush: the system window colour, white.
        painter.fillRect(rcClient, Qt::white);
        CQtDC dc(painter);
        view.OnDraw(&dc);
    } catch (...) {
        // A failure while painting is dropped; the window counts as painted.
    }
    if (bSaved)
        painter.restore();
}

void CViewWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_pView && devicePixelRatioF() != 1.0) {
        // On a scaled screen the view draws at its own pixel size and every pixel
        // shows as a block: lines and text look as they do unscaled, only larger.
        QImage image(size(), QImage::Format_RGB32);
        {
            QPainter imagePainter(&image);
            PaintClient(*m_pView, imagePainter, image.rect());
        }
        painter.drawImage(rect(), image);
        return;
    }
    if (m_pView)
        PaintClient(*m_pView, painter, rect());
    else
        painter.fillRect(rect(), Qt::white);
}
