// A view: paints its document on a drawing surface. The window that shows it is
// a separate object behind IViewWindow, so views draw and test without a toolkit.
#pragma once

#include "framework/AfxTypes.h"
#include "framework/CmdTarget.h"

class CDC;
class CDocument;
class CView;

// What a view needs of the window it lives in.
class IViewWindow {
public:
    virtual ~IViewWindow() = default;
    virtual CRect GetClientRect() const = 0;
    // Marks the whole client area for repainting; nothing is drawn in the call.
    virtual void Invalidate() = 0;
    // While frozen the window shows what it showed, without asking the view to
    // paint: long work changes the document under it.
    virtual void Freeze(bool) {}
};

// What a print or preview job needs to know, and what the view may set.
struct CPrintInfo {
    bool m_bDirect = false;  // no print dialog: the default or named printer
    bool m_bPreview = false; // a print preview, not a print job
    UINT m_nCurPage = 1;
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0; // 0: not set, so printing stops after page 1
    bool m_bContinuePrinting = true;
};

// Printing goes through a host (a real printer on the toolkit's side).
class IPrintHost {
public:
    virtual ~IPrintHost() = default;
    // Shows the print dialog (or picks the default printer when direct); false when
    // cancelled or when no printer can be had.
    virtual bool PreparePrinting(CView& view, CPrintInfo& info) = 0;
    // Runs the job: progress box, one surface per page, the view's printing hooks.
    virtual void Print(CView& view, CPrintInfo& info) = 0;
    // Shows the print preview window.
    virtual void Preview(CView& view, CPrintInfo& info) = 0;
};
IPrintHost* AfxSetPrintHost(IPrintHost* pHost);
IPrintHost* AfxGetPrintHost();

// A press, move or release of the mouse in a view's window, in client pixels.
struct CMouseEvent {
    CPoint point;
    bool bRight = false; // the right button (else the left)
    bool bShift = false;
};

class CView : public CCmdTarget {
    friend class CDocument;

public:
    CView() = default;
    ~CView() override;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    CDocument* GetDocument() const { return m_pDocument; }
    void SetWindow(IViewWindow* pWindow) { m_pWindow = pWindow; }
    IViewWindow* GetWindow() const { return m_pWindow; }

    // The client rectangle of the view's window (empty without a window).
    void GetClientRect(CRect* pRect) const;
    void Invalidate();

    virtual void OnDraw(CDC* pDC) = 0;
    // The command an unmodified key pressed in the view's window stands for (the
    // key's virtual-key code), or 0: the window's own keys, beside the key table.
    virtual UINT CommandForKey(UINT) const { return 0; }
    // The mouse: a press the view takes (true) is followed by its moves and its
    // release; the window ignores the others.
    virtual bool OnMouseDown(const CMouseEvent&) { return false; }
    virtual void OnMouseMove(const CMouseEvent&) {}
    virtual void OnMouseUp(const CMouseEvent&) {}
    // Whether the window shows the cross that says a click places something.
    virtual bool WantsCrossCursor() const { return false; }
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    virtual void OnUpdate(CView* pSender, LPARAM lHint, void* pHint);

    // Printing hooks, called by the print host in the framework's order.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
    virtual void OnBeginPrinting(CDC*, CPrintInfo*) {}
    virtual void OnPrepareDC(CDC*, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }
    virtual void OnEndPrinting(CDC*, CPrintInfo*) {}
    // What a page shows of the view, in the window's pixels, measured on the page's
    // surface: the client area, scaled to the page; a view that draws beyond its
    // client area on a page says how far.
    virtual CRect GetPageExtent(CDC*) {
        CRect rc;
        GetClientRect(&rc);
        return rc;
    }
    BOOL DoPreparePrinting(CPrintInfo* pInfo);

    // Standard print commands (57607, 57608, 57609).
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

    // Diagnostics
    virtual void AssertValid() const {}

    DECLARE_MESSAGE_MAP()

protected:
    void PrintCommand(bool bDirect);

    CDocument* m_pDocument = nullptr;
    IViewWindow* m_pWindow = nullptr;
};
