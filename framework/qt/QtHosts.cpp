/*
 * Connects the framework's host interfaces to their Qt implementations. AfxInstallQtHosts
 * registers pointers to objects with static lifetime, so they stay valid while the program runs.
 * The timer host is not registered there but handed out by its own getter.
 */
#include "framework/qt/QtHosts.h"

#include "framework/qt/QtDialogHost.h"
#include "framework/qt/QtMessageHost.h"
#include "framework/qt/QtProgressHost.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include "framework/Timer.h"
#include "framework/WaitCursor.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/WinApp.h"

namespace {

// The busy cursor over every window of the application.
class CQtWaitCursorHost : public IWaitCursorHost {
public:
    // Qt stacks override cursors, so every ShowBusy needs its own HideBusy; after two calls, one
    // HideBusy still leaves the busy cursor.
    void ShowBusy() override { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    void HideBusy() override { QApplication::restoreOverrideCursor(); }
};

class CQtTimer : public ITimerImpl {
public:
    explicit CQtTimer(std::function<void()> onTimeout) {
        m_timer.setSingleShot(true);
        // A single-shot QTimer is already inactive when it fires, so the callback may call Start
        // again for another round.
        QObject::connect(&m_timer, &QTimer::timeout, [fn = std::move(onTimeout)] {
            fn();
            // Work from a timer (a run's step) changes what the commands may do.
            if (CMDIFrameWnd* pFrame = AfxGetMainWnd())
                pFrame->DelayUpdateFrameState();
        });
    }
    void Start(int nMilliseconds) override { m_timer.start(nMilliseconds); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class CQtTimerHost : public ITimerHost {
public:
    std::unique_ptr<ITimerImpl> CreateTimer(std::function<void()> onTimeout) override {
        return std::make_unique<CQtTimer>(std::move(onTimeout));
    }
};

CQtDialogHost g_dialogHost;
CQtMessageHost g_messageHost;
CQtWaitCursorHost g_waitCursorHost;

} // namespace

void AfxInstallQtHosts(QWidget* pMainWnd) {
    // A null window keeps the owner set earlier instead of clearing it.
    if (pMainWnd)
        g_dialogHost.SetOwner(pMainWnd);
    AfxSetDialogHost(&g_dialogHost);
    AfxSetMessageHost(&g_messageHost);
    AfxSetWaitCursorHost(&g_waitCursorHost);
    AfxSetProgressHost(&AfxGetQtProgressHost());
}

CQtDialogHost& AfxGetQtDialogHost() {
    return g_dialogHost;
}

ITimerHost& AfxGetQtTimerHost() {
    // Built on the first call, so it does not depend on AfxInstallQtHosts having run.
    static CQtTimerHost host;
    return host;
}
