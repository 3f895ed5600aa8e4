// The toolbar and the status bar: View toggles with their check marks, tooltips,
// fly-by prompts, menu prompts, the idle prompt and the lock-key panes.
#include <QEnterEvent>
#include <QToolButton>
#include <map>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "framework/AfxIds.h"
#include "framework/qt/KeyboardLocks.h"

using namespace shelltest;

namespace {

// Delivers the enter or leave event directly, without moving the real pointer. sendEvent returns
// after the widget has handled it, so the event can live on the stack and the status text can be
// read at once.
void Hover(QWidget* pWidget, bool bEnter) {
    if (bEnter) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(pWidget, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(pWidget, &e);
    }
}

} // namespace

// Starts the application anew for every row, acts on a bar or a menu, and compares what the user
// would see: visibility, check marks, tooltips and status text. Texts are compared exactly,
// trailing blanks included. The lock-key test also swaps the process-wide lock reader and has to
// put it back.
class ShellBarsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void viewTogglesCheckMarks_data();
    void viewTogglesCheckMarks();
    void buttonTooltipsAndPrompts_data();
    void buttonTooltipsAndPrompts();
    void idlePromptKeepsItsBlanks();
    void menuItemPrompts_data();
    void menuItemPrompts();
    void lockPanes_data();
    void lockPanes();
    void toolbarDocksAnywhereAndFloats();
};

// The last two rows repeat the toggles with no document window open, when the frame shows a
// different menu that must drive the same bars.
void ShellBarsTest::viewTogglesCheckMarks_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<uint>("barID");
    QTest::addColumn<bool>("noDocument");
    QTest::newRow("toolbar") << "&Toolbar" << 59392u << false;
    QTest::newRow("status bar") << "&Status Bar" << 59393u << false;
    QTest::newRow("toolbar, menu 128") << "&Toolbar" << 59392u << true;
    QTest::newRow("status bar, menu 128") << "&Status Bar" << 59393u << true;
}

void ShellBarsTest::viewTogglesCheckMarks() {
    QFETCH(QString, item);
    QFETCH(uint, barID);
    QFETCH(bool, noDocument);
    CRunningApp app;
    QVERIFY(app.Started());
    if (noDocument) {
        // Done before the bar and the item are looked up, because closing the last window changes
        // the menu.
        app.Active()->close();
        app.Settle();
    }
    QWidget* pBar = app.Frame()->GetControlBar(barID);
    QVERIFY(pBar && pBar->isVisible());
    QAction* pItem = app.MenuItem("&View", item);
    QVERIFY(pItem && pItem->isEnabled() && pItem->isCheckable() && pItem->isChecked());

    pItem->trigger();
    app.Settle();
    // isHidden tells that the bar itself was hidden; isVisible would also be false if just its
    // parent were not showing.
    QVERIFY(pBar->isHidden());
    QVERIFY(!app.MenuItem("&View", item)->isChecked());

    // The item is looked up afresh after each toggle instead of keeping pItem, so the check mark
    // read is that of the menu now in place.
    app.MenuItem("&View", item)->trigger();
    app.Settle();
    QVERIFY(pBar->isVisible());
    QVERIFY(app.MenuItem("&View", item)->isChecked());
}

void ShellBarsTest::buttonTooltipsAndPrompts_data() {
    QTest::addColumn<uint>("nID");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("new") << 57600u << "New"
                         << "Create a new document";
    QTest::newRow("open") << 57601u << "Open"
                          << "Open an existing document";
    QTest::newRow("save") << 57603u << "Save"
                          << "Save the active document";
    // Tooltip and prompt are independent texts: this button is labelled Cut, while its prompt
    // tells of a new set of input vectors.
    QTest::newRow("new experiment") << 57635u << "Cut"
                                    << "Crearea unui nou set de vectori de intrare";
    // The prompt ends in a dash and a blank, and both must reach the status bar.
    QTest::newRow("next step") << 57634u << "Pasul urmator"
                               << "Pasul urmator - ";
    QTest::newRow("paste") << 57637u << "Paste"
                           << "Insert Clipboard contents";
    QTest::newRow("print") << 57607u << "Print"
                           << "Print the active document";
    QTest::newRow("about") << 57664u << "Autor"
                           << "Informatie despre autor";
}

