#include "framework/qt/MDIFrameWnd.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <new>

#include "framework/AccelResource.h"
#include "framework/AfxIds.h"
#include "framework/Document.h"
#include "framework/MenuResource.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "framework/qt/KeyboardLocks.h"
#include "framework/qt/MDIChildWnd.h"
#include "framework/qt/MultiDocTemplate.h"
#include "framework/qt/ResourceImages.h"
#include "framework/qt/ToolBar.h"
#include "framework/qt/Translation.h"
#include "framework/qt/ViewWnd.h"
#include "framework/qt/WinApp.h"

namespace {

const AfxMapEntry<CMDIFrameWnd> kFrameEntries[] = {
    AfxOnCommand(ID_WINDOW_NEW, &CMDIFrameWnd::OnWindowNew),
    AfxOnCommand(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnMDIWindowArrange),
    AfxOnCommand(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnMDIWindowCascade),
    AfxOnCommand(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnMDIWindowTile),
    AfxOnCommand(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnMDIWindowTile),
    AfxOnUpdateCommandUI(ID_WINDOW_NEW, &CMDIFrameWnd::OnUpdateMDIWindowCmd),
    AfxOnUpdateCommandUI(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnUpdateMDIWindowCmd),
    AfxOnUpdateCommandUI(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnUpdateMDIWindowCmd),
    AfxOnUpdateCommandUI(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnUpdateMDIWindowCmd),
    AfxOnUpdateCommandUI(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnUpdateMDIWindowCmd),
    AfxOnCommandRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, &CMDIFrameWnd::OnBarCheck),
    AfxOnUpdateCommandUI(ID_VIEW_TOOLBAR, &CMDIFrameWnd::OnUpdateControlBarMenu),
    AfxOnUpdateCommandUI(ID_VIEW_STATUS_BAR, &CMDIFrameWnd::OnUpdateControlBarMenu),
};

// The window menu's own commands (size, move, close...) are numbered from here.
constexpr UINT kFirstSystemCommand = 0xF000;
// Entries of the list of open document windows, added to the window pop-up.
const char* const kWindowListProperty = "afxWindowList";

QKeySequence AccelToKeySequence(const ACCEL& a) {
    int key = 0;
    switch (a.key) {
    case VK_BACK:
        key = Qt::Key_Backspace;
        break;
    case VK_INSERT:
        key = Qt::Key_Insert;
        break;
    case VK_DELETE:
        key = Qt::Key_Delete;
        break;
    case VK_F4:
        key = Qt::Key_F4;
        break;
    case VK_F5:
        key = Qt::Key_F5;
        break;
    case VK_F6:
        key = Qt::Key_F6;
        break;
    case VK_F11:
        key = Qt::Key_F11;
        break;
    default:
        // Letters and digits: the virtual key is the character.
        key = a.key;
        break;
    }
    if (a.fVirt & FCONTROL)
        key |= Qt::CTRL;
    if (a.fVirt & FSHIFT)
        key |= Qt::SHIFT;
    if (a.fVirt & FALT)
        key |= Qt::ALT;
    return QKeySequence(key);
}

