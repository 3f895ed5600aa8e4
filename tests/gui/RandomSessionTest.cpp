// A long random session, the way an impatient user works: every command by menu,
// key and toolbar, the parameter dialog answered well and badly, windows made,
// arranged, resized, minimized and closed, files saved and opened where that works
// and where it cannot. After every action every document is consistent, every
// view paints, and the enabled state, the menu and the titles follow their rules.
//
// The seed is fixed, so every run (CI's among them) plays the same session; it is
// printed. LOBU_SESSION_SEED=<seed> replays a run, LOBU_SESSION_SEED=0 draws a new
// one (by hand only: with CI=true the fixed seed stays), and LOBU_SESSION_ACTIONS=<n>
// sets its length.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <deque>
#include <map>
#include <random>
#include <sys/stat.h>

#include "DocSnapshot.h"
#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/View.h"
#include "framework/qt/QtDC.h"
#include "framework/qt/ViewWnd.h"
#include "resources/resource.h"

using namespace shelltest;

namespace {

using Rng = std::mt19937_64;

// Both ends are included, and lo must not exceed hi. A new distribution is made for each call, so
// the generator is the only state between draws and the seed alone settles the sequence.
int Pick(Rng& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// The draw lies in [0, 1), so p = 0 never succeeds. Each call takes from the session's generator
// whatever the outcome, so adding or moving a call shifts every later choice for the same seed.
bool Chance(Rng& rng, double p) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p;
}

// Returns a reference into v, so a temporary list may be passed just where the result is used
// within the same expression. The list must not be empty: Pick would be asked for a number between
// 0 and -1.
template <class T> const T& OneOf(Rng& rng, const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Pick(rng, 0, static_cast<int>(v.size()) - 1))];
}

