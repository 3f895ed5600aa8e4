// The step's threads: every index handed out exactly once, in ranges, whatever the
// count of threads and of items; a failure on one thread reaches the caller; the
// count the machine allows.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "experiment/StepThreads.h"

namespace {

// Sets the forced count for one test and restores the default after it.
struct CForcedThreads {
    explicit CForcedThreads(int n) { CStepThreads::SetForcedThreads(n); }
    ~CForcedThreads() { CStepThreads::SetForcedThreads(0); }
};

TEST(StepThreadsTest, EveryIndexOnceInRanges) {
    for (const int nThreads : {1, 2, 3, 8}) {
        for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(7),
                                    std::size_t(1000), std::size_t(100003)}) {
            SCOPED_TRACE(testing::Message() << nThreads << " threads, " << n << " items");
            const auto seen = std::make_unique<std::atomic<int>[]>(n + 1);
            std::atomic<bool> bBadRange{false};
            CStepThreads::Shared().For(n, nThreads, [&](std::size_t b, std::size_t e) {
                if (b >= e || e > n)
                    bBadRange = true;
                for (; b < e; ++b)
                    ++seen[b];
            });
            EXPECT_FALSE(bBadRange);
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(seen[i].load(), 1) << "index " << i;
        }
    }
    // The threads are kept: never more than the most a call asked for, less the caller.
    EXPECT_LE(CStepThreads::Shared().GetStartedThreads(), 7);
}

TEST(StepThreadsTest, WorkIsSharedWithTheOtherThreads) {
    // Each range waits until some other range has started, so a pool that left
    // all the work to the caller would never finish: the test would time out.
    std::atomic<int> nStarted{0};
    std::atomic<bool> bOthers{false};
    const std::thread::id caller = std::this_thread::get_id();
    CStepThreads pool;
    pool.For(2, 2, [&](std::size_t, std::size_t) {
        ++nStarted;
        if (std::this_thread::get_id() != caller)
            bOthers = true;
        while (nStarted.load() < 2) {
        }
    });
    EXPECT_TRUE(bOthers);
    EXPECT_EQ(pool.GetStartedThreads(), 1);
}

TEST(StepThreadsTest, AFailureOnAThreadReachesTheCaller) {
    CStepThreads pool;
    std::atomic<int> nCalls{0};
    EXPECT_THROW(pool.For(1000, 3,
                          [&](std::size_t b, std::size_t e) {
                              ++nCalls;
                              if (b <= 500 && 500 < e)
                                  throw std::runtime_error("range with 500");
                          }),
                 std::runtime_error);
    // And the pool still works afterwards.
    std::atomic<std::size_t> nSum{0};
    pool.For(1000, 3, [&](std::size_t b, std::size_t e) { nSum += e - b; });
    EXPECT_EQ(nSum.load(), 1000u);
}

TEST(StepThreadsTest, ThreadsForASizeAndForced) {
    EXPECT_EQ(CStepThreads::ThreadsFor(CStepThreads::kMinPoints - 1), 1);
    EXPECT_EQ(CStepThreads::ThreadsFor(CStepThreads::kMinPoints), CStepThreads::MachineThreads());
    {
        CForcedThreads forced(5);
        EXPECT_EQ(CStepThreads::ThreadsFor(3), 5);
        EXPECT_EQ(CStepThreads::ThreadsFor(10000000), 5);
    }
    EXPECT_EQ(CStepThreads::GetForcedThreads(), 0);
    EXPECT_GE(CStepThreads::MachineThreads(), 1);
    // Never more than the processors this process may run on.
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    EXPECT_LE(CStepThreads::MachineThreads(), CPU_COUNT(&set));
    EXPECT_LE(CStepThreads::MachineThreads(),
              static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

TEST(StepThreadsTest, QuotaAndAffinityBoundTheCount) {
    struct Row {
        const char* name;
        const char* cpuMax;
        const char* quota;
        const char* period;
        int want;
    };
    const Row quotas[] = {
        {"v2 without a limit", "max 100000\n", "", "", 0},
        {"v2 two processors", "200000 100000\n", "", "", 2},
        {"v2 half a processor: one", "50000 100000\n", "", "", 1},
        {"v2 two and a half: three", "250000 100000\n", "", "", 3},
        {"v2 malformed", "lots\n", "", "", 0},
        {"v1 without a limit", "", "-1\n", "100000\n", 0},
        {"v1 four processors", "", "400000\n", "100000\n", 4},
        {"v1 period missing", "", "400000\n", "", 0},
        {"nothing readable", "", "", "", 0},
    };
    for (const Row& r : quotas)
        EXPECT_EQ(CStepThreads::QuotaThreads(r.cpuMax, r.quota, r.period), r.want) << r.name;

    struct Allowed {
        const char* name;
        unsigned nHardware;
        int nAffinity, nQuota, want;
    };
    const Allowed allowed[] = {
        {"the processors alone", 16, 0, 0, 16},
        {"affinity of 3", 16, 3, 0, 3},
        {"quota of 2", 16, 16, 2, 2},
        {"quota above the affinity", 16, 4, 8, 4},
        {"processors unknown, affinity 6", 0, 6, 0, 6},
        {"nothing known", 0, 0, 0, 1},
    };
    for (const Allowed& a : allowed)
        EXPECT_EQ(CStepThreads::ThreadsAllowed(a.nHardware, a.nAffinity, a.nQuota), a.want) << a.name;
}

} // namespace