// Every key of the program, in any of its windows, and its activation: the moments a
// lock key's light can have changed (by our keys, or while another program had the
// keyboard).
class CLockKeyWatcher : public QObject {
public:
    explicit CLockKeyWatcher(CMDIFrameWnd* pFrame) : QObject(pFrame), m_pFrame(pFrame) {}

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override {
        switch (pEvent->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::WindowActivate:
        case QEvent::ApplicationStateChange:
            if (m_pFrame)
                m_pFrame->DelayUpdateLockIndicators();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<CMDIFrameWnd> m_pFrame;
};

// Tells the window pop-up by its commands, not by its title, so a translated or renamed menu is
// still found. Both ends of the number range count.
bool IsWindowPopup(const CMenuPopupDef& popup) {
    for (const CMenuItemDef& item : popup.items)
        if (item.nID >= AFX_IDM_WINDOW_FIRST && item.nID <= AFX_IDM_WINDOW_LAST)
            return true;
    return false;
}

} // namespace

const AFX_MSGMAP CMDIFrameWnd::messageMap = {&CCmdTarget::messageMap, AfxEntriesOf<kFrameEntries>()};

// The frame must be created with new: Qt deletes it once a close is accepted. That can happen
// while one of its own commands is running, which is why OnCommand watches its own pointer.
CMDIFrameWnd::CMDIFrameWnd() {
    setAttribute(Qt::WA_DeleteOnClose);
    // Dropped files reach the frame, which takes only those CanOpenDroppedFile names.
    setAcceptDrops(true);
}

namespace {

// The local files a drag carries; empty when it carries anything else as well.
std::vector<std::string> DraggedFiles(const QMimeData* pData) {
    std::vector<std::string> files;
    if (!pData || !pData->hasUrls())
        return files;
    for (const QUrl& url : pData->urls()) {
        // One address that is not a local file empties the whole list: two files and a web link
        // give no files, not two.
        if (!url.isLocalFile())
            return {};
        files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

} // namespace

// This answer refuses every file, so with it no drag is accepted.
bool CMDIFrameWnd::CanOpenDroppedFile(const std::string&) const {
    return false;
}

void CMDIFrameWnd::dragEnterEvent(QDragEnterEvent* pEvent) {
    const auto files = DraggedFiles(pEvent->mimeData());
    // The test for an empty list is needed because all_of is true for an empty range. The drag is
    // taken whole or not at all: one refused file among several refuses them all.
    if (!files.empty() && std::all_of(files.begin(), files.end(),
                                      [this](const std::string& f) { return CanOpenDroppedFile(f); }))
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

void CMDIFrameWnd::dragMoveEvent(QDragMoveEvent* pEvent) {
    // Entering decided: a drag this window took may land anywhere on it.
    pEvent->acceptProposedAction();
}

void CMDIFrameWnd::dropEvent(QDropEvent* pEvent) {
    // The files are read and tested again here, because nothing is kept from dragEnterEvent.
    const auto files = DraggedFiles(pEvent->mimeData());
    if (files.empty() || !std::all_of(files.begin(), files.end(),
                                      [this](const std::string& f) { return CanOpenDroppedFile(f); })) {
        pEvent->ignore();
        return;
    }
    pEvent->acceptProposedAction();
    // As Open does: each file in its own window, a refusal told in a message box.
    // Once the drop is over, so that no message box holds the dragging program.
    QTimer::singleShot(0, this, [files] {
        // The list was copied into the lambda because the drag's data need not outlive the event.
        // The frame is the timer's context, so nothing is opened if it is deleted first.
        for (const std::string& file : files)
            if (CWinApp* pApp = AfxGetApp())
                pApp->OpenDocumentFile(file);
    });
}

CMDIFrameWnd::~CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, UINT, QWidget* pParent, void*) {
    if (pParent)
        setParent(pParent);
    if (!PreCreateWindow())
        return FALSE;
    m_nIDResource = nIDResource;
    setWindowIcon(AfxLoadIcon(nIDResource));
    // The title is the first field of the resource's string.
    const std::string strTitle = AfxLoadString(nIDResource);
    m_strTitle = QString::fromStdString(strTitle.substr(0, strTitle.find('\n')));
    setWindowTitle(m_strTitle);

    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setAcceptDrops(false);
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] { RecalcFrameState(); });

    BuildAccelerators(nIDResource);
    BuildCloseKey();
    SetMenuResource(nIDResource);

    if (OnCreate() == -1)
        return FALSE;

    // The system's default size: most of the screen.
    if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
        const QRect avail = pScreen->availableGeometry();
        resize(avail.width() * 3 / 4, avail.height() * 3 / 4);
    }
    if (auto* pDispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CMDIFrameWnd::OnIdle);
    qApp->installEventFilter(new CLockKeyWatcher(this));
    RecalcFrameState();
    return TRUE;
}

int CMDIFrameWnd::OnCreate() {
    return 0;
}