// Prints on a picture instead of a printer; the print dialog is answered OK or Cancel.
class CSessionPrintHost : public IPrintHost {
public:
    explicit CSessionPrintHost(Rng& rng) : m_rng(rng) {}
    // The answer comes from the session's own generator, so a replay with the same seed gets the
    // same OK or Cancel at the same point.
    bool PreparePrinting(CView&, CPrintInfo&) override { return Chance(m_rng, 0.7); }
    // Takes the view through one whole job in the order begin, prepare, print, end. The image is
    // declared before the painter because the painter has to be destroyed first.
    void Print(CView& view, CPrintInfo& info) override {
        QImage page(400, 300, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        CQtDC dc(painter, true);
        view.OnBeginPrinting(&dc, &info);
        view.OnPrepareDC(&dc, &info);
        view.OnPrint(&dc, &info);
        view.OnEndPrinting(&dc, &info);
        ++nPrinted;
    }
    // A preview runs the same sequence on a picture, so it also counts in nPrinted.
    void Preview(CView& view, CPrintInfo& info) override { Print(view, info); }
    int nPrinted = 0;

private:
    // Held by reference, so that print answers and session actions draw from one sequence; the
    // generator must outlive this host.
    Rng& m_rng;
};

// One digit from 1 to 9 repeated 40 to 400 times. It reads as a number, yet even 40 ones are about
// 1.1e39, far beyond a 64-bit integer; near 310 digits it also passes what a double can hold.
std::string LongText(Rng& rng) {
    return std::string(static_cast<std::size_t>(Pick(rng, 40, 400)),
                       static_cast<char>('0' + Pick(rng, 1, 9)));
}

// One way of answering the parameter dialog.
CScriptedDialogHost::Run DialogAnswer(Rng& rng, std::string& kind) {
    using H = CScriptedDialogHost;
    // Draws new values on each call, all within the dialog's limits: 2 to 10000 points and 1 to
    // 100 steps. Most runs stay at 300 points or fewer to keep the session quick, and one in fifty
    // takes the upper limit. The threshold is -1 half of the time, otherwise 0 to 40 in
    // hundredths: a draw of 1234 is typed as 12.340000.
    auto valid = [&] {
        const int nPoints = Chance(rng, 0.02) ? 10000 : Pick(rng, 2, 300);
        const std::string threshold = Chance(rng, 0.5) ? "-1" : std::to_string(Pick(rng, 0, 4000) / 100.0);
        return std::vector<H::Action>{H::TypeText(IDC_POINTS, std::to_string(nPoints)),
                                      H::TypeText(IDC_STEPS, std::to_string(Pick(rng, 1, 100))),
                                      H::TypeText(IDC_THRESHOLD, threshold)};
    };
    // Each pair is a field and a text it must refuse. 1 and 10001 lie just outside the range for
    // points, 0 and 101 just outside that for steps; 1e999 is too large for a double, and the
    // twenty nines are too large for 64 bits. The rest are empty, signed, fractional or not
    // numbers.
    const std::vector<std::pair<int, std::string>> invalid = {
        {IDC_POINTS, "1"},        {IDC_POINTS, "10001"},  {IDC_POINTS, "-5"},
        {IDC_POINTS, "abc"},      {IDC_POINTS, ""},       {IDC_POINTS, "12x"},
        {IDC_STEPS, "0"},         {IDC_STEPS, "101"},     {IDC_STEPS, "1.5"},
        {IDC_STEPS, ""},          {IDC_THRESHOLD, "x"},   {IDC_THRESHOLD, ""},
        {IDC_THRESHOLD, "1e999"}, {IDC_THRESHOLD, "--1"}, {IDC_POINTS, "99999999999999999999"},
    };
    H::Run run;
    // Six equal draws: one cancels, one accepts what is proposed, two give valid values, and the
    // remaining two, 4 and 5, fall to the default with a bad value.
    switch (Pick(rng, 0, 5)) {
    case 0:
        kind = "dialog cancelled";
        run.actions = {H::PressCancel()};
        break;
    case 1:
        kind = "dialog proposed values";
        // Nothing is typed, so OK is pressed on whatever the dialog proposes.
        run.actions = {H::PressOK()};
        break;
    case 2:
    case 3:
        kind = "dialog valid values";
        run.actions = valid();
        run.actions.push_back(H::PressOK());
        break;
    default: {
        kind = "dialog invalid value";
        // Valid text goes into all three fields first, so that the one typed over afterwards is
        // the only reason for a refusal.
        std::vector<H::Action> bad = valid();
        if (Chance(rng, 0.2)) {
            bad.push_back(H::TypeText(OneOf(rng, std::vector<int>{IDC_POINTS, IDC_STEPS, IDC_THRESHOLD}),
                                      LongText(rng)));
        } else {
            const auto& b = OneOf(rng, invalid);
            bad.push_back(H::TypeText(b.first, b.second));
        }
        bad.push_back(H::PressOK());
        // Then Cancel, a correction, or the close box (the script simply ends).
        const int then = Pick(rng, 0, 2);
        // A draw of 2 adds nothing, which leaves the script ending right after the OK with the bad
        // value.
        if (then == 0) {
            bad.push_back(H::PressCancel());
        } else if (then == 1) {
            // All three fields are typed again with fresh values, so the correction need not know
            // which of them was bad.
            for (const H::Action& a : valid())
                bad.push_back(a);
            bad.push_back(H::PressOK());
        }
        run.actions = bad;
    }
    }
    return run;
}

// The name serves the report alone; key and mods are what is sent.
struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
};

// Ctrl+C, the next step, is listed three times, so 3 of 17 picks are steps. The other keys have
// one entry each.
const std::vector<Key> kKeys = {
    {"Ctrl+N", Qt::Key_N, Qt::ControlModifier},   {"Ctrl+O", Qt::Key_O, Qt::ControlModifier},
    {"Ctrl+S", Qt::Key_S, Qt::ControlModifier},   {"Ctrl+P", Qt::Key_P, Qt::ControlModifier},
    {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},   {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier},
    {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},   {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier},
    {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},   {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
    {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},   {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
    {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},   {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier},
    {"F6", Qt::Key_F6, Qt::NoModifier},           {"Shift+F6", Qt::Key_F6, Qt::ShiftModifier},
    {"Ctrl+F4", Qt::Key_F4, Qt::ControlModifier},
};

} // namespace

// session() plays the actions, Act() carries out one of them, and Check() then looks at the whole
// application. m_counts gathers how often each kind of action and each message occurred, for the
// summary at the end.
class RandomSessionTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after the test function has returned, also after a failure, when the
    // application object local to session() is already gone. A window still there was left behind
    // by it.
    void cleanup() { VerifyNoWindowsLeft(); }
    void session();

private:
    QString Check(CRunningApp& app);
    void Act(CRunningApp& app, Rng& rng, QString& what);
    QStringList m_files;
    std::map<QString, int> m_counts;
};

