/*
 * Builds the main window's bars and its two dockable panels, and keeps them in step with the
 * active document. OnCreate makes the bars, adds the panels hidden and then reopens those the
 * settings name, through the same toggles the menu uses. Command updates, window activation and
 * panel visibility all lead to FollowActiveDocument, which refreshes both panels and the status
 * bar's labels. Sizing is spread over direct calls and zero-length timers, because a dock's real
 * room is known only once the layout has run; the two "sized" flags separate that first sizing
 * from widths the user gives later.
 */
#include "shell/MainFrm.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/MenuResource.h"
#include "framework/MessageBox.h"
#include "framework/qt/MDIChildWnd.h"
#include "framework/qt/Translation.h"
#include "resources/resource.h"
#include "shell/LobuSettings.h"
#include "shell/lobu.h"
#include "view/lobuView.h"

namespace {

// The status bar's panes: the message pane, then the lock-key indicators.
const UINT kIndicators[] = {
    ID_SEPARATOR,
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_SCRL,
};

void Trace(const char* pszText) {
    std::fputs(pszText, stderr);
}

// The updates go straight to the base frame, but the toggles come here, as they also save the
// state, set the first width and arrange the tabs.
const AfxMapEntry<CMainFrame> kMainFrameEntries[] = {
    AfxOnCommand(ID_VIEW_CURVE, &CMainFrame::OnViewCurve),
    AfxOnUpdateCommandUI(ID_VIEW_CURVE, &CMDIFrameWnd::OnUpdateControlBarMenu),
    AfxOnCommand(ID_VIEW_RECONSTRUCTION, &CMainFrame::OnViewReconstruction),
    AfxOnUpdateCommandUI(ID_VIEW_RECONSTRUCTION, &CMDIFrameWnd::OnUpdateControlBarMenu),
};

} // namespace

const AFX_MSGMAP CMainFrame::messageMap = {&CMDIFrameWnd::messageMap, AfxEntriesOf<kMainFrameEntries>()};

// The panels are members, destroyed after this body while the connections of the QObject base
// still stand. A visibilityChanged sent then would run FollowActiveDocument on a frame already
// partly gone, so both are cut off first.
CMainFrame::~CMainFrame() {
    // The panel goes before the window it reports to.
    disconnect(&m_wndCurve, nullptr, this, nullptr);
    disconnect(&m_wndReconstruction, nullptr, this, nullptr);
}

bool CMainFrame::CanOpenDroppedFile(const std::string& strPathName) const {
    return CLobuDoc::HoldsData(strPathName);
}

// Returns 0, or -1 when the base frame or a bar cannot be made. RestorePanels comes last because
// it toggles the panels, which must be docked and registered by then.
int CMainFrame::OnCreate() {
    if (CMDIFrameWnd::OnCreate() == -1)
        return -1;
    if (!CreateToolBar() || !CreateStatusBar())
        return -1;
    DockToolBar();
    AddCurvePanel();
    AddReconstructionPanel();
    RestorePanels();
    return 0;
}

bool CMainFrame::CreateToolBar() {
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) {
        Trace("Failed to create toolbar\n");
        return false;
    }
    return true;
}

bool CMainFrame::CreateStatusBar() {
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)))) {
        Trace("Failed to create status bar\n");
        return false;
    }

    // The explicit hide() keeps each label out of sight when the bar itself is shown;
    // FollowActiveDocument shows it once it has a text. The labels stay members of the frame
    // although the bar becomes their parent.
    if (QStatusBar* pBar = m_wndStatusBar.GetWidget()) {
        m_squaredError.setObjectName(QStringLiteral("squaredError"));
        m_squaredError.hide();
        pBar->insertPermanentWidget(0, &m_squaredError);
        m_seed.setObjectName(QStringLiteral("seed"));
        m_seed.hide();
        pBar->insertPermanentWidget(0, &m_seed);
        m_tooManyEntries.setObjectName(QStringLiteral("tooManyEntries"));
        m_tooManyEntries.hide();
        pBar->insertPermanentWidget(0, &m_tooManyEntries);
    }
    return true;
}

void CMainFrame::DockToolBar() {
    // Tooltips, prompts while the pointer rests on a button, a reshapable floating bar.
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);

    // The toolbar may dock on any edge or float; it starts along the top.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
}

