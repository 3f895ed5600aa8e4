#include "framework/qt/QtProgressHost.h"

#include <QApplication>
#include <QProgressDialog>
#include <cmath>

#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/Translation.h"
#include "framework/qt/WinApp.h"

namespace {
int g_nShowAfterMs = CQtProgressHost::kDefaultShowAfterMs;
// Often enough that the box and the windows answer at once; rarely enough to cost nothing.
constexpr int kEventsEveryMs = 40;
constexpr int kSteps = 1000;
} // namespace

CQtProgressHost::~CQtProgressHost() {
    delete m_pDialog;
}

void CQtProgressHost::SetShowAfter(int nMilliseconds) {
    g_nShowAfterMs = nMilliseconds < 0 ? 0 : nMilliseconds;
}

void CQtProgressHost::Begin(const std::string& strText) {
    m_text = QString::fromStdString(strText);
    m_bCancelled = false;
    m_started.start();
}

bool CQtProgressHost::Update(CProgress& scope, double dDone) {
    if (m_bCancelled)
        return false;
    if (!m_pDialog) {
        if (m_started.elapsed() < g_nShowAfterMs)
            return true;
        // From here on the window repaints while the work goes on: it must not
        // paint a document half changed, and nothing else may reach it.
        scope.FreezeViews();
        auto* pDialog = new QProgressDialog(m_text, AfxTrQ("Progress", "Cancel"), 0, kSteps, AfxGetMainWnd());
        pDialog->setObjectName(QStringLiteral("LongWorkProgress"));
        pDialog->setWindowTitle(QStringLiteral("lobu"));
        pDialog->setWindowModality(Qt::ApplicationModal);
        pDialog->setAutoClose(false);
        pDialog->setAutoReset(false);
        pDialog->setMinimumDuration(0);
        m_pDialog = pDialog;
        m_pDialog->show();
        m_lastEvents.invalidate();
    }
    if (dDone < 0) {
        m_pDialog->setRange(0, 0); // a busy bar
    } else {
        m_pDialog->setRange(0, kSteps);
        m_pDialog->setValue(static_cast<int>(std::lround(dDone * kSteps)));
    }
    if (!m_lastEvents.isValid() || m_lastEvents.elapsed() >= kEventsEveryMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventsEveryMs / 2);
        m_lastEvents.start();
    }
    if (m_pDialog && m_pDialog->wasCanceled())
        m_bCancelled = true;
    return !m_bCancelled;
}

void CQtProgressHost::End() {
    if (!m_pDialog)
        return;
    delete m_pDialog;
    m_pDialog = nullptr;
    // The main window takes the keyboard back, also where no window manager hands it back.
    if (QWidget* pOwner = AfxGetMainWnd(); pOwner && pOwner->isVisible())
        pOwner->activateWindow();
}

CQtProgressHost& AfxGetQtProgressHost() {
    static CQtProgressHost host;
    return host;
}