// Every rule that must hold between actions; empty when all do.
QString RandomSessionTest::Check(CRunningApp& app) {
    // Null when no document window is active; the menu, title and toolbar rules below depend on
    // it.
    CMDIChildWnd* pActive = app.Active();
    // Documents: consistent, and every view paints without an exception.
    std::map<CDocument*, int> windowsOf;
    // Every document gets an entry of 0 before the windows are counted, so that one without a
    // window shows up as 0 and is not simply absent from the map.
    for (CDocument* pDoc : app.Template()->GetDocuments()) {
        const std::string bad = Inconsistency(*static_cast<CLobuDoc*>(pDoc));
        if (!bad.empty())
            return QString("document %1: %2")
                .arg(QString::fromStdString(pDoc->GetTitle()), QString::fromStdString(bad));
        windowsOf[pDoc] = 0;
    }
    for (CMDIChildWnd* pChild : app.Children()) {
        CView* pView = pChild->GetActiveView();
        if (!pView || !pChild->GetActiveDocument())
            return "a document window without its view or document";
        ++windowsOf[pChild->GetActiveDocument()];
        auto* pWnd = dynamic_cast<CViewWnd*>(pView->GetWindow());
        // A window can be shrunk to nothing, and a painter cannot start on an empty image, so the
        // picture is at least 1 by 1.
        const QSize size = pWnd ? pWnd->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
        QImage img(size, QImage::Format_RGB32);
        QPainter painter(&img);
        CQtDC dc(painter);
        try {
            // The picture itself is not examined: the rule is that painting at this size does not
            // throw. An exception becomes a text, so that the failure is reported with its action
            // and seed.
            pView->OnDraw(&dc);
        } catch (...) {
            return "a view's paint threw";
        }
    }
    for (const auto& [pDoc, n] : windowsOf)
        if (n == 0)
            return QString("document %1 has no window").arg(QString::fromStdString(pDoc->GetTitle()));
    // Only regular files become documents (not the folder, the pipe, a missing
    // name), and the dialog's range bounds every experiment.
    for (const auto& [pDoc, n] : windowsOf) {
        // A document that has not been saved or opened has no path and passes.
        const QString path = QString::fromStdString(pDoc->GetPathName());
        if (!path.isEmpty() && !QFileInfo(path).isFile())
            return QString("document %1 is %2, not a regular file")
                .arg(QString::fromStdString(pDoc->GetTitle()), path);
        // A document without an experiment is exempt from the range.
        const auto* pLobuDoc = static_cast<const CLobuDoc*>(pDoc);
        if (pLobuDoc->m_bExperiment && (pLobuDoc->m_nPoints < 2 || pLobuDoc->m_nPoints > 10000))
            return QString("document %1 holds %2 points")
                .arg(QString::fromStdString(pDoc->GetTitle()))
                .arg(pLobuDoc->m_nPoints);
    }
    // Window titles: the document's title, numbered while it has more windows.
    std::map<CDocument*, int> numbered;
    // Numbers run from 1 for each document in the order of Children(). A document Lobu1 with two
    // windows expects Lobu1:1 and Lobu1:2; once one is closed the other must be plain Lobu1 again.
    for (CMDIChildWnd* pChild : app.Children()) {
        CDocument* pDoc = pChild->GetActiveDocument();
        QString expected = QString::fromStdString(pDoc->GetTitle());
        if (windowsOf[pDoc] > 1)
            expected += QString(":%1").arg(++numbered[pDoc]);
        if (pChild->windowTitle() != expected)
            return QString("window title %1, expected %2").arg(pChild->windowTitle(), expected);
    }

    // Menu and main title follow the active document window.
    const QStringList menus = pActive ? QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}
                                      : QStringList{"&File", "&View", "&Help"};
    if (app.MenuTitles() != menus)
        return "menu bar " + app.MenuTitles().join(",");
    // The main title uses the document's title without the window number, as in "lobu - Lobu1"
    // even for window Lobu1:2. With the active window maximized, or none active, it is just
    // "lobu".
    const QString title = pActive && !pActive->isMaximized()
                              ? "lobu - " + QString::fromStdString(pActive->GetActiveDocument()->GetTitle())
                              : QString("lobu");
    if (app.MainTitle() != title)
        return QString("main title %1, expected %2").arg(app.MainTitle(), title);

    // Enabled state of the toolbar: the document's commands need an active window.
    const std::vector<std::pair<UINT, bool>> buttons = {
        {ID_FILE_NEW, true},
        {ID_FILE_OPEN, true},
        {ID_FILE_SAVE, pActive != nullptr},
        {ID_NEW_EXPERIMENT, pActive != nullptr},
        {ID_NEXT_STEP, pActive != nullptr},
        {ID_EDIT_PASTE, false},
        {ID_FILE_PRINT, pActive != nullptr},
        {ID_APP_ABOUT, true},
    };
    for (const auto& [nID, bEnabled] : buttons) {
        QAction* pButton = app.Button(nID);
        if (!pButton)
            return QString("no button %1").arg(nID);
        if (pButton->isEnabled() != bEnabled)
            return QString("button %1 %2").arg(nID).arg(pButton->isEnabled() ? "enabled" : "disabled");
    }
    if (pActive) {
        // The Edit menu as it opens: next step enabled, Paste never.
        QMenu* pEdit = app.Popup("&Edit");
        // The signals are sent by hand, which makes the items update as for an opening menu
        // without a popup that would wait for input.
        emit pEdit->aboutToShow();
        emit pEdit->aboutToHide();
        int nChecked = 0;
        for (QAction* a : pEdit->actions()) {
            const UINT nID = a->property(kCommandProperty).toUInt();
            if (nID == ID_NEXT_STEP || nID == ID_EDIT_PASTE) {
                ++nChecked;
                if (a->isEnabled() != (nID == ID_NEXT_STEP))
                    return QString("menu item %1 %2").arg(nID).arg(a->isEnabled() ? "enabled" : "disabled");
            }
        }
        // The count guards the loop above, which would find nothing wrong in a menu that lacked
        // both items; a doubled item is caught as well.
        if (nChecked != 2)
            return "the Edit menu lacks next step or Paste";
    }
    return {};
}

