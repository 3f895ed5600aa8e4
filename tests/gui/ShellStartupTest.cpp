// Start-up, New and Close, the menus and buttons with and without a document
// window, and where the keys go.
#include <algorithm>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"

using namespace shelltest;

// Each test builds its own CRunningApp, which runs theApp's start-up with recording hosts, then
// drives the shell through keys, menu items and buttons. What happened is read back from the
// window titles, the document count and the hosts' lists of seen dialogs and messages. The app is
// a local object, so its destructor closes the main window and deletes the templates on leaving
// the test, even after a failed check. A function ending in _data supplies the rows its namesake
// is run with.
class ShellStartupTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after the test function has returned and its local CRunningApp is gone, so a window
    // found here outlived the application's tear-down.
    void cleanup() { VerifyNoWindowsLeft(); }
    void startsWithLobu1();
    void newNumbersNeverReused();
    void withoutDocumentWindows_data();
    void withoutDocumentWindows();
    void pasteUndoAndPanesNeverEnabled_data();
    void pasteUndoAndPanesNeverEnabled();
    void keysReachTheDocument_data();
    void keysReachTheDocument();
    void closeNeverAsks();
    void exitClosesEverything();
    void applicationCommandRunsOnce_data();
    void applicationCommandRunsOnce();
    void switchesTheProgramDoesNotTake_data();
    void switchesTheProgramDoesNotTake();
};

void ShellStartupTest::startsWithLobu1() {
    CRunningApp app;
    QVERIFY(app.Started());
    QCOMPARE(app.ChildTitles(), QStringList{"Lobu1"});
    QCOMPARE(app.MainTitle(), QString("lobu - Lobu1"));
    QCOMPARE(app.MenuTitles(), (QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}));
    QCOMPARE(app.Frame()->GetMenuResourceID(), 129u);

    // Ten toolbar items in order, separators at 4 and 8.
    const QList<QAction*> items = app.ToolBar()->actions();
    QCOMPARE(items.size(), 10);
    // A zero stands for a separator, and the other entries are compared with the command id in the
    // action's data. For i = 3 the entry is 0, so the item must be a separator and its data is not
    // looked at; counted from one, that is the fourth item. The size check above keeps items[i]
    // within the list.
    const UINT expected[] = {57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664};
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(items[i]->isSeparator(), expected[i] == 0);
        if (expected[i])
            QCOMPARE(items[i]->data().toUInt(), expected[i]);
    }
    // Seven of the toolbar's eight commands; the one left out, 57637, is Paste, which must be
    // disabled even with a document window open. The id is passed as the failure text, because the
    // loop's line alone would not say which button failed.
    for (UINT nID : {57600u, 57601u, 57603u, 57635u, 57634u, 57607u, 57664u})
        QVERIFY2(app.Button(nID)->isEnabled(), qPrintable(QString::number(nID)));
    QVERIFY(!app.Button(ID_EDIT_PASTE)->isEnabled());

    // A fresh experiment: no points yet, 64 points and 12 steps proposed.
    auto* pDoc = static_cast<CLobuDoc*>(app.Active()->GetActiveDocument());
    QVERIFY(!pDoc->m_bExperiment);
    QCOMPARE(pDoc->m_nPoints, 64);
    QCOMPARE(pDoc->m_nMaxSteps, 12);
    QCOMPARE(app.StatusText(), Str(AFX_IDS_IDLEMESSAGE));
    QVERIFY(app.messages.messages.empty());
}

// Numbers go on counting after their windows are closed. Start-up takes Lobu1, the key Lobu2 and
// the menu Lobu3; with all three closed, the next New must give Lobu4 and not start again at
// Lobu1.
void ShellStartupTest::newNumbersNeverReused() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_N, Qt::ControlModifier);
    // MenuItem compares the whole text, so the ampersand and the shortcut after the tab are part
    // of the name. Triggering an action does not settle the event loop as Key does, hence the
    // separate Settle.
    app.MenuItem("&File", "&New\tCtrl+N")->trigger();
    app.Settle();
    QCOMPARE(app.ChildTitles(), (QStringList{"Lobu1", "Lobu2", "Lobu3"}));
    QCOMPARE(app.MainTitle(), QString("lobu - Lobu3"));

    // Each pass closes the active window and settles, so deferred deletes have run before Children
    // is read again: three windows, two, one, none.
    while (!app.Children().empty()) {
        app.MenuItem("&File", "&Close\tCtrl+F4")->trigger();
        app.Settle();
    }
    QCOMPARE(app.DocumentCount(), 0u);
    app.Key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(app.ChildTitles(), QStringList{"Lobu4"});
}