void CMainFrame::AddCurvePanel() {
    // The distortion curve beside the documents, hidden until asked for. It follows
    // the active document as the buttons do, once a change is done: after every step
    // of a run, and while a message box is open.
    addDockWidget(Qt::RightDockWidgetArea, &m_wndCurve);
    m_wndCurve.hide();
    // OnViewCurve toggles the panel by this same number, through OnBarCheck.
    RegisterControlBar(ID_VIEW_CURVE, &m_wndCurve);
    connect(this, &CMDIFrameWnd::CommandStatesUpdated, this, &CMainFrame::FollowActiveDocument);
    connect(GetMdiArea(), &QMdiArea::subWindowActivated, this, &CMainFrame::FollowActiveDocument);
    // For a dock widget this signal also comes when its tab is covered or uncovered, not just when
    // it is opened or closed.
    connect(&m_wndCurve, &QDockWidget::visibilityChanged, this, &CMainFrame::FollowActiveDocument);
    // Once the layout has given the panel its room.
    connect(&m_wndCurve, &QDockWidget::visibilityChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            // Shown from the settings, it is laid out only with the window.
            SizeCurvePanel();
            KeepActiveWindowWhole();
        });
    });
    // eventFilter uses the area's resizes to refit the active window, and the panel's to remember
    // its width.
    GetMdiArea()->installEventFilter(this);
    m_wndCurve.installEventFilter(this);
}

void CMainFrame::AddReconstructionPanel() {
    // The rebuilt picture or sound, likewise.
    addDockWidget(Qt::RightDockWidgetArea, &m_wndReconstruction);
    m_wndReconstruction.hide();
    m_wndReconstruction.installEventFilter(this);
    RegisterControlBar(ID_VIEW_RECONSTRUCTION, &m_wndReconstruction);
    connect(&m_wndReconstruction, &QDockWidget::visibilityChanged, this, &CMainFrame::FollowActiveDocument);
    connect(&m_wndReconstruction, &QDockWidget::visibilityChanged, this, [this] {
        // The timer lets the pending layout finish first. Whichever of this and
        // OnViewReconstruction first finds the panel visible and docked sets the width, and the
        // flag stops the other.
        QTimer::singleShot(0, this, [this] {
            // Its first width once the layout has room for it: shown from the settings,
            // it is laid out only with the window.
            if (!m_bReconstructionSized && m_wndReconstruction.isVisible() &&
                !m_wndReconstruction.isFloating()) {
                resizeDocks({&m_wndReconstruction}, {PanelWidth(kReconstructionPanelWidth)}, Qt::Horizontal);
                m_bReconstructionSized = true;
            }
            KeepActiveWindowWhole();
        });
    });
}

// Starts from the application's font each time, not from the panels' own, so that turning large
// text on twice does not enlarge it twice. The chart takes its scale separately.
void CMainFrame::SetLargeText(bool bLarge) {
    QFont font = QApplication::font();
    if (bLarge)
        font.setPointSizeF(font.pointSizeF() * CLobuView::kLargeTextScale);
    for (QWidget* pPanel : {static_cast<QWidget*>(&m_wndCurve), static_cast<QWidget*>(&m_wndReconstruction)})
        pPanel->setFont(font);
    m_wndCurve.SetTextScale(bLarge ? CLobuView::kLargeTextScale : 1.0);
}

// One stored width serves both panels; nDefault applies while the user has set none or there are
// no settings.
int CMainFrame::PanelWidth(int nDefault) {
    const CLobuSettings* pSettings = theApp.GetSettings();
    return pSettings && pSettings->GetPanelWidth() > 0 ? pSettings->GetPanelWidth() : nDefault;
}

void CMainFrame::SharePanelSide(QDockWidget* pOpened) {
    // Both docked on one side: as tabs, each with the whole height, so that neither
    // squeezes the other's figures; the one just opened in front.
    if (!m_wndCurve.isVisible() || !m_wndReconstruction.isVisible() || m_wndCurve.isFloating() ||
        m_wndReconstruction.isFloating() ||
        dockWidgetArea(&m_wndCurve) != dockWidgetArea(&m_wndReconstruction))
        return;
    // Panels that are tabs already are not joined again; only the one in front changes.
    if (!tabifiedDockWidgets(&m_wndCurve).contains(&m_wndReconstruction))
        tabifyDockWidget(&m_wndCurve, &m_wndReconstruction);
    pOpened->raise();
}

