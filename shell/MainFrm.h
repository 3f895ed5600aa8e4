// The main window: the document windows' area, the toolbar and the status bar.
#pragma once

#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/StatusBar.h"
#include "framework/qt/ToolBar.h"

class CMainFrame : public CMDIFrameWnd {
    Q_OBJECT

public:
    CMainFrame() = default;
    ~CMainFrame() override = default;

    BOOL PreCreateWindow() override { return CMDIFrameWnd::PreCreateWindow(); }
    int OnCreate() override;

    void AssertValid() const override { CMDIFrameWnd::AssertValid(); }
    void Dump() const override { CMDIFrameWnd::Dump(); }

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

    DECLARE_MESSAGE_MAP()

protected:
    // Saved experiments and points files, the files a drop opens.
    bool CanOpenDroppedFile(const std::string& strPathName) const override;
};
