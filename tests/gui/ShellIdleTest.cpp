// What the main window does while nothing changes: the buttons' and keys' states
// and the lock-key panes are refreshed when something changes them, never merely
// because the event loop fell idle.
#include <QMdiArea>
#include <QSignalSpy>
#include <map>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/qt/KeyboardLocks.h"

using namespace shelltest;

namespace {

// Stands in for the keyboard's lights and counts how often they are read.
class CFakeLocks {
public:
    CFakeLocks()
        : m_prev(AfxSetLockStateReader([this](UINT nID) -> std::optional<bool> {
              ++m_nReads;
              return m_on[nID];
          })) {}
    ~CFakeLocks() { AfxSetLockStateReader(m_prev); }
    CFakeLocks(const CFakeLocks&) = delete;
    CFakeLocks& operator=(const CFakeLocks&) = delete;

    void Set(UINT nID, bool bOn) { m_on[nID] = bOn; }
    int Reads() const { return m_nReads; }

private:
    std::map<UINT, bool> m_on;
    int m_nReads = 0;
    LockStateReader m_prev;
};

// The view of the active document window.
QWidget* ActiveViewWidget() {
    CMDIChildWnd* pChild = CRunningApp::Active();
    return pChild ? pChild->widget() : nullptr;
}

// Pointer moves over the view, each followed by the event loop falling idle, as a
// user moving the mouse across the window makes them.
void MovePointer(int nMoves) {
    QWidget* pView = ActiveViewWidget();
    QVERIFY(pView);
    for (int i = 0; i < nMoves; ++i) {
        QTest::mouseMove(pView, QPoint(10 + i % 200, 10 + (i * 7) % 150));
        CRunningApp::Settle();
    }
}

// The texts of the lock panes, CAP NUM SCRL.
QStringList LockPanes(const CRunningApp& app) {
    const CStatusBar& bar = app.Frame()->m_wndStatusBar;
    return {bar.GetPaneText(1), bar.GetPaneText(2), bar.GetPaneText(3)};
}

// The hidden action that holds the keys of command nID.
QAction* KeyAction(UINT nID) {
    return CRunningApp::Frame()->findChild<QAction*>(QStringLiteral("accel%1").arg(nID));
}

constexpr unsigned kSeed = 20270102;

} // namespace

class ShellIdleTest : public QObject {
    Q_OBJECT

private slots:
    void init() { SeedTheClock(kSeed); }
    void cleanup() { EndSeededTest(); }
    void IdleDoesNotQueryEveryAction();
    void IdleDoesNotReadTheLocks();
    void LockIndicatorsFollowKeys_data();
    void LockIndicatorsFollowKeys();
    void LockIndicatorsFollowActivation();
    void KeysFollowTheStepsOfARun();
};

void ShellIdleTest::IdleDoesNotQueryEveryAction() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Settle();
    QSignalSpy spy(app.Frame(), &CMDIFrameWnd::CommandStatesUpdated);
    MovePointer(300);
    QCOMPARE(spy.count(), 0);
    // A change still reaches them: a step is one refresh.
    app.NewExperiment("100", "12");
    const qsizetype nAfterNew = spy.count();
    QVERIFY(nAfterNew > 0);
    app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(CRunningApp::ActiveDoc()->m_nStep, 1);
    QVERIFY(spy.count() > nAfterNew);
    QVERIFY(KeyAction(ID_EDIT_UNDO)->isEnabled());
}

void ShellIdleTest::IdleDoesNotReadTheLocks() {
    CFakeLocks locks;
    CRunningApp app;
    QVERIFY(app.Started());
    app.Settle();
    const int nBefore = locks.Reads();
    MovePointer(300);
    qInfo("lock reads during 300 pointer moves: %d", locks.Reads() - nBefore);
    QCOMPARE(locks.Reads() - nBefore, 0);
}

void ShellIdleTest::LockIndicatorsFollowKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<uint>("lock");
    QTest::addColumn<QStringList>("panes");
    QTest::newRow("caps lock") << int(Qt::Key_CapsLock) << uint(ID_INDICATOR_CAPS)
                               << QStringList{"CAP", "", ""};
    QTest::newRow("num lock") << int(Qt::Key_NumLock) << uint(ID_INDICATOR_NUM) << QStringList{"", "NUM", ""};
    QTest::newRow("scroll lock") << int(Qt::Key_ScrollLock) << uint(ID_INDICATOR_SCRL)
                                 << QStringList{"", "", "SCRL"};
}

void ShellIdleTest::LockIndicatorsFollowKeys() {
    QFETCH(int, key);
    QFETCH(uint, lock);
    QFETCH(QStringList, panes);
    CFakeLocks locks;
    CRunningApp app;
    QVERIFY(app.Started());
    app.Settle();
    QCOMPARE(LockPanes(app), QStringList({"", "", ""}));
    // The light goes on as its key goes down; the key's press and release are one reading.
    locks.Set(lock, true);
    const int nBefore = locks.Reads();
    app.Key(key);
    QCOMPARE(LockPanes(app), panes);
    QCOMPARE(locks.Reads() - nBefore, 3);
    // And off again at the next press, in a dialog as in the main window.
    app.NewExperiment("100", "12");
    QCOMPARE(LockPanes(app), panes);
    locks.Set(lock, false);
    app.Key(key);
    QCOMPARE(LockPanes(app), QStringList({"", "", ""}));
}

void ShellIdleTest::LockIndicatorsFollowActivation() {
    CFakeLocks locks;
    CRunningApp app;
    QVERIFY(app.Started());
    app.Settle();
    QCOMPARE(LockPanes(app), QStringList({"", "", ""}));
    // Caps Lock pressed while another program's window has the keyboard: no key of
    // ours saw it, the panes learn it as the main window is active again.
    {
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        app.Settle();
        locks.Set(ID_INDICATOR_CAPS, true);
        app.Settle();
        QCOMPARE(LockPanes(app), QStringList({"", "", ""}));
        app.Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.Frame()));
        app.Settle();
    }
    QCOMPARE(LockPanes(app), QStringList({"CAP", "", ""}));
}

void ShellIdleTest::KeysFollowTheStepsOfARun() {
    CRunningApp app;
    QVERIFY(app.Started());
    theApp.Session().SetRunPace(0);
    app.NewExperiment("500", "4");
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    QVERIFY(pDoc && !pDoc->CanUndo());
    QVERIFY(!KeyAction(ID_EDIT_UNDO)->isEnabled());
    // The steps come from the run's timer, not from a command: Ctrl+Z may undo them
    // as soon as the first is done.
    app.Key(Qt::Key_F5);
    QTRY_COMPARE(app.messages.Texts(), std::vector<std::string>{"Am atins numarul maxim de pasi!"});
    app.Settle();
    QCOMPARE(pDoc->m_nStep, 4);
    QVERIFY(!pDoc->IsRunning());
    QVERIFY(pDoc->CanUndo());
    QVERIFY(KeyAction(ID_EDIT_UNDO)->isEnabled());
    app.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pDoc->m_nStep, 3);
}

QTEST_MAIN(ShellIdleTest)
#include "ShellIdleTest.moc"
