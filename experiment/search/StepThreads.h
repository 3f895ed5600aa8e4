// The threads that share a large step's searches and the reading of a large points
// file over ranges of points. Each point's answer depends on that point alone, so
// who computes it changes nothing; what is added up is added by the caller, in
// order. Started on first use and kept for the life of the process: starting
// threads for every step would cost more than a small step takes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/System.h"

class CStepThreads {
public:
    // Below this many points one thread is faster: waking the others costs more
    // than they save. On a shared 2-processor virtual machine a wake-up cost 0.3 to
    // 0.6 ms and two threads first won at 16000 points (bench_StepBench's
    // BM_OneStepThreads); twice that, for the cheaper searches of small codebooks.
    static constexpr std::size_t kMinPoints = 32768;

    // The process's threads.
    static CStepThreads& Shared();

    // What the machine gives this process: its processors, those its affinity
    // allows, and its cgroup's CPU quota, whichever is least; at least 1. Read once
    // from the system; every time from a machine a test plays.
    static int MachineThreads();
    static int MachineThreads(const CSystem& system);
    // The least of the processors (nHardware, 0: unknown), those the affinity allows
    // (nAffinity, 0: unknown) and the CPU quota in whole processors (nQuota, 0: none).
    static int ThreadsAllowed(unsigned nHardware, int nAffinity, int nQuota);
    // A cgroup's CPU quota in processors, rounded up: from cpu.max (version 2: "max
    // 100000" or "QUOTA PERIOD"), else from cpu.cfs_quota_us and cpu.cfs_period_us
    // (version 1; a quota of -1 is none), as read; 0 where none is set or readable.
    static int QuotaThreads(const std::string& strCpuMax, const std::string& strQuota,
                            const std::string& strPeriod);
    // The least quota of the cpu cgroups that strSelfCgroup (as /proc/self/cgroup)
    // names and of those above them, read under strCgroupRoot (as /sys/fs/cgroup);
    // 0 where none is set.
    static int CgroupQuotaThreads(const std::string& strSelfCgroup, const std::string& strCgroupRoot);

    // 0 (the default): threads above kMinPoints, as many as MachineThreads. n > 0:
    // n threads at every size (1: the caller's alone). For tests and lobu-run's
    // LOBU_THREADS.
    static void SetForcedThreads(int nThreads);
    static int GetForcedThreads();
    // How many threads work on nPoints points.
    static int ThreadsFor(std::size_t nPoints);

    CStepThreads() = default;
    ~CStepThreads();
    CStepThreads(const CStepThreads&) = delete;
    CStepThreads& operator=(const CStepThreads&) = delete;

    // Calls f(begin, end) over consecutive ranges covering [0, n), on up to nThreads
    // threads, the caller's among them; returns when all are done, rethrowing the
    // first exception one threw. With one thread, or while another call runs, the
    // caller does it all, in order.
    template <class F> void For(std::size_t n, int nThreads, F&& f) {
        using Fn = std::remove_reference_t<F>;
        if (nThreads <= 1 || n < 2) {
            if (n > 0)
                f(std::size_t(0), n);
            return;
        }
        Run(
            n, nThreads, [](void* p, std::size_t b, std::size_t e) { (*static_cast<Fn*>(p))(b, e); },
            const_cast<void*>(static_cast<const void*>(&f)));
    }

    // Threads started so far, besides the callers'.
    int GetStartedThreads() const;

private:
    using RangeFn = void (*)(void*, std::size_t, std::size_t);
    void Run(std::size_t n, int nThreads, RangeFn pFn, void* pContext);
    void Work(RangeFn pFn, void* pContext);
    void Loop(int nIndex);

    std::mutex m_runMutex; // one call at a time
    mutable std::mutex m_mutex;
    std::condition_variable m_cvWork, m_cvDone;
    std::vector<std::thread> m_threads;
    bool m_bStop = false;
    std::uint64_t m_nGeneration = 0;
    // The call being worked on.
    RangeFn m_pFn = nullptr;
    void* m_pContext = nullptr;
    int m_nHelpers = 0; // threads with an index below this join in
    int m_nPending = 0; // of them, still working
    std::size_t m_nCount = 0, m_nChunk = 0;
    std::atomic<std::size_t> m_nNext{0};
    std::exception_ptr m_error;
};
