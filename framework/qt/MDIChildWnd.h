// The frame of one document window: a sub-window of the main window's area that
// holds one view of one document.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <memory>
#include <string>

#include "framework/CmdTarget.h"
#include "framework/qt/MDIFrameWnd.h"

class CDocument;
class CView;

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT

public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    virtual BOOL PreCreateWindow() { return TRUE; }
    // Takes its menu and icon from resource nIDResource, adds itself to pParent's
    // area and shows pView on pDoc. Not yet visible.
    virtual BOOL LoadFrame(UINT nIDResource, UINT dwStyle, CMDIFrameWnd* pParent, CDocument* pDoc,
                           std::unique_ptr<CView> pView);
    // Shows the window and makes it the active one; maximized when the window it
    // replaces as active was maximized.
    void ActivateFrame();
    // Takes the window away: its view leaves the document, the widget is deleted
    // once control returns to the event loop.
    void DestroyWindow();
    bool IsDestroying() const { return m_bDestroying; }

    CView* GetActiveView() const { return m_pView.get(); }
    CDocument* GetActiveDocument() const;
    UINT GetMenuResourceID() const { return m_nIDResource; }
    QWidget* GetViewWidget() const { return m_pViewWidget; }

    // The document's title, with ":n" when the document has several windows (n > 0).
    void OnUpdateFrameTitle(int nWindow);

    // Diagnostics
    virtual void AssertValid() const {}
    virtual void Dump() const {}

    DECLARE_MESSAGE_MAP()

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void SetWindowMenuPrompts();

    std::unique_ptr<CView> m_pView;
    QPointer<QWidget> m_pViewWidget;
    QPointer<CMDIFrameWnd> m_pMDIFrame;
    UINT m_nIDResource = 0;
    bool m_bDestroying = false;
};
