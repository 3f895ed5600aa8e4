/*
 * Splits a range of points over a pool of helper threads plus the calling thread, and works out
 * how many threads a job should get. Run publishes the call under m_mutex, raises m_nGeneration
 * and wakes the helpers. Each helper sits in Loop until it sees a new generation; helpers and
 * caller then take chunks in Work from the shared counter m_nNext. Run leaves only after the
 * helpers that joined have reported back, and hands on the first exception caught.
 */
#include "experiment/search/StepThreads.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/Cgroups.h"

namespace {

std::atomic<int> g_nForced{0};

} // namespace

int CStepThreads::CgroupQuotaThreads(const std::string& strSelfCgroup, const std::string& strCgroupRoot) {
    return CCgroups(System(), strSelfCgroup, strCgroupRoot).QuotaProcessors();
}

CStepThreads& CStepThreads::Shared() {
    static CStepThreads threads;
    return threads;
}

int CStepThreads::QuotaThreads(const std::string& strCpuMax, const std::string& strQuota,
                               const std::string& strPeriod) {
    return CCgroups::QuotaProcessors(strCpuMax, strQuota, strPeriod);
}

int CStepThreads::ThreadsAllowed(unsigned nHardware, int nAffinity, int nQuota) {
    // An unknown processor count becomes 2^20, so the limits that are known win; the same cap
    // keeps the cast to int in range. 8 processors, an affinity of 4 and a quota of 2 give 2.
    int n = nHardware > 0 ? static_cast<int>(std::min(nHardware, 1u << 20)) : 1 << 20;
    if (nAffinity > 0)
        n = std::min(n, nAffinity);
    if (nQuota > 0)
        n = std::min(n, nQuota);
    // Nothing known at all: the caller's thread alone.
    return nHardware == 0 && nAffinity <= 0 && nQuota <= 0 ? 1 : std::max(n, 1);
}

int CStepThreads::MachineThreads(const CSystem& system) {
    return ThreadsAllowed(system.Processors(), system.AffinityProcessors(), system.QuotaProcessors());
}

int CStepThreads::MachineThreads() {
    if (SystemIsPlayed())
        return MachineThreads(System());
    static const int n = MachineThreads(System());
    return n;
}

void CStepThreads::SetForcedThreads(int nThreads) {
    g_nForced = std::max(nThreads, 0);
}

int CStepThreads::GetForcedThreads() {
    return g_nForced;
}

int CStepThreads::ThreadsFor(std::size_t nPoints) {
    if (const int nForced = g_nForced)
        return nForced;
    return nPoints < kMinPoints ? 1 : MachineThreads();
}

CStepThreads::~CStepThreads() {
    {
        // Set under the lock, so that a helper between testing its condition and falling asleep
        // cannot miss the stop.
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_cvWork.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

int CStepThreads::GetStartedThreads() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

void CStepThreads::Work(RangeFn pFn, void* pContext) {
    try {
        for (;;) {
            // The counter may run past the end, which is harmless: 10 points in chunks of 3 go out
            // as 0-3, 3-6, 6-9 and 9-10, and the next taker gets 12 and leaves.
            const std::size_t b = m_nNext.fetch_add(m_nChunk);
            if (b >= m_nCount)
                return;
            pFn(pContext, b, std::min(m_nCount, b + m_nChunk));
        }
    } catch (...) {
        std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = std::current_exception();
        // What is left is skipped: the call fails as a whole.
        m_nNext = m_nCount;
    }
}

void CStepThreads::Loop(int nIndex) {
    std::uint64_t nSeen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Comparing generations, not just waiting for a signal, lets a helper that was not yet
        // asleep, or was started by this very call, still find the work.
        m_cvWork.wait(lock, [&] { return m_bStop || m_nGeneration != nSeen; });
        if (m_bStop)
            return;
        nSeen = m_nGeneration;
        // A helper beyond the call's number is not counted in m_nPending, so it must not work or
        // count down.
        if (nIndex >= m_nHelpers)
            continue;
        const RangeFn pFn = m_pFn;
        void* const pContext = m_pContext;
        lock.unlock();
        Work(pFn, pContext);
        lock.lock();
        if (--m_nPending == 0)
            m_cvDone.notify_one();
    }
}

void CStepThreads::Run(std::size_t n, int nThreads, RangeFn pFn, void* pContext) {
    std::unique_lock run(m_runMutex, std::try_to_lock);
    if (!run.owns_lock()) {
        pFn(pContext, 0, n);
        return;
    }
    // For passes at least 2 threads and 2 points, so neither subtraction wraps; no more threads
    // are used than there are points.
    const int nHelpers =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(nThreads) - 1, n - 1));
    {
        std::lock_guard lock(m_mutex);
        while (static_cast<int>(m_threads.size()) < nHelpers) {
            try {
                const int nIndex = static_cast<int>(m_threads.size());
                m_threads.emplace_back([this, nIndex] { Loop(nIndex); });
            } catch (const std::system_error&) {
                break; // the threads there are do it
            }
        }
        // A few ranges a thread, so that one slowed by other programs holds up no one.
        const std::size_t nParts = static_cast<std::size_t>(nHelpers + 1) * 4;
        m_pFn = pFn;
        m_pContext = pContext;
        m_nHelpers = std::min(nHelpers, static_cast<int>(m_threads.size()));
        m_nPending = m_nHelpers;
        m_nCount = n;
        // Rounded up, so the parts cover everything: 100 points with 3 helpers make 16 parts,
        // hence chunks of 7.
        m_nChunk = std::max<std::size_t>((n + nParts - 1) / nParts, 1);
        m_nNext = 0;
        m_error = nullptr;
        ++m_nGeneration;
    }
    m_cvWork.notify_all();
    Work(pFn, pContext);
    std::exception_ptr error;
    {
        std::unique_lock lock(m_mutex);
        // pContext points at the caller's function object and the call's fields are shared, so
        // both must stay untouched until the last helper is done.
        m_cvDone.wait(lock, [&] { return m_nPending == 0; });
        error = std::exchange(m_error, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}
