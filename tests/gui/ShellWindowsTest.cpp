// Document windows: New Window and its titles, the window list, maximized
// windows and the main title, Cascade, Tile and Arrange Icons, refused drops.
#include <QTemporaryDir>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "framework/AfxIds.h"
#include <QDropEvent>
#include <QMimeData>

using namespace shelltest;

// Checks how several document windows live together in the main frame: their titles, their entries
// in the Window menu, their layout, and which drops the frame turns away. Each test starts its own
// CRunningApp with Lobu1 open, adds windows by key, menu or file, and settles before it reads
// titles or geometry. Tests that look at the window list emit aboutToShow themselves, because the
// entries are brought up to date when the menu opens, and emit aboutToHide when they are done.
class ShellWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void newWindowTitles_data();
    void newWindowTitles();
    void windowListInWindowMenu();
    void ampersandInAFileNameIsNoMnemonic();
    void maximizedWindowLeavesPlainTitle();
    void onlyActiveWindowChecked();
    void windowCommandsNeedAWindow();
    void tileCascadeArrange();
    void dropsRefused();
};

void ShellWindowsTest::newWindowTitles_data() {
    QTest::addColumn<int>("closeIndex");
    QTest::newRow("close the first") << 0;
    QTest::newRow("close the second") << 1;
}

// Both windows show one document, so closing either must keep the document and take the number off
// the other. With closeIndex 0, Lobu1:2 survives and becomes plain Lobu1.
void ShellWindowsTest::newWindowTitles() {
    QFETCH(int, closeIndex);
    CRunningApp app;
    QVERIFY(app.Started());
    app.MenuItem("&Window", "&New Window")->trigger();
    app.Settle();
    QCOMPARE(app.ChildTitles(), (QStringList{"Lobu1:1", "Lobu1:2"}));
    QCOMPARE(app.DocumentCount(), 1u);
    // The main title carries no window number.
    QCOMPARE(app.MainTitle(), QString("lobu - Lobu1"));
    QCOMPARE(app.Children()[0]->GetActiveDocument(), app.Children()[1]->GetActiveDocument());

    app.Children()[static_cast<std::size_t>(closeIndex)]->close();
    app.Settle();
    QCOMPARE(app.ChildTitles(), QStringList{"Lobu1"});
    QCOMPARE(app.DocumentCount(), 1u);
    QCOMPARE(app.MainTitle(), QString("lobu - Lobu1"));
}

void ShellWindowsTest::windowListInWindowMenu() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_N, Qt::ControlModifier);
    QMenu* pMenu = app.Popup("&Window");
    QVERIFY(pMenu);
    // The menu counts as open until aboutToHide below, so the entry is read and triggered in the
    // state a user would meet.
    emit pMenu->aboutToShow();
    QStringList texts;
    QAction* pFirstEntry = nullptr;
    for (QAction* a : pMenu->actions()) {
        if (a->isSeparator())
            continue;
        texts << a->text();
        // The four fixed commands have a letter after the "&", so "&1" can only be the first
        // window entry.
        if (a->text().startsWith("&1"))
            pFirstEntry = a;
    }
    QCOMPARE(texts,
             (QStringList{"&New Window", "&Cascade", "&Tile", "&Arrange Icons", "&1 Lobu1", "&2 Lobu2"}));
    QVERIFY(pFirstEntry);
    QCOMPARE(pFirstEntry->statusTip(), QString("Activate this window"));
    // Lobu2 is the newest window and the active one, so this entry has to bring Lobu1 back to the
    // front.
    pFirstEntry->trigger();
    emit pMenu->aboutToHide();
    app.Settle();
    QCOMPARE(app.Active()->windowTitle(), QString("Lobu1"));
    QCOMPARE(app.MainTitle(), QString("lobu - Lobu1"));

    // Menu 128 has no window list to grow.
    while (!app.Children().empty()) {
        app.Active()->close();
        app.Settle();
    }
    QVERIFY(!app.Popup("&Window"));
}

void ShellWindowsTest::onlyActiveWindowChecked() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Key(Qt::Key_N, Qt::ControlModifier);
    app.Key(Qt::Key_N, Qt::ControlModifier);
    QMenu* pMenu = app.Popup("&Window");
    QVERIFY(pMenu);
    // Each window in turn is the active one: its entry alone is checked, and no
    // other entry is checkable (a style would draw an empty box for it).
    for (int nActive = 0; nActive < 3; ++nActive) {
        app.Frame()->MDIActivate(app.Children()[nActive]);
        app.Settle();
        emit pMenu->aboutToShow();
        // Each mark is the entry's number, then c if checkable, then x if checked. With the second
        // window active the list is 1--, 2cx, 3--.
        QStringList marks;
        for (QAction* a : pMenu->actions())
            if (a->text().startsWith('&') && a->text().contains(" Lobu"))
                marks << QStringLiteral("%1%2%3")
                             .arg(a->text().mid(1, 1))
                             .arg(a->isCheckable() ? "c" : "-")
                             .arg(a->isChecked() ? "x" : "-");
        emit pMenu->aboutToHide();
        QStringList want{"1--", "2--", "3--"};
        want[nActive] = QStringLiteral("%1cx").arg(nActive + 1);
        QCOMPARE(marks, want);
    }
}