void ShellBarsTest::buttonTooltipsAndPrompts() {
    QFETCH(uint, nID);
    QFETCH(QString, tooltip);
    QFETCH(QString, prompt);
    CRunningApp app;
    QVERIFY(app.Started());
    QAction* pAction = app.Button(nID);
    QVERIFY(pAction);
    // Enter and leave events go to widgets, not to actions, so the button the toolbar made for the
    // action is needed.
    auto* pButton = qobject_cast<QToolButton*>(app.ToolBar()->widgetForAction(pAction));
    QVERIFY(pButton);
    QCOMPARE(pButton->toolTip(), tooltip);

    Hover(pButton, true);
    QCOMPARE(app.StatusText(), prompt);
    // Leaving must bring the idle text back, or the prompt would stay after the pointer has gone.
    Hover(pButton, false);
    QCOMPARE(app.StatusText(), Str(AFX_IDS_IDLEMESSAGE));

    // The prompt also shows from a floating toolbar, a window of its own.
    app.ToolBar()->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // setWindowFlags hides a widget, so the toolbar has to be shown again before it can be
    // hovered.
    app.ToolBar()->show();
    QVERIFY(app.ToolBar()->isWindow());
    Hover(pButton, true);
    QCOMPARE(app.StatusText(), prompt);
    Hover(pButton, false);
    QCOMPARE(app.StatusText(), Str(AFX_IDS_IDLEMESSAGE));
}

// The idle text sets its parts off with runs of several blanks, which must come through neither
// trimmed nor collapsed.
void ShellBarsTest::idlePromptKeepsItsBlanks() {
    CRunningApp app;
    QVERIFY(app.Started());
    QCOMPARE(app.StatusText(), QString("Ready        Ctrl+X - Experiment Nou     Ctrl+C - Pasul urmator"));
    // Whenever nothing else is shown, also without a document window.
    app.Active()->close();
    app.Settle();
    QCOMPARE(app.StatusText(), QString("Ready        Ctrl+X - Experiment Nou     Ctrl+C - Pasul urmator"));
}

// The window list row relies on the application starting with one document window, titled Lobu1.
void ShellBarsTest::menuItemPrompts_data() {
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("next step") << "&Edit"
                               << "Next step\tCtrl+C"
                               << "Pasul urmator - ";
    QTest::newRow("new experiment") << "&Edit"
                                    << "Experiment nou\tCtrl+X"
                                    << "Crearea unui nou set de vectori de intrare";
    QTest::newRow("exit") << "&File"
                          << "E&xit\tAlt+F4"
                          << "Iesire";
    QTest::newRow("tile") << "&Window"
                          << "&Tile"
                          << "Arrange windows as non-overlapping tiles";
    QTest::newRow("window list entry") << "&Window"
                                       << "&1 Lobu1"
                                       << "Activate this window";
}

void ShellBarsTest::menuItemPrompts() {
    QFETCH(QString, popup);
    QFETCH(QString, item);
    QFETCH(QString, prompt);
    CRunningApp app;
    QVERIFY(app.Started());
    QMenu* pMenu = app.Popup(popup);
    QVERIFY(pMenu);
    // Activating the menu bar entry opens the popup as a click would; the wait is needed because
    // items are highlighted in a visible menu.
    app.Frame()->menuBar()->setActiveAction(pMenu->menuAction());
    QTRY_VERIFY(pMenu->isVisible());
    QAction* pItem = app.ItemOf(pMenu, item);
    QVERIFY(pItem);
    pMenu->setActiveAction(pItem);
    QCOMPARE(app.StatusText(), prompt);
    pMenu->close();
    app.Frame()->menuBar()->setActiveAction(nullptr);
    QTRY_VERIFY(!pMenu->isVisible());
    // Closing the menu must give the idle text back, as leaving a button does.
    QCOMPARE(app.StatusText(), Str(AFX_IDS_IDLEMESSAGE));
}

