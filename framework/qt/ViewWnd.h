// The window of a view: a QWidget whose client area the view paints. It can be
// a QMdiSubWindow's widget as it stands.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "framework/View.h"

class QMouseEvent;
class QPainter;

class CViewWnd : public QWidget, public IViewWindow {
    Q_OBJECT

public:
    // The view is shown here but stays the caller's.
    explicit CViewWnd(CView* pView, QWidget* pParent = nullptr);
    // The window owns the view: closing the window destroys the view, which
    // leaves its document.
    explicit CViewWnd(std::unique_ptr<CView> pView, QWidget* pParent = nullptr);
    ~CViewWnd() override;

    // IViewWindow
    CRect GetClientRect() const override;
    // Never fails: an invalidation the toolkit could not record for lack of
    // memory is kept and made again by RetryInvalidate.
    void Invalidate() override;
    void Freeze(bool bFrozen) override { m_bFrozen = bFrozen; }
    // Called when the program falls idle: paints now what could not be invalidated.
    void RetryInvalidate();

    // One paint of a client area: erase to the window colour, then the view's
    // OnDraw on a Qt surface. Windows, pictures and tests all paint through here.
    // pfnContinue, when given, is asked between pieces of a long drawing (see
    // CDC::QueryAbort).
    static void PaintClient(CView& view, QPainter& painter, const QRect& rcClient,
                            std::function<bool()> pfnContinue = {});

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    std::unique_ptr<CView> m_pOwnedView;
    CView* m_pView;
    bool m_bInvalidatePending = false;
    bool m_bFrozen = false;
    // The view is drawn into this, then shown: lines go straight into its pixels.
    // Kept from paint to paint, so that no paint waits on fresh memory.
    QImage m_backBuffer;
    // A press the view took, until its release.
    bool m_bMouseTaken = false;
    bool m_bRightTaken = false;
    void ShowCursor();
};
