// Long work in the window: Qt's progress box with Cancel, shown once the work has
// lasted about half a second, over a window that keeps repainting meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include "framework/Progress.h"

class CQtProgressHost : public IProgressHost {
public:
    ~CQtProgressHost() override;
    void Begin(const std::string& strText) override;
    bool Update(CProgress& scope, double dDone) override;
    void End() override;

    // How long work runs before the box appears, in milliseconds.
    static constexpr int kDefaultShowAfterMs = 500;
    static void SetShowAfter(int nMilliseconds);
    // The box while it is shown (null otherwise).
    QProgressDialog* GetDialog() const { return m_pDialog; }

private:
    QString m_text;
    QElapsedTimer m_started;
    QElapsedTimer m_lastEvents;
    QPointer<QProgressDialog> m_pDialog;
    bool m_bCancelled = false;
};

CQtProgressHost& AfxGetQtProgressHost();