void CMDIFrameWnd::BuildAccelerators(UINT nIDResource) {
    // One hidden action per command, holding all its keys; the actions belong to
    // the window, so the keys work whatever menu or bar is shown.
    std::map<UINT, QList<QKeySequence>> keys;
    // The map sorts by command number; this list keeps the order of the table.
    std::vector<UINT> order;
    for (const ACCEL& a : AfxFindAccelTable(nIDResource)) {
        if (!keys.count(a.cmd))
            order.push_back(a.cmd);
        // Two table entries for one command, say Ctrl+C and Ctrl+Insert, end as two keys on one
        // action, so its state is kept in one place.
        keys[a.cmd].append(AccelToKeySequence(a));
    }
    for (UINT nID : order) {
        QAction* pAction = CreateCommandAction(nID, QString(), this);
        pAction->setObjectName(QStringLiteral("accel%1").arg(nID));
        pAction->setShortcuts(keys[nID]);
        pAction->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only while its action is attached to a widget. Being in the frame's own
        // action list also lets UpdateCommandButtonsAndKeys find it, and a disabled action's keys
        // do nothing.
        addAction(pAction);
    }
}

void CMDIFrameWnd::BuildCloseKey() {
    // Ctrl+F4 closes the active document window as its close box does, wherever the
    // keyboard is in the main window. Qt gives a document window's own Close only
    // the platform's keys, which on X11 are Ctrl+W and not Ctrl+F4.
    auto* pAction = new QAction(this);
    pAction->setObjectName(QStringLiteral("closeDocumentWindow"));
    pAction->setShortcut(kCloseWindowKey);
    pAction->setShortcutContext(Qt::WindowShortcut);
    connect(pAction, &QAction::triggered, this, [this] {
        if (CMDIChildWnd* pChild = MDIGetActive())
            pChild->close();
    });
    addAction(pAction);
}

void CMDIFrameWnd::BuildMenus(UINT nIDResource, std::vector<QMenu*>& menus) {
    const CMenuDef* pDef = AfxFindMenu(nIDResource);
    if (!pDef)
        return;
    for (const CMenuPopupDef& popup : pDef->popups) {
        auto* pMenu = new QMenu(AfxTrQ("Menu", popup.pszText), this);
        for (const CMenuItemDef& item : popup.items) {
            QAction* pAction = CreateCommandAction(item.nID, AfxTrQ("Menu", item.pszText), pMenu);
            pAction->setStatusTip(QString::fromStdString(AfxMenuItemPrompt(item.nID)));
            pMenu->addAction(pAction);
        }
        ExtendMenu(nIDResource, static_cast<int>(menus.size()), pMenu);
        const bool bWindowPopup = IsWindowPopup(popup);
        connect(pMenu, &QMenu::aboutToShow, this, [this, pMenu, bWindowPopup] {
            ++m_nMenusOpen;
            if (bWindowPopup)
                UpdateWindowList(pMenu);
            UpdateCommandActions(pMenu->actions());
        });
        connect(pMenu, &QMenu::aboutToHide, this, [this] {
            if (m_nMenusOpen > 0 && --m_nMenusOpen == 0)
                SetMessageText(QString());
        });
        menus.push_back(pMenu);
    }
}

// Keeps two sets of menus: the main one for good, and one for the document resource used last.
// Going from a document to no document and back reuses both; a document with another menu resource
// discards the second set and builds it anew.
void CMDIFrameWnd::SetMenuResource(UINT nIDResource) {
    if (nIDResource == m_nCurrentMenu)
        return;
    std::vector<QMenu*>* pMenus = &m_mainMenus;
    if (nIDResource != m_nIDResource) {
        if (m_nDocMenuID != nIDResource) {
            // Deleted later, not at once: a command chosen from one of these menus may be what led
            // here, and its action is then still at work.
            for (QMenu* pMenu : m_docMenus)
                pMenu->deleteLater();
            m_docMenus.clear();
            m_nDocMenuID = nIDResource;
        }
        pMenus = &m_docMenus;
    }
    if (pMenus->empty())
        BuildMenus(nIDResource, *pMenus);
    QMenuBar* pBar = menuBar();
    // Clearing takes the menus off the bar without deleting them, since they belong to the frame;
    // that is what makes reuse possible.
    pBar->clear();
    for (QMenu* pMenu : *pMenus)
        pBar->addMenu(pMenu);
    m_nCurrentMenu = nIDResource;
}