// Carries out one random action. what is set to its description, mostly before the action runs,
// since the action may close the very window it names. Where there is nothing to act on, the
// function returns and the caller's text stays.
void RandomSessionTest::Act(CRunningApp& app, Rng& rng, QString& what) {
    const auto children = app.Children();
    CMDIChildWnd* pAny = children.empty()
                             ? nullptr
                             : children[static_cast<std::size_t>(Pick(rng, 0, int(children.size()) - 1))];
    // 110 equal draws, split by the limits below: 25 for keys, 20 for menus, 15 for buttons, 4 for
    // Save As, 8 for window states, 6 each for activating, closing and New Window, 10 for
    // resizing, and the last ten for runs of steps.
    const int nKind = Pick(rng, 0, 109);
    if (nKind >= 100) {
        // An impatient run of steps, to the codebook bound and past the step limit.
        const int n = Pick(rng, 1, 10);
        what = QString("steps %1").arg(n);
        app.Frame()->activateWindow();
        for (int i = 0; i < n; ++i)
            app.Key(Qt::Key_C, Qt::ControlModifier);
    } else if (nKind < 25) {
        const Key& k = OneOf(rng, kKeys);
        what = QString("key %1").arg(k.name);
        // An earlier action may have left another window active, and the frame's shortcuts need it
        // to be the active one.
        app.Frame()->activateWindow();
        app.Key(k.key, k.mods);
    } else if (nKind < 45) {
        // A menu item, chosen among what the open menu bar offers.
        const auto bar = app.Frame()->menuBar()->actions();
        // The temporary list lives until the end of this statement, long enough for menu() to be
        // read from the chosen entry. An entry without a menu ends the action.
        QMenu* pMenu =
            bar.isEmpty() ? nullptr : OneOf(rng, std::vector<QAction*>(bar.begin(), bar.end()))->menu();
        if (!pMenu)
            return;
        // Sent before the items are gathered, so that the choice is made from the menu in its
        // opened state.
        emit pMenu->aboutToShow();
        std::vector<QAction*> items;
        // Exit is left out because it would end the session; separators and submenus are no
        // commands in themselves.
        for (QAction* a : pMenu->actions())
            if (!a->isSeparator() && !a->menu() && !a->text().startsWith("E&xit"))
                items.push_back(a);
        QAction* pItem = items.empty() ? nullptr : OneOf(rng, items);
        what = QString("menu %1 %2").arg(pMenu->title(), pItem ? pItem->text() : QString("-"));
        if (pItem && pItem->isEnabled())
            pItem->trigger();
        emit pMenu->aboutToHide();
    } else if (nKind < 60) {
        std::vector<QAction*> buttons;
        // OneOf needs at least one entry, so the toolbar must hold a button that is no separator.
        for (QAction* a : app.ToolBar()->actions())
            if (!a->isSeparator())
                buttons.push_back(a);
        QAction* pButton = OneOf(rng, buttons);
        what = QString("button %1").arg(pButton->data().toUInt());
        if (pButton->isEnabled())
            pButton->trigger();
    } else if (nKind < 64) {
        what = "Save As";
        // Sent straight to the frame without asking whether it is enabled, so it also arrives when
        // no document window is open.
        app.Frame()->OnCommand(ID_FILE_SAVE_AS);
    } else if (nKind < 72) {
        if (!pAny)
            return;
        const int n = Pick(rng, 0, 2);
        what = QStringList{"minimize", "maximize", "restore"}[n];
        if (n == 0)
            pAny->showMinimized();
        else if (n == 1)
            pAny->showMaximized();
        else
            pAny->showNormal();
    } else if (nKind < 78) {
        if (!pAny)
            return;
        what = "activate " + pAny->windowTitle();
        app.Frame()->MDIActivate(pAny);
    } else if (nKind < 84 || children.size() > 8) {
        // With more than eight windows this branch also takes the draws from 84 to 99, meant for
        // resizing and New Window. Closing then has 22 chances in 110 instead of 6, which keeps
        // the number of windows down.
        if (!pAny)
            return;
        what = "close box " + pAny->windowTitle();
        pAny->close();
    } else if (nKind < 94) {
        // From a client area under the status strip to a large one.
        const int w = Chance(rng, 0.3) ? Pick(rng, 1, 40) : Pick(rng, 40, 900);
        const int h = Chance(rng, 0.3) ? Pick(rng, 1, 50) : Pick(rng, 50, 700);
        // Without a document window the main window is resized, and no chance is drawn.
        if (pAny && Chance(rng, 0.8)) {
            what = QString("resize window %1x%2").arg(w).arg(h);
            // Back to the normal state first, so that the size is given to an ordinary window and
            // not to a minimized or maximized one.
            pAny->showNormal();
            pAny->resize(w, h);
        } else {
            what = QString("resize main %1x%2").arg(w + 300).arg(h + 200);
            // The added 300 and 200 keep the main window between 301x201 and 1200x900.
            app.Frame()->resize(w + 300, h + 200);
        }
    } else {
        what = "New Window";
        // The Window menu exists only while a document window is active, so the item may be
        // missing; the action then does nothing but is still listed.
        if (QAction* p = app.MenuItem("&Window", "&New Window"); p && p->isEnabled())
            p->trigger();
    }
}