void ShellStartupTest::withoutDocumentWindows_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("File Close") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("Ctrl+F4") << 2;
}

// However the last document window is closed, the shell must reach the same state: a shorter menu
// bar, a bare title and the document commands disabled. The second half shows that this state is
// not a dead end, as New brings the full menu back.
void ShellStartupTest::withoutDocumentWindows() {
    QFETCH(int, how);
    CRunningApp app;
    QVERIFY(app.Started());
    if (how == 0)
        app.MenuItem("&File", "&Close\tCtrl+F4")->trigger();
    else if (how == 1)
        app.Active()->close();
    else
        app.Key(Qt::Key_F4, Qt::ControlModifier);
    // Key has already settled, but trigger and close have not, so this call brings the three ways
    // to the same point before anything is counted.
    app.Settle();
    QCOMPARE(app.Children().size(), 0u);
    QCOMPARE(app.DocumentCount(), 0u);

    QCOMPARE(app.MenuTitles(), (QStringList{"&File", "&View", "&Help"}));
    QCOMPARE(app.MainTitle(), QString("lobu"));
    // This list and the next split the toolbar's eight commands: five need a document and are off,
    // three belong to the application and stay on.
    for (UINT nID : {57603u, 57635u, 57634u, 57637u, 57607u})
        QVERIFY2(!app.Button(nID)->isEnabled(), qPrintable(QString::number(nID)));
    for (UINT nID : {57600u, 57601u, 57664u})
        QVERIFY2(app.Button(nID)->isEnabled(), qPrintable(QString::number(nID)));

    // The document's keys do nothing: no dialog, no file dialog, no message, no window.
    app.Key(Qt::Key_X, Qt::ControlModifier);
    app.Key(Qt::Key_C, Qt::ControlModifier);
    app.Key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(app.dialogs.seen.empty());
    QVERIFY(app.files.seen.empty());
    QVERIFY(app.messages.messages.empty());
    QCOMPARE(app.Children().size(), 0u);

    // New, Open and About still work.
    app.Key(Qt::Key_O, Qt::ControlModifier);
    // No answer was queued for this dialog. It is still recorded as seen, and the title check
    // below, which finds Lobu2 alone, shows that Open added no window.
    QCOMPARE(app.files.seen.size(), 1u);
    QCOMPARE(app.files.seen[0].nIDSTitle, AFX_IDS_OPENFILE);
    app.Button(ID_APP_ABOUT)->trigger();
    // A count of one also proves that the Ctrl+X pressed earlier opened no parameter dialog.
    QCOMPARE(app.dialogs.seen.size(), 1u);
    QCOMPARE(app.dialogs.seen[0].nIDTemplate, 100u);
    app.Key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(app.ChildTitles(), QStringList{"Lobu2"});
    QCOMPARE(app.MenuTitles(), (QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}));
}

void ShellStartupTest::pasteUndoAndPanesNeverEnabled_data() {
    QTest::addColumn<bool>("withDocument");
    QTest::newRow("document window") << true;
    QTest::newRow("no document window") << false;
}