// Relies on both panels still being hidden: OnViewCurve and OnViewReconstruction are toggles, and
// would close a panel that was already open.
void CMainFrame::RestorePanels() {
    SetLargeText(theApp.Session().newViews.bLargeText);
    // Shown again where the settings say they were.
    if (CLobuSettings* pSettings = theApp.GetSettings()) {
        m_wndCurve.SetSnrChart(pSettings->GetCurveSnr());
        // Set after the stored choice is applied, so that it serves later changes. The settings
        // are asked for again at each change instead of being held by pointer.
        m_wndCurve.SetOnChartChange([](bool bSnr) {
            if (CLobuSettings* pChosen = theApp.GetSettings())
                pChosen->SetCurveSnr(bSnr);
        });
    }
    if (CLobuSettings* pSettings = theApp.GetSettings(); pSettings && pSettings->GetCurve())
        OnViewCurve();
    if (CLobuSettings* pSettings = theApp.GetSettings(); pSettings && pSettings->GetReconstruction())
        OnViewReconstruction();
}

void CMainFrame::OnViewCurve() {
    // Must be read before OnBarCheck, which flips it. Only an opening panel needs more room.
    const bool bOpening = m_wndCurve.isHidden();
    OnBarCheck(ID_VIEW_CURVE);
    if (bOpening)
        GiveThePanelRoom();
    // isHidden tells what was asked of the panel itself. isVisible would also be false while the
    // main window is not yet shown, and a panel reopened at the start would be saved as closed.
    if (CLobuSettings* pSettings = theApp.GetSettings())
        pSettings->SetCurve(!m_wndCurve.isHidden());
    SizeCurvePanel();
    SharePanelSide(&m_wndCurve);
    FollowActiveDocument();
}

// Gives the panel its first width, once. It does nothing while the panel is not visible or floats,
// so it can be called from both OnViewCurve and the visibility timer until one of them succeeds.
void CMainFrame::SizeCurvePanel() {
    if (m_bCurveSized || !m_wndCurve.isVisible() || m_wndCurve.isFloating())
        return;
    // Wide enough at first for the chart's title and legend, or as wide as the user
    // last made it.
    const int nWidth = PanelWidth(kCurvePanelWidth);
    resizeDocks({&m_wndCurve}, {nWidth}, Qt::Horizontal);
    // A width beyond the first layout's room is had once the layout has run.
    QTimer::singleShot(0, this, [this, nWidth] {
        if (m_wndCurve.isVisible() && !m_wndCurve.isFloating() && m_wndCurve.width() < nWidth)
            resizeDocks({&m_wndCurve}, {nWidth}, Qt::Horizontal);
    });
    // Until this is set, eventFilter ignores the panel's widths, so that the layout's own first
    // width does not replace the stored one.
    m_bCurveSized = true;
}

void CMainFrame::OnViewReconstruction() {
    OnBarCheck(ID_VIEW_RECONSTRUCTION);
    if (CLobuSettings* pSettings = theApp.GetSettings())
        pSettings->SetReconstruction(!m_wndReconstruction.isHidden());
    // At the start, before the window is shown, isVisible is false and the first width is left to
    // the timer set up in AddReconstructionPanel.
    if (!m_bReconstructionSized && m_wndReconstruction.isVisible() && !m_wndReconstruction.isFloating()) {
        resizeDocks({&m_wndReconstruction}, {PanelWidth(kReconstructionPanelWidth)}, Qt::Horizontal);
        m_bReconstructionSized = true;
    }
    SharePanelSide(&m_wndReconstruction);
    FollowActiveDocument();
}

