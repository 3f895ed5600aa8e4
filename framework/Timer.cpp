/*
 * Connects timers to an installed host and supplies a host that is fired by hand. A CTimer creates
 * its implementation on the first Start that finds a host, and keeps it from then on, even if
 * another host is installed later.
 */
#include "framework/Timer.h"

#include <algorithm>

namespace {
ITimerHost* g_pTimerHost = nullptr;
} // namespace

ITimerHost* AfxSetTimerHost(ITimerHost* pHost) {
    ITimerHost* pPrev = g_pTimerHost;
    g_pTimerHost = pHost;
    return pPrev;
}

void CTimer::Start(int nMilliseconds) {
    if (!m_pImpl && g_pTimerHost)
        m_pImpl = g_pTimerHost->CreateTimer([this] { m_onTimeout(); });
    if (m_pImpl)
        m_pImpl->Start(nMilliseconds);
}

void CTimer::Stop() {
    if (m_pImpl)
        m_pImpl->Stop();
}

class CManualTimerHost::CImpl : public ITimerImpl {
public:
    CImpl(CManualTimerHost& host, std::function<void()> onTimeout)
        : m_host(host), m_onTimeout(std::move(onTimeout)) {
        // The host holds plain pointers; the destructor takes this one out again, so the host must
        // outlive its timers.
        m_host.m_timers.push_back(this);
    }
    ~CImpl() override { std::erase(m_host.m_timers, this); }
    void Start(int nMilliseconds) override {
        m_host.m_nLastDelay = nMilliseconds;
        m_bActive = true;
    }
    void Stop() override { m_bActive = false; }
    bool IsActive() const override { return m_bActive; }
    void Fire() {
        // Cleared before the call, so that the function can start the timer again.
        m_bActive = false;
        m_onTimeout();
    }

private:
    CManualTimerHost& m_host;
    std::function<void()> m_onTimeout;
    bool m_bActive = false;
};

std::unique_ptr<ITimerImpl> CManualTimerHost::CreateTimer(std::function<void()> onTimeout) {
    return std::make_unique<CImpl>(*this, std::move(onTimeout));
}

bool CManualTimerHost::FireNext() {
    for (CImpl* p : m_timers)
        if (p->IsActive()) {
            p->Fire();
            // Leaves the loop at once, since the function may have created or destroyed timers and
            // so changed m_timers.
            return true;
        }
    return false;
}