// Checks the same commands three ways: the menu item or button, the frame's own answer to
// QueryCommand, and the keys themselves. Ctrl+Z belongs here because no step has been made; once a
// step is done, undo becomes available.
void ShellStartupTest::pasteUndoAndPanesNeverEnabled() {
    QFETCH(bool, withDocument);
    CRunningApp app;
    QVERIFY(app.Started());
    if (withDocument) {
        // MenuItem emits aboutToShow before it returns the item, so the enabled state read here is
        // fresh and not left from an earlier moment.
        QAction* pPaste = app.MenuItem("&Edit", "&Paste\tCtrl+V");
        QVERIFY(pPaste && !pPaste->isEnabled());
    } else {
        app.Active()->close();
        app.Settle();
    }
    for (UINT nID : {57637u, 57643u, 57680u, 57681u})
        QVERIFY2(!app.Frame()->QueryCommand(nID).m_bEnabled, qPrintable(QString::number(nID)));
    QVERIFY(!app.Button(ID_EDIT_PASTE)->isEnabled());

    // One with a document window, zero without. Taking the count before the keys lets the same
    // comparison serve both rows.
    const std::size_t nChildren = app.Children().size();
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ShiftModifier},
                {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Backspace, Qt::AltModifier},
                {Qt::Key_F6, Qt::NoModifier},     {Qt::Key_F6, Qt::ShiftModifier}};
    for (const auto& k : keys)
        app.Key(k.key, k.mods);
    QCOMPARE(app.Children().size(), nChildren);
    QVERIFY(app.dialogs.seen.empty());
    QVERIFY(app.messages.messages.empty());
}

// Keys and modifiers travel as int columns and are cast back where they are pressed. The last row
// repeats the first with the toolbar hidden, since the keys must not depend on its buttons being
// visible.
void ShellStartupTest::keysReachTheDocument_data() {
    QTest::addColumn<bool>("toolbarHidden");
    QTest::addColumn<int>("newKey");
    QTest::addColumn<int>("newMods");
    QTest::addColumn<int>("stepKey");
    QTest::addColumn<int>("stepMods");
    QTest::newRow("Ctrl+X, Ctrl+C") << false << int(Qt::Key_X) << int(Qt::ControlModifier) << int(Qt::Key_C)
                                    << int(Qt::ControlModifier);
    QTest::newRow("Shift+Delete, Ctrl+Insert") << false << int(Qt::Key_Delete) << int(Qt::ShiftModifier)
                                               << int(Qt::Key_Insert) << int(Qt::ControlModifier);
    QTest::newRow("toolbar hidden") << true << int(Qt::Key_X) << int(Qt::ControlModifier) << int(Qt::Key_C)
                                    << int(Qt::ControlModifier);
}

void ShellStartupTest::keysReachTheDocument() {
    QFETCH(bool, toolbarHidden);
    QFETCH(int, newKey);
    QFETCH(int, newMods);
    QFETCH(int, stepKey);
    QFETCH(int, stepMods);
    CRunningApp app;
    QVERIFY(app.Started());
    if (toolbarHidden) {
        app.MenuItem("&View", "&Toolbar")->trigger();
        app.Settle();
        QVERIFY(app.ToolBar()->isHidden());
    }
    // Fetched before the experiment is made, so the checks below also prove that the key filled
    // this very document instead of opening another.
    auto* pDoc = static_cast<CLobuDoc*>(app.Active()->GetActiveDocument());
    // The answer has to be queued before the key is pressed, because the dialog opens and is
    // answered while the key is handled.
    app.dialogs.runs.push_back(PressOK());
    app.Key(newKey, Qt::KeyboardModifiers(newMods));
    QCOMPARE(app.dialogs.seen.size(), 1u);
    QCOMPARE(app.dialogs.seen[0].nIDTemplate, 130u);
    QVERIFY(pDoc->m_bExperiment);
    QCOMPARE(pDoc->m_nStep, 0);
    app.Key(stepKey, Qt::KeyboardModifiers(stepMods));
    app.Key(stepKey, Qt::KeyboardModifiers(stepMods));
    // Two presses, two steps from step 0, and after them two centroids.
    QCOMPARE(pDoc->m_nStep, 2);
    QCOMPARE(pDoc->m_nCentroids, 2);
}

// A document with an experiment and one step done is closed without a question: no message is
// recorded, and the one dialog seen is the parameter dialog that Ctrl+X opened.
void ShellStartupTest::closeNeverAsks() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.dialogs.runs.push_back(PressOK());
    app.Key(Qt::Key_X, Qt::ControlModifier);
    app.Key(Qt::Key_C, Qt::ControlModifier);
    app.Active()->close();
    app.Settle();
    QCOMPARE(app.DocumentCount(), 0u);
    QVERIFY(app.messages.messages.empty());
    QCOMPARE(app.dialogs.seen.size(), 1u);
}