// Brings the panels and labels up to date with the active document, or clears the labels when
// there is none. It runs very often, so each label is touched only when its text or visibility
// really changes.
void CMainFrame::FollowActiveDocument() {
    CMDIChildWnd* pChild = MDIGetActive();
    const auto* pDoc = pChild ? dynamic_cast<const CLobuDoc*>(pChild->GetActiveDocument()) : nullptr;
    // The other open documents, each once however many windows show it, and without the active
    // one: with A active and windows on A, A, B and B, the list holds just B.
    std::vector<const CLobuDoc*> others;
    for (CMDIChildWnd* pFrame : GetChildFrames())
        if (const auto* pOther = dynamic_cast<const CLobuDoc*>(pFrame->GetActiveDocument());
            pOther && pOther != pDoc && std::find(others.begin(), others.end(), pOther) == others.end())
            others.push_back(pOther);
    m_wndCurve.Follow(pDoc, others);
    m_wndReconstruction.Follow(pDoc);
    const QString text = SquaredErrorText(pDoc);
    if (text != m_squaredError.text())
        m_squaredError.setText(text);
    // A label is to be hidden exactly when its text is empty; the two differ only when that has to
    // change. The seed and the entries warning follow the same rule.
    if (m_squaredError.isHidden() != text.isEmpty())
        m_squaredError.setVisible(!text.isEmpty());
    // A missing seed is told by the empty optional, not by its value, so a seed of 0 is shown.
    const auto seed = pDoc ? pDoc->RandomSeed() : std::nullopt;
    const QString seedText = seed ? AfxTrQ("MainFrame", "Seed %1").arg(*seed) : QString();
    if (seedText != m_seed.text())
        m_seed.setText(seedText);
    if (m_seed.isHidden() != seedText.isEmpty())
        m_seed.setVisible(!seedText.isEmpty());
    // With 8 entries and 5 points the label reads "8 entries, only 5 points"; with equal numbers
    // it stays hidden.
    const bool bTooMany = pDoc && pDoc->m_bExperiment && pDoc->m_nCentroids > pDoc->m_nPoints;
    const QString tooMany =
        bTooMany
            ? AfxTrQ("MainFrame", "%1 entries, only %2 points").arg(pDoc->m_nCentroids).arg(pDoc->m_nPoints)
            : QString();
    if (tooMany != m_tooManyEntries.text())
        m_tooManyEntries.setText(tooMany);
    if (m_tooManyEntries.isHidden() != tooMany.isEmpty())
        m_tooManyEntries.setVisible(!tooMany.isEmpty());
}

// An empty result makes the caller hide the label. Six significant digits are shown, so
// 0.123456789 reads 0.123457 and 1234567 reads 1.23457e+06. The iteration is added only from the
// first one on.
QString CMainFrame::SquaredErrorText(const CLobuDoc* pDoc) {
    if (!pDoc || !pDoc->m_bExperiment || pDoc->m_nCentroids <= 0)
        return {};
    QString text = AfxTrQ("MainFrame", "Mean squared error %1").arg(pDoc->m_dSquaredError, 0, 'g', 6);
    if (pDoc->m_nIteration > 0)
        text += AfxTrQ("MainFrame", ", Lloyd iteration %1").arg(pDoc->m_nIteration);
    return text;
}

// Pop-ups are told by position, not by title. In a menu of four, number 3 gets the languages,
// number 0 the examples, and the two between nothing. The last place is tested first, so a menu
// with a single pop-up would get the languages only.
void CMainFrame::ExtendMenu(UINT nIDResource, int nPopup, QMenu* pPopup) {
    const CMenuDef* pMenu = AfxFindMenu(nIDResource);
    if (pMenu && nPopup == static_cast<int>(pMenu->popups.size()) - 1) {
        AddLanguageMenu(pPopup);
        return;
    }
    // The File pop-up of either menu.
    if (nPopup != 0)
        return;
    pPopup->addSeparator();
    QMenu* pExamples = pPopup->addMenu(AfxTrQ("MainFrame", "Ex&amples"));
    pExamples->setObjectName(QStringLiteral("ExamplesMenu"));
    // Read anew at each opening, so files added or removed while lobu runs are seen. With the menu
    // as context, the connection ends when the menu does.
    connect(pExamples, &QMenu::aboutToShow, pExamples,
            [pExamples] { FillExamplesMenu(pExamples, CLobuApp::DataFolder()); });
    // Filled at once too, so that the keyboard can reach its entries before it has opened.
    FillExamplesMenu(pExamples, CLobuApp::DataFolder());
}