void ShellBarsTest::lockPanes_data() {
    // Each lock: 1 on, 0 off, -1 the platform cannot tell.
    QTest::addColumn<int>("caps");
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("scroll");
    QTest::newRow("all on") << 1 << 1 << 1;
    QTest::newRow("all off") << 0 << 0 << 0;
    QTest::newRow("caps and scroll on") << 1 << 0 << 1;
    // Unknown must look like off: this row expects text in the Num pane and blank panes beside it.
    QTest::newRow("num on, others unknown") << -1 << 1 << -1;
    QTest::newRow("unknown") << -1 << -1 << -1;
}

void ShellBarsTest::lockPanes() {
    QFETCH(int, caps);
    QFETCH(int, num);
    QFETCH(int, scroll);
    const std::map<UINT, int> states = {{59137u, caps}, {59138u, num}, {59139u, scroll}};
    // Empty until the loop below fills it, so while the application starts every lock reads as
    // unknown.
    std::map<UINT, int> current;
    // The reader holds current by reference, so changing the map changes what the next reading
    // gives.
    const LockStateReader prev = AfxSetLockStateReader([&](UINT nID) -> std::optional<bool> {
        const auto it = current.find(nID);
        if (it == current.end() || it->second < 0)
            return std::nullopt;
        return it->second != 0;
    });
    // Puts the previous reader back even when a check returns early. It is declared after current
    // and before app, so the application goes first, then the reader, then the map it refers to.
    struct Restore {
        LockStateReader prev;
        ~Restore() { AfxSetLockStateReader(prev); }
    } restore{prev};

    CRunningApp app;
    QVERIFY(app.Started());
    const CStatusBar& bar = app.Frame()->m_wndStatusBar;
    QCOMPARE(bar.GetCount(), 4);
    // Pane 0 has ID 0 and holds the prompts; the lock panes follow it, and the loop below starts
    // at 1 for that reason.
    const UINT expected[] = {0, 59137, 59138, 59139};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(bar.GetItemID(i), expected[i]);

    // The panes follow the locks as a lock key goes down and up: on, released, on again.
    const std::map<UINT, int> released = {{59137u, 0}, {59138u, 0}, {59139u, 0}};
    // For the row with Caps and Scroll on, panes 1 and 3 show their texts, then go blank, then
    // show them again, while pane 2 stays blank throughout.
    for (const std::map<UINT, int>* pNow : {&states, &released, &states}) {
        current = *pNow;
        // The key press is what makes the panes read the locks again; which lock key it is does
        // not matter, as the states come from current.
        app.Key(Qt::Key_CapsLock);
        for (int i = 1; i < 4; ++i)
            QCOMPARE(bar.GetPaneText(i), pNow->at(expected[i]) == 1 ? Str(expected[i]) : QString());
    }
}

// Checks the toolbar's settings, top area at the start, movable, floatable and allowed on every
// side, without dragging it.
void ShellBarsTest::toolbarDocksAnywhereAndFloats() {
    CRunningApp app;
    QVERIFY(app.Started());
    QToolBar* pBar = app.ToolBar();
    QCOMPARE(app.Frame()->toolBarArea(pBar), Qt::TopToolBarArea);
    QVERIFY(pBar->isMovable());
    QVERIFY(pBar->isFloatable());
    QCOMPARE(pBar->allowedAreas(), Qt::AllToolBarAreas);
    QVERIFY(pBar->iconSize() == QSize(16, 15));
}

QTEST_MAIN(ShellBarsTest)
#include "ShellBarsTest.moc"