// Rebuilt at each opening, so the list need not follow windows as they come, go or change title.
// Entries from last time are known by their property and removed first, or they would pile up.
void CMDIFrameWnd::UpdateWindowList(QMenu* pMenu) {
    for (QAction* pAction : pMenu->actions())
        if (pAction->property(kWindowListProperty).toBool()) {
            pMenu->removeAction(pAction);
            pAction->deleteLater();
        }
    const auto frames = GetChildFrames();
    // With no windows the separator is left out as well.
    if (frames.empty())
        return;
    auto addListAction = [pMenu](QAction* pAction) {
        pAction->setProperty(kWindowListProperty, true);
        pMenu->addAction(pAction);
    };
    auto* pSeparator = new QAction(pMenu);
    pSeparator->setSeparator(true);
    addListAction(pSeparator);
    CMDIChildWnd* pActive = MDIGetActive();
    int n = 1;
    for (CMDIChildWnd* pFrame : frames) {
        // An "&" in a file's name is a character, not a mnemonic.
        const QString title = QString(pFrame->windowTitle()).replace('&', QStringLiteral("&&"));
        // The first nine windows get their digit as mnemonic: "R&D.txt" as window 1 becomes "&1
        // R&&D.txt", window 10 starts with a plain "10". The title goes in last, so a "%1" within
        // it is not taken for a placeholder.
        auto* pAction = new QAction(n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title)
                                           : QStringLiteral("%1 %2").arg(n).arg(title),
                                    pMenu);
        // Only the active entry is checkable: an unchecked checkable entry would
        // show an empty box in most styles.
        pAction->setCheckable(pFrame == pActive);
        pAction->setChecked(pFrame == pActive);
        pAction->setStatusTip(QString::fromStdString(AfxLoadString(AFX_IDS_MDICHILD)));
        // The window may be gone, or waiting for its deferred deletion, by the time the entry is
        // chosen; the pointer and IsDestroying cover the two cases.
        QPointer<CMDIChildWnd> pTarget(pFrame);
        connect(pAction, &QAction::triggered, this, [this, pTarget] {
            if (pTarget && !pTarget->IsDestroying())
                MDIActivate(pTarget);
        });
        addListAction(pAction);
        ++n;
    }
}

// Makes the action behind a menu entry or a key. The number is stored as a property, by which
// UpdateCommandActions later finds what to query, and triggering the action leads to OnCommand.
// Its state is right from the start, as it is queried here.
QAction* CMDIFrameWnd::CreateCommandAction(UINT nID, const QString& text, QObject* pParent) {
    auto* pAction = new QAction(text, pParent);
    pAction->setData(nID);
    pAction->setProperty(kCommandProperty, nID);
    const CCmdUI ui = QueryCommand(nID);
    pAction->setEnabled(ui.m_bEnabled);
    if (ui.m_nCheck) {
        pAction->setCheckable(true);
        pAction->setChecked(true);
    }
    connect(pAction, &QAction::triggered, this, [this, nID] { OnCommand(nID); });
    return pAction;
}

void CMDIFrameWnd::UpdateCommandActions(const QList<QAction*>& pActions) {
    for (QAction* pAction : pActions) {
        const QVariant v = pAction->property(kCommandProperty);
        // Separators and the entries of the window list have no command number and stay as they
        // are.
        if (!v.isValid())
            continue;
        const UINT nID = v.toUInt();
        // The window menu's own commands (size, move, close...) keep their state.
        if (nID >= kFirstSystemCommand)
            continue;
        const CCmdUI ui = QueryCommand(nID);
        pAction->setEnabled(ui.m_bEnabled);
        // An action becomes checkable the first time its command reports a check, and stays so, or
        // the mark could not be taken away again. Qt flips a checkable action when it is clicked;
        // setting the mark from the query puts the command's real state back.
        if (pAction->isCheckable() || ui.m_nCheck) {
            pAction->setCheckable(true);
            pAction->setChecked(ui.m_nCheck != 0);
        }
    }
}