// "&" marks a menu item's mnemonic; in a file's name it is a character like any other.
void ShellWindowsTest::ampersandInAFileNameIsNoMnemonic() {
    // Declared before app, so it is destroyed after it: the folder outlives the document opened
    // from it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tom & Jerry&");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An empty file is enough here, as only its name matters to the titles.
    file.close();
    CRunningApp app;
    QVERIFY(app.Started());
    QVERIFY(theApp.OpenDocumentFile(path.toStdString()));
    app.Settle();
    QCOMPARE(app.ChildTitles(), (QStringList{"Lobu1", "Tom & Jerry&"}));
    QMenu* pMenu = app.Popup("&Window");
    QVERIFY(pMenu);
    emit pMenu->aboutToShow();
    QStringList texts;
    for (QAction* a : pMenu->actions())
        if (!a->isSeparator())
            texts << a->text();
    emit pMenu->aboutToHide();
    // mid(4) skips the four fixed commands. Qt draws "&&" as one plain "&", so each one in the
    // name is doubled in the menu, while the "&" before the 2 stays single and marks the mnemonic.
    // The window title above keeps the name as it is.
    QCOMPARE(texts.mid(4), (QStringList{"&1 Lobu1", "&2 Tom && Jerry&&"}));
}

void ShellWindowsTest::maximizedWindowLeavesPlainTitle() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Active()->showMaximized();
    app.Settle();
    // While the active window is maximized, the main title leaves out the document's name. It
    // returns with showNormal below.
    QCOMPARE(app.MainTitle(), QString("lobu"));
    // A new window opens maximized when the active one is.
    app.Key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(app.Active()->windowTitle(), QString("Lobu2"));
    QVERIFY(app.Active()->isMaximized());
    QCOMPARE(app.MainTitle(), QString("lobu"));
    app.Active()->showNormal();
    app.Settle();
    QCOMPARE(app.MainTitle(), QString("lobu - Lobu2"));
}

void ShellWindowsTest::windowCommandsNeedAWindow() {
    CRunningApp app;
    QVERIFY(app.Started());
    for (UINT nID : {57648u, 57649u, 57650u, 57651u})
        QVERIFY(app.Frame()->QueryCommand(nID).m_bEnabled);
    app.Active()->close();
    app.Settle();
    for (UINT nID : {57648u, 57649u, 57650u, 57651u})
        QVERIFY(!app.Frame()->QueryCommand(nID).m_bEnabled);
    // A disabled command that still arrives is dropped.
    QVERIFY(!app.Frame()->OnCommand(ID_WINDOW_NEW));
    // The dropped command must also be silent: no message tells the user about it.
    QVERIFY(app.messages.messages.empty());
}

void ShellWindowsTest::tileCascadeArrange() {
    CRunningApp app;
    QVERIFY(app.Started());
    app.Frame()->resize(900, 700);
    app.Key(Qt::Key_N, Qt::ControlModifier);
    app.Key(Qt::Key_N, Qt::ControlModifier);
    // The pointers are kept for the whole test, which holds only because no window is closed in
    // it.
    const auto frames = app.Children();
    QCOMPARE(frames.size(), 3u);

    app.MenuItem("&Window", "&Tile")->trigger();
    app.Settle();
    // Starting j at i + 1 takes each pair once: 0 with 1, 0 with 2, 1 with 2.
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t j = i + 1; j < frames.size(); ++j)
            QVERIFY(!frames[i]->geometry().intersects(frames[j]->geometry()));

    app.MenuItem("&Window", "&Cascade")->trigger();
    app.Settle();
    // Cascaded neighbours must overlap and still differ in their top left corner, so windows
    // stacked exactly on each other would fail.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        QVERIFY(frames[i]->geometry().intersects(frames[i - 1]->geometry()));
        QVERIFY(frames[i]->geometry().topLeft() != frames[i - 1]->geometry().topLeft());
    }

    // Arrange Icons lines the minimized windows up along the bottom of the area.
    frames[0]->showMinimized();
    frames[2]->showMinimized();
    // Moves one minimized window off the bottom row, so that the command has something to put
    // right.
    frames[0]->move(200, 50);
    app.MenuItem("&Window", "&Arrange Icons")->trigger();
    app.Settle();
    const int nBottom = app.Frame()->GetMdiArea()->viewport()->height();
    // QRect::bottom() is top plus height minus 1, hence the + 1. In an area 600 high, a window
    // touching the lower edge has bottom() 599.
    QCOMPARE(frames[0]->geometry().bottom() + 1, nBottom);
    QCOMPARE(frames[2]->geometry().bottom() + 1, nBottom);
    QCOMPARE(frames[0]->x(), 0);
    // frames[1] is not minimized and takes no place in the row, so frames[2] starts where
    // frames[0] ends.
    QCOMPARE(frames[2]->x(), frames[0]->width());
}

void ShellWindowsTest::dropsRefused() {
    // Drops reach the main window alone, which takes saved experiments and points
    // files only (StoredExperimentTest); anything else is refused.
    CRunningApp app;
    QVERIFY(app.Started());
    // Qt offers a drag to the widget under the pointer if it accepts drops, so the area and its
    // viewport must decline for the frame to get it.
    QVERIFY(!app.Frame()->GetMdiArea()->acceptDrops());
    QVERIFY(!app.Frame()->GetMdiArea()->viewport()->acceptDrops());
    QMimeData text;
    // The text reads like points, but it is plain text and names no file, so it must be refused.
    text.setText("1,2\n3,4\n");
    QDragEnterEvent enter(app.Frame()->rect().center(), Qt::CopyAction, &text, Qt::LeftButton,
                          Qt::NoModifier);
    // sendEvent returns after the frame has handled the event, so its answer can be read at once.
    QApplication::sendEvent(app.Frame(), &enter);
    QVERIFY(!enter.isAccepted());
}

QTEST_MAIN(ShellWindowsTest)
#include "ShellWindowsTest.moc"