void ShellStartupTest::exitClosesEverything() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_N, Qt::ControlModifier);
    // A QPointer turns null when its object is destroyed, so it can be tested after Exit, where a
    // plain pointer would dangle.
    QPointer<CMainFrame> pFrame = app.Frame();
    app.MenuItem("&File", "E&xit\tAlt+F4")->trigger();
    // Runs the frame's deferred deletion now. The destructor of CRunningApp then finds no main
    // window and skips closing it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(pFrame.isNull());
    QVERIFY(AfxGetMainWnd() == nullptr);
    QCOMPARE(app.DocumentCount(), 0u);
    QVERIFY(app.messages.messages.empty());
}

// An unknown switch is reported and start-up goes on; a print switch without its file is reported
// and start-up fails. Two unknown switches share one message, in the plural.
void ShellStartupTest::switchesTheProgramDoesNotTake_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("started");
    QTest::newRow("slash and a name")
        << QStringList{"/x"} << "lobu does not know the switch /x and ignores it." << true;
    QTest::newRow("dashes") << QStringList{"-x", "--print"}
                            << "lobu does not know the switches -x, --print and ignores them." << true;
    QTest::newRow("print without a file")
        << QStringList{"-p"} << "The switch -p needs the name of the file to print." << false;
    QTest::newRow("print to without a file")
        << QStringList{"/pt"} << "The switch /pt needs the name of the file to print." << false;
}

// Ignored as the switch rules say, but named to the user; a print switch without
// its file says which, and the program ends as for any failed shell command.
void ShellStartupTest::switchesTheProgramDoesNotTake() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(bool, started);
    std::vector<std::string> arguments;
    for (const QString& a : args)
        arguments.push_back(a.toStdString());
    CRunningApp app(arguments);
    QCOMPARE(app.Started(), started);
    QCOMPARE(app.messages.Texts(), std::vector<std::string>{message.toStdString()});
    // The mask drops the bits that do not choose the icon, so just the icon is compared. Reading
    // the first message is in range because the line above found exactly one.
    QCOMPARE(app.messages.messages[0].nType & MB_ICONMASK, MB_ICONEXCLAMATION);
    QCOMPARE(app.DocumentCount(), started ? 1u : 0u);
    // ChildTitles goes through the main frame, so it is read just for the rows whose start-up
    // succeeded. DocumentCount above copes with a missing template by itself.
    if (started)
        QCOMPARE(app.ChildTitles(), QStringList{"Lobu1"});
}

void ShellStartupTest::applicationCommandRunsOnce_data() {
    QTest::addColumn<bool>("withDocument");
    QTest::newRow("document window active") << true;
    QTest::newRow("no document window") << false;
}

void ShellStartupTest::applicationCommandRunsOnce() {
    QFETCH(bool, withDocument);
    CRunningApp app;
    QVERIFY(app.Started());
    if (!withDocument) {
        app.Active()->close();
        app.Settle();
    }
    const CCmdRoute route = app.Frame()->GetCommandRoute();
    // Null entries are skipped, and a target listed twice fails: a route of A, null, A would count
    // A as 2.
    for (CCmdTarget* pTarget : route)
        if (pTarget)
            QCOMPARE(std::count(route.begin(), route.end(), pTarget), std::ptrdiff_t(1));
    // The loop only proves that nothing is listed twice; this line also demands that the
    // application is on the route at all.
    QCOMPARE(std::count(route.begin(), route.end(), static_cast<CCmdTarget*>(&theApp)), std::ptrdiff_t(1));

    // About is the application's: its box opens once a press.
    app.Button(ID_APP_ABOUT)->trigger();
    app.Settle();
    QCOMPARE(app.dialogs.seen.size(), std::size_t(1));
    QCOMPARE(app.dialogs.seen[0].nIDTemplate, UINT(IDD_ABOUTBOX));
}

QTEST_MAIN(ShellStartupTest)
#include "ShellStartupTest.moc"
