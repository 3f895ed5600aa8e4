// The step's threads: every index handed out exactly once, in ranges, whatever the
// count of threads and of items; a failure on one thread reaches the caller; the
// count the machine allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "experiment/search/StepThreads.h"
#include "tests/unit/ScratchFolder.h"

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
            // A pool of its own: the process's pool keeps what other tests started.
            CStepThreads pool;
            const auto seen = std::make_unique<std::atomic<int>[]>(n + 1);
            std::atomic<bool> bBadRange{false};
            pool.For(n, nThreads, [&](std::size_t b, std::size_t e) {
                if (b >= e || e > n)
                    bBadRange = true;
                for (; b < e; ++b)
                    ++seen[b];
            });
            EXPECT_FALSE(bBadRange);
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(seen[i].load(), 1) << "index " << i;
            // Never a thread more than there are items for, the caller among them.
            const std::size_t nHelpers =
                nThreads <= 1 || n < 2 ? 0 : std::min<std::size_t>(nThreads - 1, n - 1);
            EXPECT_EQ(pool.GetStartedThreads(), static_cast<int>(nHelpers));
            // And kept: the same call again starts none.
            pool.For(n, nThreads, [](std::size_t, std::size_t) {});
            EXPECT_EQ(pool.GetStartedThreads(), static_cast<int>(nHelpers));
        }
    }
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

// Cgroup trees laid out in a folder as the kernel shows them: the least quota of
// the process's cgroup and every one above it counts, in either version.
TEST(StepThreadsTest, LeastQuotaOfNestedCgroups) {
    struct Row {
        const char* name;
        const char* self; // as /proc/self/cgroup
        std::vector<std::pair<std::string, std::string>> files;
        int want;
    };
    const Row rows[] = {
        {"v2: the parent's is least",
         "0::/a/b/c\n",
         {{"a/cpu.max", "200000 100000\n"},
          {"a/b/cpu.max", "800000 100000\n"},
          {"a/b/c/cpu.max", "max 100000\n"}},
         2},
        {"v2: the own is least",
         "0::/a/b\n",
         {{"cpu.max", "900000 100000\n"},
          {"a/cpu.max", "400000 100000\n"},
          {"a/b/cpu.max", "150000 100000\n"}},
         2},
        {"v2: none set", "0::/a\n", {{"a/cpu.max", "max 100000\n"}}, 0},
        {"v1: cpu with cpuacct, the grandparent's",
         "5:memory:/a/b\n4:cpu,cpuacct:/a/b\n",
         {{"cpu,cpuacct/a/cpu.cfs_quota_us", "300000\n"},
          {"cpu,cpuacct/a/cpu.cfs_period_us", "100000\n"},
          {"cpu,cpuacct/a/b/cpu.cfs_quota_us", "-1\n"},
          {"cpu,cpuacct/a/b/cpu.cfs_period_us", "100000\n"},
          // Another controller's files say nothing of the processors.
          {"memory/a/b/cpu.max", "100000 100000\n"}},
         3},
        {"v1: the cpu folder alone",
         "1:cpu:/x\n",
         {{"cpu/x/cpu.cfs_quota_us", "500000\n"},
          {"cpu/x/cpu.cfs_period_us", "100000\n"},
          {"cpu/cpu.cfs_quota_us", "700000\n"},
          {"cpu/cpu.cfs_period_us", "100000\n"}},
         5},
        {"no cgroup file", nullptr, {}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CScratchFolder tree("lobu-cgroups");
        const std::string root = tree.Path().string();
        const std::string self = root + "/self";
        if (r.self)
            std::ofstream(self) << r.self;
        for (const auto& [path, text] : r.files) {
            const std::string full = root + "/root/" + path;
            std::filesystem::create_directories(std::filesystem::path(full).parent_path());
            std::ofstream(full) << text;
        }
        EXPECT_EQ(CStepThreads::CgroupQuotaThreads(self, root + "/root"), r.want);
    }
}

// The same with the kernel's own cgroups, where this process may make them: three
// processors above two above none; a child process enters the innermost.
TEST(StepThreadsTest, LeastQuotaOfCgroupsTheTestMakes) {
    std::ifstream selfFile("/proc/self/cgroup");
    std::string line, base, quotaFile;
    while (std::getline(selfFile, line)) {
        const auto c1 = line.find(':'), c2 = line.find(':', c1 + 1);
        if (c1 == std::string::npos || c2 == std::string::npos)
            continue;
            // GCC 12 at -O3 takes the literal prepended to a temporary string for a copy of 2^63
            // overlapping bytes: a false positive of -Wrestrict (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        const std::string controllers = "," + line.substr(c1 + 1, c2 - c1 - 1) + ",";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        const std::string path = line.substr(c2 + 1);
        if (controllers.find(",cpu,") != std::string::npos) {
            base = "/sys/fs/cgroup/" + line.substr(c1 + 1, c2 - c1 - 1) + path;
            break;
        }
        if (controllers == ",," && base.empty())
            base = "/sys/fs/cgroup" + path;
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string top = base + "/lobu-test-" + std::to_string(::getpid());
    const std::string cgroups[] = {top, top + "/two", top + "/two/none"};
    auto setQuota = [](const std::string& dir, const char* v1, const char* v2) {
        if (std::filesystem::exists(dir + "/cpu.max"))
            return bool(std::ofstream(dir + "/cpu.max") << v2 << std::flush);
        return bool(std::ofstream(dir + "/cpu.cfs_quota_us") << v1 << std::flush);
    };
    struct Remove {
        const std::string* p;
        ~Remove() {
            for (int i = 2; i >= 0; --i)
                ::rmdir(p[i].c_str());
        }
    } remove{cgroups};
    for (const std::string& dir : cgroups)
        if (::mkdir(dir.c_str(), 0755) != 0)
            GTEST_SKIP() << "cannot make a cgroup at " << dir << ": " << std::strerror(errno);
    if (!setQuota(top, "300000", "300000 100000") || !setQuota(cgroups[1], "200000", "200000 100000"))
        GTEST_SKIP() << "cannot set a CPU quota under " << base;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool bIn = bool(std::ofstream(cgroups[2] + "/cgroup.procs") << ::getpid() << std::flush);
        ::_exit(bIn ? CStepThreads::CgroupQuotaThreads("/proc/self/cgroup", "/sys/fs/cgroup") : 100);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