void CMDIFrameWnd::OnIdle() {
    if (m_bRepaintPending) {
        m_bRepaintPending = false;
        for (CMDIChildWnd* pChild : GetChildFrames())
            if (CView* pView = pChild->GetActiveView())
                if (auto* pWnd = dynamic_cast<CViewWnd*>(pView->GetWindow()))
                    pWnd->RetryInvalidate();
    }
    if (m_bLocksStale) {
        m_bLocksStale = false;
        UpdateLockIndicators();
    }
    if (m_bStateStale) {
        UpdateCommandButtonsAndKeys();
        RecalcFrameState();
        // Only once done: a refresh cut short by a failure is made again.
        m_bStateStale = false;
    }
}

void CMDIFrameWnd::UpdateCommandButtonsAndKeys() {
    // Menus refresh as they open.
    UpdateCommandActions(actions());
    for (QToolBar* pBar : findChildren<QToolBar*>())
        UpdateCommandActions(pBar->actions());
    emit CommandStatesUpdated();
}

void CMDIFrameWnd::UpdateLockIndicators() {
    auto* pBar = qobject_cast<QStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
    if (!pBar)
        return;
    const CLockStates locks = AfxGetLockStates();
    for (QLabel* pLabel : pBar->findChildren<QLabel*>()) {
        const QVariant v = pLabel->property(kPaneIdProperty);
        if (!v.isValid())
            continue;
        const UINT nID = v.toUInt();
        pLabel->setText(locks.Get(nID).value_or(false) ? QString::fromStdString(AfxLoadString(nID))
                                                       : QString());
    }
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    if (!m_pMdiArea)
        return nullptr;
    // The current window, unlike the active one, remains when the user turns to another program,
    // so menu and title do not change then. A window being destroyed counts as none, though its
    // object still exists.
    auto* pChild = qobject_cast<CMDIChildWnd*>(m_pMdiArea->currentSubWindow());
    return pChild && !pChild->IsDestroying() ? pChild : nullptr;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* pChild) {
    if (m_pMdiArea && pChild) {
        if (pChild->isMinimized())
            pChild->showNormal();
        m_pMdiArea->setActiveSubWindow(pChild);
    }
    // Called here as well, since activating the window that is already active need not give a
    // signal.
    RecalcFrameState();
}

// In order of creation, so a window's number in the list does not change with activation. Windows
// being destroyed are left out.
std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const {
    std::vector<CMDIChildWnd*> out;
    if (!m_pMdiArea)
        return out;
    for (QMdiSubWindow* pSub : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* pChild = qobject_cast<CMDIChildWnd*>(pSub); pChild && !pChild->IsDestroying())
            out.push_back(pChild);
    return out;
}

void CMDIFrameWnd::OnChildDestroyed() {
    DelayUpdateFrameState();
    // The window that was active before takes over.
    if (m_pMdiArea && !MDIGetActive()) {
        const auto history = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = history.rbegin(); it != history.rend(); ++it)
            if (auto* pChild = qobject_cast<CMDIChildWnd*>(*it); pChild && !pChild->IsDestroying()) {
                m_pMdiArea->setActiveSubWindow(pChild);
                break;
            }
    }
    RecalcFrameState();
}

QString CMDIFrameWnd::WantedTitle() const {
    CMDIChildWnd* pChild = MDIGetActive();
    CDocument* pDoc = pChild ? pChild->GetActiveDocument() : nullptr;
    // A document implies a window, so pChild is not null in the second test. "App" with the
    // document "Sheet1" gives "App - Sheet1", or just "App" while the window is maximized.
    if (!pDoc || pChild->isMaximized())
        return m_strTitle;
    // The document's title, never the window number.
    return m_strTitle + QStringLiteral(" - ") + QString::fromStdString(pDoc->GetTitle());
}

