// The frame of one document window.
#pragma once

#include "framework/qt/MDIChildWnd.h"

// A document window's frame that adds no state or behaviour: its overrides call the base frame and
// its message map is empty.
class CChildFrame : public CMDIChildWnd {
    Q_OBJECT

public:
    CChildFrame() = default;
    ~CChildFrame() override = default;

    BOOL PreCreateWindow() override { return CMDIChildWnd::PreCreateWindow(); }
    void AssertValid() const override { CMDIChildWnd::AssertValid(); }
    void Dump() const override { CMDIChildWnd::Dump(); }

    DECLARE_MESSAGE_MAP()
};
