// One-shot timers that run a function from the event loop, so that work spread
// over time (a run of steps) leaves the window answering between its pieces.
// The toolkit's side is a host; without one a timer never fires.
#pragma once

#include <functional>
#include <memory>
#include <vector>

// What a host makes for each timer.
class ITimerImpl {
public:
    virtual ~ITimerImpl() = default;
    // Runs the timer's function once, nMilliseconds from now (0: as soon as the event
    // loop is free); a timer already waiting starts again.
    virtual void Start(int nMilliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class ITimerHost {
public:
    virtual ~ITimerHost() = default;
    virtual std::unique_ptr<ITimerImpl> CreateTimer(std::function<void()> onTimeout) = 0;
};

// Installs the host for the whole program (null: timers never fire); returns the
// previous one. Timers take their host when first started.
ITimerHost* AfxSetTimerHost(ITimerHost* pHost);

// A timer owned by whatever it calls back: destroying it cancels it, so that no
// call reaches an object gone.
class CTimer {
public:
    explicit CTimer(std::function<void()> onTimeout) : m_onTimeout(std::move(onTimeout)) {}
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    void Start(int nMilliseconds);
    void Stop();
    bool IsActive() const { return m_pImpl && m_pImpl->IsActive(); }

private:
    std::function<void()> m_onTimeout;
    std::unique_ptr<ITimerImpl> m_pImpl;
};

// A host for tests without an event loop: timers fire when the test says.
class CManualTimerHost : public ITimerHost {
public:
    std::unique_ptr<ITimerImpl> CreateTimer(std::function<void()> onTimeout) override;
    // Fires the first active timer, if any; whether one fired.
    bool FireNext();
    // The delay the last start asked for.
    int LastDelay() const { return m_nLastDelay; }

private:
    class CImpl;
    std::vector<CImpl*> m_timers;
    int m_nLastDelay = -1;
};

// Installs a host for the lifetime of a scope.
class CTimerHostScope {
public:
    explicit CTimerHostScope(ITimerHost* pHost) : m_pPrev(AfxSetTimerHost(pHost)) {}
    ~CTimerHostScope() { AfxSetTimerHost(m_pPrev); }
    CTimerHostScope(const CTimerHostScope&) = delete;
    CTimerHostScope& operator=(const CTimerHostScope&) = delete;

private:
    ITimerHost* m_pPrev;
};