// Does little when nothing has changed, so callers need not check first. Without an active window
// the main menu comes back.
void CMDIFrameWnd::RecalcFrameState() {
    CMDIChildWnd* pChild = MDIGetActive();
    SetMenuResource(pChild ? pChild->GetMenuResourceID() : m_nIDResource);
    if (pChild != m_pLastActive) {
        // Another route: the buttons and keys change at once, not only when idle.
        m_pLastActive = pChild;
        UpdateCommandButtonsAndKeys();
    }
    ApplyWantedTitle();
}

void CMDIFrameWnd::ApplyWantedTitle() {
    const QString title = WantedTitle();
    if (windowTitle() == title)
        return;
    // setWindowTitle sends its change event before it returns; the flag keeps event() from
    // answering the frame's own change.
    m_bSettingTitle = true;
    setWindowTitle(title);
    m_bSettingTitle = false;
}

CCmdRoute CMDIFrameWnd::GetCommandRoute() const {
    CCmdRoute route;
    if (CMDIChildWnd* pChild = MDIGetActive()) {
        CView* pView = pChild->GetActiveView();
        CDocument* pDoc = pView ? pView->GetDocument() : nullptr;
        route.push_back(pView);
        route.push_back(pDoc);
        route.push_back(pDoc ? pDoc->GetDocTemplate() : nullptr);
        route.push_back(pChild);
    }
    // The application once: asked again after this window, it could only answer
    // what it answered before.
    route.push_back(AfxGetApp());
    route.push_back(const_cast<CMDIFrameWnd*>(this));
    return route;
}

// Uses the route OnCommand uses, so the state shown comes from the same targets that would be
// offered the command.
CCmdUI CMDIFrameWnd::QueryCommand(UINT nID) const {
    return AfxQueryCommand(GetCommandRoute(), nID);
}

bool CMDIFrameWnd::OnCommand(UINT nID) {
    QPointer<CMDIFrameWnd> pThis(this);
    bool bHandled = false;
    // Nothing may leave here into Qt's event loop, which cannot take an exception.
    try {
        bHandled = AfxDispatchCommand(GetCommandRoute(), nID);
    } catch (...) {
        // The route itself could not be made: the command did not run.
        AfxReportCommandException(std::current_exception());
        return true;
    }
    if (!pThis)
        return bHandled;
    DelayUpdateFrameState();
    try {
        if (isVisible())
            OnIdle();
    } catch (const std::bad_alloc&) {
        // The states are refreshed again when the program next falls idle.
    }
    return bHandled;
}

QWidget* CMDIFrameWnd::GetControlBar(UINT nID) const {
    const auto it = m_controlBars.find(nID);
    return it != m_controlBars.end() ? it->second.data() : nullptr;
}

// The number must be that of the command that shows and hides the bar, since OnBarCheck looks it
// up by it. Registering a number again replaces the earlier bar.
void CMDIFrameWnd::RegisterControlBar(UINT nID, QWidget* pBar) {
    m_controlBars[nID] = pBar;
}

void CMDIFrameWnd::EnableDocking(UINT dwDockStyle) {
    // Qt's main window docks bars on every edge; the bars say where they may go.
    setDockOptions(dockOptions() | QMainWindow::AnimatedDocks);
    (void)dwDockStyle;
}

void CMDIFrameWnd::DockControlBar(CToolBar* pBar) {
    if (!pBar || !pBar->GetWidget())
        return;
    // Qt moves a bar that is already docked elsewhere, so this can also bring one back to the top.
    addToolBar(Qt::TopToolBarArea, pBar->GetWidget());
}

void CMDIFrameWnd::SetMessageText(const QString& text) {
    auto* pBar = qobject_cast<QStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
    if (!pBar)
        return;
    // While a menu is open an empty prompt stays empty (pop-ups, separators);
    // otherwise nothing else to show means the idle prompt.
    if (text.isEmpty() && m_nMenusOpen == 0)
        pBar->showMessage(QString::fromStdString(AfxLoadString(AFX_IDS_IDLEMESSAGE)));
    else
        pBar->showMessage(text);
}

QString CMDIFrameWnd::GetMessageText() const {
    auto* pBar = qobject_cast<QStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
    return pBar ? pBar->currentMessage() : QString();
}

