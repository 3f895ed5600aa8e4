// The main window of a multiple-document program: menus, keys and bars built from
// the resource tables, an area of document windows, and the command route.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "framework/CmdRouting.h"

class QAction;
class QMdiArea;
class QMenu;
class CMDIChildWnd;
class CToolBar;

class CMDIFrameWnd : public QMainWindow, public CCmdTarget {
    Q_OBJECT

public:
    // The key that closes the active document window, as its close box does.
    static inline const QKeySequence kCloseWindowKey{Qt::CTRL | Qt::Key_F4};

    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // Creates the window from resource nIDResource (menu, keys, icon, title), then
    // calls OnCreate; FALSE when that failed.
    virtual BOOL LoadFrame(UINT nIDResource, UINT dwStyle, QWidget* pParent = nullptr,
                           void* pContext = nullptr);
    virtual BOOL PreCreateWindow() { return TRUE; }
    // 0 when the window and its bars were made, -1 to abandon it.
    virtual int OnCreate();

    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    // The active document window, or null.
    CMDIChildWnd* MDIGetActive() const;
    void MDIActivate(CMDIChildWnd* pChild);
    // The document windows in the order they were made.
    std::vector<CMDIChildWnd*> GetChildFrames() const;

    // The targets a command visits now: active view, its document, the template,
    // the document window, the application, this window.
    CCmdRoute GetCommandRoute() const;
    CCmdUI QueryCommand(UINT nID) const;
    // Runs nID along the route; a disabled command is dropped (false).
    bool OnCommand(UINT nID);

    // The action every menu item, button and key of a command is made of: triggers
    // route nID; its state follows QueryCommand.
    QAction* CreateCommandAction(UINT nID, const QString& text, QObject* pParent);
    // Enables and checks the command actions among pActions.
    void UpdateCommandActions(const QList<QAction*>& pActions);
    // Something the buttons' and keys' states, the menu or the title depend on has
    // changed (a command ran, a document changed, a window came or went, a timer
    // ran): they are refreshed once, when the event loop next falls idle.
    void DelayUpdateFrameState() { m_bStateStale = true; }
    // A view that could not be invalidated for lack of memory: painted when idle.
    void DelayRepaint() { m_bRepaintPending = true; }
    // A key or an activation: the lock panes are read again when idle.
    void DelayUpdateLockIndicators() { m_bLocksStale = true; }
    // When the event loop falls idle: brings up to date what has changed since it
    // last did (buttons, keys, lock panes, menu, title, views to paint), and only that.
    void OnIdle();
    // Menu 128 or the active document's menu, and the title "lobu" or "lobu - Lobu1".
    void RecalcFrameState();
    void OnChildDestroyed();

    // The bar whose window id is nID (59392 toolbar, 59393 status bar), or null.
    QWidget* GetControlBar(UINT nID) const;
    // Bars register as they are made; a destroyed bar drops out by itself.
    void RegisterControlBar(UINT nID, QWidget* pBar);
    void EnableDocking(UINT dwDockStyle);
    void DockControlBar(CToolBar* pBar);
    // Shows the idle prompt, or prompt while a menu item or a button asks for it.
    void SetMessageText(const QString& text);
    QString GetMessageText() const;
    UINT GetMenuResourceID() const { return m_nCurrentMenu; }

    // Commands
    void OnWindowNew();        // 57648
    void OnMDIWindowArrange(); // 57649
    void OnMDIWindowCascade(); // 57650
    void OnMDIWindowTile();    // 57651, 57652
    void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    void OnBarCheck(UINT nID); // 59392, 59393
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);

    // Diagnostics
    virtual void AssertValid() const {}
    virtual void Dump() const {}

    DECLARE_MESSAGE_MAP()

signals:
    // The buttons' and keys' states were refreshed from the command route.
    void CommandStatesUpdated();

protected:
    // Called as each pop-up nPopup of menu nIDResource is made from its table, for
    // items a program adds after the table's own.
    virtual void ExtendMenu(UINT, int, QMenu*) {}
    // The files the window opens when they are dropped on it; none here.
    virtual bool CanOpenDroppedFile(const std::string& strPathName) const;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void BuildMenus(UINT nIDResource, std::vector<QMenu*>& menus);
    void SetMenuResource(UINT nIDResource);
    void BuildAccelerators(UINT nIDResource);
    void BuildCloseKey();
    void UpdateWindowList(QMenu* pMenu);
    void UpdateLockIndicators();
    void UpdateCommandButtonsAndKeys();
    QString WantedTitle() const;
    // Sets the title we want; the change it echoes back is ours, not a child's.
    void ApplyWantedTitle();

    UINT m_nIDResource = 0;
    UINT m_nCurrentMenu = 0;
    QMdiArea* m_pMdiArea = nullptr;
    std::vector<QMenu*> m_mainMenus; // menu 128
    std::vector<QMenu*> m_docMenus;  // the document template's menu
    UINT m_nDocMenuID = 0;
    int m_nMenusOpen = 0;
    QString m_strTitle;
    bool m_bSettingTitle = false;
    bool m_bStateStale = true;
    bool m_bLocksStale = true;
    bool m_bRepaintPending = false;
    QPointer<CMDIChildWnd> m_pLastActive;
    std::map<UINT, QPointer<QWidget>> m_controlBars;
};

// The command a menu entry, key or button stands for, stored on its QAction.
inline constexpr char kCommandProperty[] = "afxCommand";
// The indicator id (Caps, Num, Scroll) a status bar pane shows.
inline constexpr char kPaneIdProperty[] = "afxPaneID";