void RandomSessionTest::session() {
    constexpr quint64 kFixedSeed = 20261216;
    // Gives 0 when the variable is unset or is not a number, so the next statement asks separately
    // whether it is set.
    const quint64 nSeedAsked = qgetenv("LOBU_SESSION_SEED").toULongLong();
    const bool bNewSeed =
        qEnvironmentVariableIsSet("LOBU_SESSION_SEED") && nSeedAsked == 0 && qgetenv("CI") != "true";
    // A seed given explicitly wins, in CI too. After that comes a new one if it was asked for, and
    // otherwise the fixed one.
    const quint64 seed = nSeedAsked != 0 ? nSeedAsked : bNewSeed ? std::random_device{}() : kFixedSeed;
    const QByteArray actionsEnv = qgetenv("LOBU_SESSION_ACTIONS");
    const int nActions = actionsEnv.isEmpty() ? 3000 : actionsEnv.toInt();
    // Printed before anything is played, so that the seed is known even if the session crashes.
    qInfo("random session: seed %llu, %d actions (replay with LOBU_SESSION_SEED=%llu)", seed, nActions, seed);
    Rng rng(seed);

    // New experiments seed from a clock that follows the session's seed. A small
    // codebook bound keeps the steps cheap and has the refusal met often.
    std::uint32_t nClock = static_cast<std::uint32_t>(seed);
    // Each reading is 7 later than the one before, so successive experiments get different seeds
    // that a replay repeats. The function refers to the local nClock and must not be called after
    // session() returns.
    AfxSetClock([&nClock] { return nClock += 7; });
    theApp.Session().nCodebookBudget = CLobuDoc::CodebookBytes(64);

    // Declared before the application, so the folder is removed only after the application is
    // gone.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A failed check in here leaves only this lambda: the failure is recorded, but session() goes
    // on.
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write("empty", {});
    write("text", "1 2 3\n");
    write("readonly", {});
    // Saving to this file is meant to fail; the superuser can write to it all the same.
    QVERIFY(QFile::setPermissions(dir.filePath("readonly"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QDir(dir.path()).mkdir("folder");
    // Opening a pipe for writing normally waits until someone reads, and nobody does here, so a
    // save or open that did not refuse it would hang the session.
    QVERIFY(::mkfifo(dir.filePath("pipe").toLocal8Bit().constData(), 0600) == 0);
    // The new names do not exist until a save makes them, after which opening finds them.
    // nofolder/x has no folder to be made in, while folder/inside can be made.
    const std::vector<QString> names = {"empty", "text", "readonly", "folder",     "pipe",
                                        "new1",  "new2", "new3",     "nofolder/x", "folder/inside"};

    CRunningApp app;
    QVERIFY(app.Started());
    CSessionPrintHost printer(rng);
    // The host is a local object, so the previous one is put back before session() ends.
    IPrintHost* pOldPrinter = AfxSetPrintHost(&printer);
    app.Frame()->resize(1000, 760);
    app.Settle();

    std::deque<QString> recent;
    int nStepsBefore = 0;
    long nSteps = 0;
    for (int i = 0; i < nActions; ++i) {
        // Whatever dialog the action opens finds its answer waiting.
        std::string dialogKind;
        // The lists are replaced for each action, so an answer that was not used cannot reach a
        // later dialog. The draws are made whether or not a dialog opens.
        app.dialogs.runs = {DialogAnswer(rng, dialogKind)};
        app.files.answers = {Chance(rng, 0.15) ? std::string()
                                               : dir.filePath(OneOf(rng, names)).toStdString()};
        // The sizes before the action tell afterwards which dialogs and messages it caused.
        const std::size_t nDialogs = app.dialogs.seen.size();
        const std::size_t nMessages = app.messages.messages.size();

        QString what = "nothing";
        Act(app, rng, what);
        // Lets pending events finish, so that Check sees the state after the action and not one
        // halfway through.
        app.Settle();
        if (app.dialogs.seen.size() > nDialogs)
            what += QString(" (%1)").arg(QString::fromStdString(dialogKind));
        for (std::size_t m = nMessages; m < app.messages.messages.size(); ++m) {
            // The temporary folder has another name in each run; with it replaced, equal messages
            // share one count and runs can be compared.
            QString text = QString::fromStdString(app.messages.messages[m].text);
            ++m_counts["message: " + text.replace(dir.path(), "<dir>")];
        }
        // Only the first word is counted: "resize window 300x200" and "resize main 600x400" both
        // count as "resize".
        ++m_counts[what.section(' ', 0, 0).section('(', 0, 0)];
        recent.push_back(QString("%1: %2").arg(i).arg(what));
        // Only the latest 15 actions are kept for the failure report.
        if (recent.size() > 15)
            recent.pop_front();

        const QString bad = Check(app);
        if (!bad.isEmpty()) {
            QStringList last(recent.begin(), recent.end());
            // The last two texts are filled in together, so that a percent sign and digit in a
            // title or path cannot be taken for a place to fill.
            QFAIL(qPrintable(QString("after action %1 (seed %2): %3\nlast actions:\n  %4")
                                 .arg(i)
                                 .arg(seed)
                                 .arg(bad, last.join("\n  "))));
        }
        int nStepsNow = 0;
        for (CDocument* pDoc : app.Template()->GetDocuments())
            nStepsNow += static_cast<CLobuDoc*>(pDoc)->m_nStep;
        // The sum falls when a document closes or starts afresh, and only rises are added. With
        // documents at steps 5 and 3, one step takes the sum from 8 to 9 and adds 1; closing one
        // adds nothing. The total is for the summary, and no check rests on it.
        if (nStepsNow > nStepsBefore)
            nSteps += nStepsNow - nStepsBefore;
        nStepsBefore = nStepsNow;
    }
    AfxSetPrintHost(pOldPrinter);
    theApp.Session().nCodebookBudget = 0;
    // The clock refers to a local variable and is taken out while that variable still exists.
    AfxSetClock({});
    QFile::setPermissions(dir.filePath("readonly"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Actions and messages share the map, which lists them by name; the "message: " prefix keeps
    // the two apart.
    for (const auto& [name, n] : m_counts)
        qInfo("%6d  %s", n, qPrintable(name));
    qInfo("%d actions, %ld steps, %d pages printed", nActions, nSteps, printer.nPrinted);
}

QTEST_MAIN(RandomSessionTest)
#include "RandomSessionTest.moc"