void CMainFrame::AddLanguageMenu(QMenu* pHelp) {
    // Each language named in itself; the choice shows from the next start.
    pHelp->addSeparator();
    QMenu* pLanguages = pHelp->addMenu(AfxTrQ("MainFrame", "&Language"));
    pLanguages->setObjectName(QStringLiteral("LanguageMenu"));
    // An action group is exclusive by default, so one language at most is checked.
    auto* pGroup = new QActionGroup(pLanguages);
    for (const auto& [pszName, pszCode] : {std::pair{"&Română", "ro"}, {"&English", "en"}}) {
        QAction* pAction = pLanguages->addAction(QString::fromUtf8(pszName));
        pAction->setCheckable(true);
        pAction->setData(QString::fromLatin1(pszCode));
        pGroup->addAction(pAction);
        const std::string strCode = pszCode;
        QObject::connect(pAction, &QAction::triggered, pLanguages,
                         [strCode] { CMainFrame::ChooseLanguage(strCode); });
    }
    // The check marks are set from the settings at each opening. Unset counts as Romanian, since
    // SetLanguage stores nothing for "ro".
    QObject::connect(pLanguages, &QMenu::aboutToShow, pLanguages, [pLanguages] {
        const CLobuSettings* pSettings = theApp.GetSettings();
        const QString chosen =
            pSettings && pSettings->GetLanguage() == "en" ? QStringLiteral("en") : QStringLiteral("ro");
        for (QAction* pAction : pLanguages->actions())
            pAction->setChecked(pAction->data().toString() == chosen);
    });
}

void CMainFrame::ChooseLanguage(const std::string& strLanguage) {
    CLobuSettings* pSettings = theApp.GetSettings();
    if (!pSettings)
        return;
    const std::string strBefore = pSettings->GetLanguage();
    pSettings->SetLanguage(strLanguage);
    // Compared after the setter, which changes what it is given: "ro" chosen while no language is
    // set is empty before and after, so no message appears. Comparing with strLanguage would
    // announce a change that did not happen.
    if (pSettings->GetLanguage() == strBefore)
        return;
    // Said in the language chosen.
    AfxMessageBox(strLanguage == "en" ? "lobu shows its texts in English from its next start."
                                      : "lobu isi arata textele in romana de la urmatoarea pornire.",
                  MB_ICONINFORMATION);
}

// Rebuilds the list from nothing, so it can be called again and again. Clearing also deletes the
// actions the menu owns, and their connections with them.
void CMainFrame::FillExamplesMenu(QMenu* pMenu, const std::string& strFolder) {
    pMenu->clear();
    // An empty folder name is caught here because QDir would take it for the current directory and
    // list whatever lies there.
    const QFileInfoList files =
        strFolder.empty() ? QFileInfoList()
                          : QDir(QString::fromStdString(strFolder))
                                .entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        // An "&" in a file's name is a character, not a mnemonic.
        QAction* pAction = pMenu->addAction(QString(file.fileName()).replace('&', QStringLiteral("&&")));
        // Copied into the lambda, since the file list is gone by the time an entry is chosen.
        const std::string strPath = file.absoluteFilePath().toStdString();
        pAction->setStatusTip(AfxTrQ("MainFrame", "Opens the example ") + file.fileName());
        connect(pAction, &QAction::triggered, pMenu,
                [strPath] { AfxRunCommandGuarded([&strPath] { theApp.OpenDocumentFile(strPath); }); });
    }
    if (files.isEmpty())
        pMenu->addAction(AfxTrQ("MainFrame", "(no examples installed)"))->setEnabled(false);
}

