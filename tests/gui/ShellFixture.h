// Start-up and tear-down of the real application object for the shell's widget
// tests, and ways to reach its menus, buttons and keys as a user would.
#pragma once

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include "NoWindowsLeft.h"
#include "experiment/lobuDoc.h"
#include "framework/Clock.h"
#include "framework/Dialog.h"
#include "framework/Document.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/qt/MDIChildWnd.h"
#include "framework/qt/MultiDocTemplate.h"
#include "resources/resource.h"
#include "shell/MainFrm.h"
#include "shell/lobu.h"

namespace shelltest {

// Runs theApp's start-up as the program does (by default without arguments), with hosts that
// record messages and answer dialogs from a script; Stop closes it all.
class CRunningApp {
public:
    CRecordingMessageHost messages;
    CScriptedDialogHost dialogs;
    CScriptedFileDialogHost files;

    explicit CRunningApp(std::vector<std::string> arguments = {})
        : m_msgScope(&messages), m_dlgScope(&dialogs), m_fileScope(&files) {
        QApplication::setQuitOnLastWindowClosed(false);
        theApp.m_arguments = std::move(arguments);
        m_bStarted = theApp.InitInstance() != FALSE;
        if (CMainFrame* pFrame = Frame()) {
            pFrame->activateWindow();
            m_bActive = QTest::qWaitForWindowActive(pFrame);
        }
    }
    ~CRunningApp() {
        if (CMDIFrameWnd* pFrame = AfxGetMainWnd())
            pFrame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        theApp.DeleteTemplates();
    }
    CRunningApp(const CRunningApp&) = delete;
    CRunningApp& operator=(const CRunningApp&) = delete;

    bool Started() const { return m_bStarted && m_bActive; }
    static CMainFrame* Frame() { return static_cast<CMainFrame*>(AfxGetMainWnd()); }
    static CMultiDocTemplate* Template() { return theApp.GetFirstDocTemplate(); }
    static std::vector<CMDIChildWnd*> Children() { return Frame()->GetChildFrames(); }
    static CMDIChildWnd* Active() { return Frame()->MDIGetActive(); }
    // The active window's experiment, or null without a window.
    static CLobuDoc* ActiveDoc() {
        CMDIChildWnd* pFrame = Active();
        return pFrame ? dynamic_cast<CLobuDoc*>(pFrame->GetActiveDocument()) : nullptr;
    }
    // A new experiment in the active window by its key, the dialog answered with these
    // values and no threshold.
    void NewExperiment(const char* points, const char* steps) {
        using H = CScriptedDialogHost;
        dialogs.runs.push_back({{H::TypeText(IDC_POINTS, points), H::TypeText(IDC_STEPS, steps),
                                 H::TypeText(IDC_THRESHOLD, "-1"), H::PressOK()}});
        Key(Qt::Key_X, Qt::ControlModifier);
    }
    static std::size_t DocumentCount() { return Template() ? Template()->GetDocuments().size() : 0; }

    // Lets posted events (deferred deletes, paints) run, then lets the event loop fall
    // idle, so the frame's own idle hook updates buttons, keys and panes.
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QEventLoop loop;
        // Connected after the frame's hook, so it runs once the hook has.
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                         [&loop] { loop.quit(); });
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
        QVERIFY2(loop.exec() == 0, "the event loop never fell idle");
    }

    static QString MainTitle() { return Frame()->windowTitle(); }
    static QStringList ChildTitles() {
        QStringList out;
        for (CMDIChildWnd* p : Children())
            out << p->windowTitle();
        return out;
    }
    static QStringList MenuTitles() {
        QStringList out;
        for (QAction* a : Frame()->menuBar()->actions())
            out << a->text();
        return out;
    }
    static QMenu* Popup(const QString& title) {
        for (QAction* a : Frame()->menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }
    // Opens the pop-up as a click would (its state refreshes), returns the item.
    static QAction* MenuItem(const QString& popup, const QString& item) {
        QMenu* pMenu = Popup(popup);
        if (!pMenu)
            return nullptr;
        emit pMenu->aboutToShow();
        emit pMenu->aboutToHide();
        return ItemOf(pMenu, item);
    }
    // The item of an open menu by its text.
    static QAction* ItemOf(QMenu* pMenu, const QString& item) {
        for (QAction* a : pMenu->actions())
            if (a->text() == item)
                return a;
        return nullptr;
    }
    static QToolBar* ToolBar() { return Frame()->m_wndToolBar.GetWidget(); }
    // The toolbar button of command nID.
    static QAction* Button(UINT nID) {
        for (QAction* a : ToolBar()->actions())
            if (!a->isSeparator() && a->data().toUInt() == nID)
                return a;
        return nullptr;
    }
    static QString StatusText() { return Frame()->GetMessageText(); }

    static void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* pTarget = QApplication::focusWidget() ? QApplication::focusWidget() : Frame();
        QTest::keyClick(pTarget, static_cast<Qt::Key>(key), mods);
        Settle();
    }

private:
    CMessageHostScope m_msgScope;
    CDialogHostScope m_dlgScope;
    CFileDialogHostScope m_fileScope;
    bool m_bStarted = false;
    bool m_bActive = false;
};

// The calendar time a test's experiments seed with, printed so a failure can be
// replayed; EndSeededTest puts the clock and the run's pace back and checks that
// the test left no window.
inline void SeedTheClock(std::uint32_t nSeed) {
    std::printf("seed %u\n", nSeed);
    AfxSetClock([nSeed] { return nSeed; });
}

inline void EndSeededTest() {
    AfxSetClock({});
    theApp.Session().SetRunPace(CSessionSettings::kDefaultRunPace);
    VerifyNoWindowsLeft();
}

inline QString Str(UINT nID) {
    return QString::fromStdString(AfxLoadString(nID));
}

// Answers the parameter dialog with its proposed values.
inline CScriptedDialogHost::Run PressOK() {
    return {{CScriptedDialogHost::PressOK()}};
}

} // namespace shelltest
