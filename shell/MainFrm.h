// The main window: the document windows' area, the toolbar and the status bar.
#pragma once

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSize>

#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/StatusBar.h"
#include "framework/qt/ToolBar.h"
#include "view/qt/CurvePanel.h"
#include "view/qt/ReconstructionPanel.h"

class CMainFrame : public CMDIFrameWnd {
    Q_OBJECT

public:
    CMainFrame() = default;
    ~CMainFrame() override;

    BOOL PreCreateWindow() override { return CMDIFrameWnd::PreCreateWindow(); }
    int OnCreate() override;

    void AssertValid() const override { CMDIFrameWnd::AssertValid(); }
    void Dump() const override { CMDIFrameWnd::Dump(); }

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CCurvePanel m_wndCurve;
    // Beside the lock-key indicators: the active experiment's mean squared error and
    // its Lloyd iterations since the last step. Hidden without a codebook.
    QLabel m_squaredError;
    // Before it: the seed of the active experiment when the random source spread its
    // points, so that the same experiment can be made again.
    QLabel m_seed;
    // Before it: that the active codebook has more entries than there are points
    // (some entries can then have none), shown only then.
    QLabel m_tooManyEntries;
    static QString SquaredErrorText(const class CLobuDoc* pDoc);
    CReconstructionPanel m_wndReconstruction;

    // Command 32774: shows or hides the distortion curve's panel.
    void OnViewCurve();
    // Command 32792: shows or hides the reconstruction panel.
    void OnViewReconstruction();
    // The panels' text in a larger size, or the default.
    void SetLargeText(bool bLarge);
    // The panel shows the active document's curve.
    void FollowActiveDocument();
    // The active document window, moved and if need be narrowed into the room the
    // document area has, so that a panel beside it never covers it.
    void KeepActiveWindowWhole();
    // File > Examples lists the files of the data folder as it opens, so that files
    // added there appear too; a click opens one as Open would.
    static void FillExamplesMenu(QMenu* pMenu, const std::string& strFolder);
    // Help > Language: Romanian (the texts as written) or English, remembered and
    // shown from the next start.
    static void AddLanguageMenu(QMenu* pHelp);
    static void ChooseLanguage(const std::string& strLanguage);

    DECLARE_MESSAGE_MAP()

protected:
    static constexpr int kCurvePanelWidth = 420;
    // Two pictures side by side.
    static constexpr int kReconstructionPanelWidth = 560;
    bool m_bCurveSized = false;
    // The last window narrowed to keep it whole, and the size it had.
    QPointer<QMdiSubWindow> m_pNarrowed;
    QSize m_wholeSize;
    bool m_bReconstructionSized = false;
    // Saved experiments and points files, the files a drop opens.
    bool CanOpenDroppedFile(const std::string& strPathName) const override;
    void ExtendMenu(UINT nIDResource, int nPopup, QMenu* pPopup) override;
    // The document area's resizes keep the active window whole.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    // The panel opening beside a window it would cover: the main window grows by the
    // width it takes, as far as the screen allows.
    void GiveThePanelRoom();
    // The panels' width the user last gave them, else nDefault.
    static int PanelWidth(int nDefault);
    // The two panels on one side share it as tabs.
    void SharePanelSide(QDockWidget* pOpened);
    void SizeCurvePanel();

private:
    // The window's parts, built in this order as it is created.
    bool CreateToolBar();
    bool CreateStatusBar();
    void DockToolBar();
    void AddCurvePanel();
    void AddReconstructionPanel();
    void RestorePanels();
};