// Fits the active document window into the MDI area, shrinking it when the room is too small and
// restoring it as room returns. A window 800 wide is cut to 600 in a room of 600, grows to 700
// when the room does, and is back at 800 in a room of 1000, where it is forgotten. Maximized and
// minimized windows are left alone.
void CMainFrame::KeepActiveWindowWhole() {
    QMdiSubWindow* pActive = GetMdiArea()->activeSubWindow();
    if (!pActive || pActive->isMaximized() || pActive->isMinimized())
        return;
    const QRect room = GetMdiArea()->viewport()->rect();
    QRect frame = pActive->geometry();
    if (room.isEmpty())
        return;
    // A window narrowed for the panel gets its size back as the room grows again.
    if (pActive == m_pNarrowed && frame.size() != m_wholeSize) {
        frame.setWidth(std::max(frame.width(), std::min(m_wholeSize.width(), room.width())));
        frame.setHeight(std::max(frame.height(), std::min(m_wholeSize.height(), room.height())));
    } else if (room.contains(frame)) {
        return;
    }
    if (frame.width() > room.width() || frame.height() > room.height()) {
        // The whole size is noted only at the first narrowing. Noted again at a second one, 600
        // would replace 800 and the window could not get its full width back. Only one window is
        // remembered at a time.
        if (pActive != m_pNarrowed) {
            m_pNarrowed = pActive;
            m_wholeSize = frame.size();
        }
        frame.setWidth(std::min(frame.width(), room.width()));
        frame.setHeight(std::min(frame.height(), room.height()));
    }
    // The size has been cut to the room by now, so the upper bounds are not below 0, as std::clamp
    // requires.
    frame.moveLeft(std::clamp(frame.left(), 0, room.width() - frame.width()));
    frame.moveTop(std::clamp(frame.top(), 0, room.height() - frame.height()));
    pActive->setGeometry(frame);
    // Full size reached: later resizes then treat the window like any other.
    if (pActive == m_pNarrowed && frame.size() == m_wholeSize)
        m_pNarrowed = nullptr;
}

// Only watches: each event still goes on to the base class.
bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent) {
    // The width the user gives a docked panel is the panels' width from then on.
    if ((pWatched == &m_wndCurve || pWatched == &m_wndReconstruction) && pEvent->type() == QEvent::Resize) {
        auto* pPanel = static_cast<QDockWidget*>(pWatched);
        CLobuSettings* pSettings = theApp.GetSettings();
        // A width counts as the user's only when the panel is docked and visible in a shown window
        // and has had its first sizing; earlier widths come from the layout, and a floating
        // panel's width says nothing about the docked side.
        if (pSettings && pPanel->isVisible() && !pPanel->isFloating() && isVisible() &&
            (pPanel == &m_wndCurve ? m_bCurveSized : m_bReconstructionSized))
            pSettings->SetPanelWidth(pPanel->width());
    }
    // Put off until the resize has been handled, so that the viewport is measured at its new size.
    if (pWatched == GetMdiArea() && pEvent->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &CMainFrame::KeepActiveWindowWhole);
    return CMDIFrameWnd::eventFilter(pWatched, pEvent);
}

// Widens the main window so that the opening curve panel need not cover the active document
// window. It leaves a maximized, full-screen or not yet shown frame as it is, and does nothing for
// a floating panel.
void CMainFrame::GiveThePanelRoom() {
    QMdiSubWindow* pActive = GetMdiArea()->activeSubWindow();
    QScreen* pScreen = screen();
    if (!pActive || !pScreen || isMaximized() || isFullScreen() || m_wndCurve.isFloating() || !isVisible())
        return;
    const int nPanel = m_bCurveSized ? m_wndCurve.width() : PanelWidth(kCurvePanelWidth);
    // The width missing once the panel stands beside the document window: an edge ending at 800
    // plus a panel of 400 in a viewport of 1000 needs 200 more. QRect's right() is the last pixel
    // inside, hence the 1.
    const int nNeed = pActive->geometry().right() + 1 + nPanel - GetMdiArea()->viewport()->width();
    if (nNeed <= 0)
        return;
    const QRect screenRoom = pScreen->availableGeometry();
    const QRect frame = frameGeometry();
    // No wider than the screen's free area: a frame of 1800 on 1920 grows by 120 at most, even if
    // 200 are needed.
    const int nGrow = std::min(nNeed, screenRoom.width() - frame.width());
    if (nGrow <= 0)
        return;
    // Grown to the right where the screen has room, else moved left as well.
    const int nLeft =
        std::max(screenRoom.left(), std::min(frame.left(), screenRoom.right() + 1 - frame.width() - nGrow));
    // On a screen from 0 to 1919, a frame of 1500 at 300 that grows by 200 must start at 220 to
    // end inside; one at 100 stays put.
    move(nLeft, frame.top());
    // move counts the window's border but resize does not, so the growth is added to width(), not
    // to the frame's width.
    resize(width() + nGrow, height());
}