bool CMDIFrameWnd::event(QEvent* pEvent) {
    switch (pEvent->type()) {
    case QEvent::StatusTip:
        // Handled here and not passed on, because Qt would show an empty tip as an empty bar,
        // where SetMessageText can put the idle prompt.
        SetMessageText(static_cast<QStatusTipEvent*>(pEvent)->tip());
        return true;
    case QEvent::WindowTitleChange:
        // A maximized document window would merge its title into ours; the frame
        // keeps its own.
        if (!m_bSettingTitle && m_pMdiArea)
            ApplyWantedTitle();
        break;
    default:
        break;
    }
    return QMainWindow::event(pEvent);
}

// Takes effect only for bars on which the frame has been installed as event filter.
bool CMDIFrameWnd::eventFilter(QObject* pWatched, QEvent* pEvent) {
    // Prompts of a floating toolbar's buttons stop at the bar: show them here.
    if (pEvent->type() == QEvent::StatusTip && qobject_cast<QToolBar*>(pWatched)) {
        SetMessageText(static_cast<QStatusTipEvent*>(pEvent)->tip());
        return true;
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CMDIFrameWnd::closeEvent(QCloseEvent* pEvent) {
    // Documents are never modified: nothing to ask before closing them.
    hide();
    // The documents close while the frame still exists, since their windows report back to it;
    // accepting the event then lets Qt delete the frame.
    if (CWinApp* pApp = AfxGetApp())
        pApp->CloseAllDocuments();
    pEvent->accept();
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) {
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

void CMDIFrameWnd::OnWindowNew() {
    CMDIChildWnd* pActive = MDIGetActive();
    CDocument* pDoc = pActive ? pActive->GetActiveDocument() : nullptr;
    auto* pTemplate = pDoc ? dynamic_cast<CMultiDocTemplate*>(pDoc->GetDocTemplate()) : nullptr;
    CMDIChildWnd* pFrame = pTemplate ? pTemplate->CreateNewFrame(pDoc) : nullptr;
    // A missing window or document, a template of another kind and a failed creation all end here
    // as null, with one message. Past this point pTemplate cannot be null, because pFrame came
    // from it.
    if (!pFrame) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }
    pTemplate->InitialUpdateFrame(pFrame, pDoc);
}

void CMDIFrameWnd::OnMDIWindowArrange() {
    // Lines the minimized document windows up along the bottom of the area.
    if (!m_pMdiArea)
        return;
    const QRect area = m_pMdiArea->viewport()->rect();
    int x = 0;
    // QRect's bottom is the last row inside, so one more gives the lower edge. In an area of 500
    // by 400, windows of 200 by 30 go to (0, 370) and (200, 370); a third would reach 600, so it
    // starts a new row at (0, 340).
    int y = area.bottom() + 1;
    for (CMDIChildWnd* pChild : GetChildFrames()) {
        if (!pChild->isMinimized())
            continue;
        const QSize size = pChild->size();
        // The test for x > 0 keeps a window wider than the area in its row; without it an empty
        // row would be left below.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        pChild->move(x, y - size.height());
        x += size.width();
    }
}

void CMDIFrameWnd::OnMDIWindowCascade() {
    if (m_pMdiArea)
        m_pMdiArea->cascadeSubWindows();
}

// Serves both tile commands; Qt chooses the grid.
void CMDIFrameWnd::OnMDIWindowTile() {
    if (m_pMdiArea)
        m_pMdiArea->tileSubWindows();
}

void CMDIFrameWnd::OnBarCheck(UINT nID) {
    // isHidden tells whether the bar itself was hidden. A bar can be invisible merely because the
    // frame is, and should not count as switched off then.
    if (QWidget* pBar = GetControlBar(nID))
        pBar->setVisible(pBar->isHidden());
}

// Without a registered bar the entry is disabled and unmarked. The mark uses the same isHidden
// test as OnBarCheck, so the two agree.
void CMDIFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    QWidget* pBar = GetControlBar(pCmdUI->m_nID);
    pCmdUI->Enable(pBar != nullptr);
    pCmdUI->SetCheck(pBar && !pBar->isHidden() ? 1 : 0);
}
