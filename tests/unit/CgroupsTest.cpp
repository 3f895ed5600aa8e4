// The cgroup reader: the figures of its files, sound or damaged, and the trees of
// cgroups a process lies in, in either version, as files a played machine shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "PlayedMachine.h"
#include "platform/Cgroups.h"

namespace {

// Memory files hold bytes while the expected room is written in MiB: 8388608 less 4194304 is 4 *
// kMiB. The 64-bit type makes those products match the figures they are compared with.
constexpr std::uint64_t kMiB = 1024 * 1024;

// Each text goes through both readings. Number gives the figure as it stands; Limit also gives
// nothing from 2^62 upwards. So 4611686018427387904, which is 2^62, is a number but no limit, and
// one less is both.
TEST(CgroupsTest, FiguresOfOneFile) {
    struct Row {
        const char* text;
        // An empty optional means that the text holds no usable figure. It is not the same as 0:
        // the text "0" must give 0 in both readings.
        std::optional<std::uint64_t> number, limit;
    };
    // The rows fix where a figure may start and end. Blanks and tabs before it are skipped, but a
    // line end is not, so a figure on the second line does not count. Whatever follows the digits
    // after a blank is ignored. A sign, even a plus, makes the text no figure, and one too large
    // for 64 bits gives nothing rather than a wrapped value.
    const Row rows[] = {
        {"536870912\n", 536870912, 536870912},
        {"  \t42\n", 42, 42},
        {"0\n", 0, 0},
        {"268435456 and more", 268435456, 268435456},
        {"max\n", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"\n", std::nullopt, std::nullopt},
        {"\n5\n", std::nullopt, std::nullopt},
        {"-1\n", std::nullopt, std::nullopt},
        {"+5\n", std::nullopt, std::nullopt},
        {"lots\n", std::nullopt, std::nullopt},
        // The first version's "unlimited", and the least figure that means none.
        {"9223372036854771712\n", 9223372036854771712u, std::nullopt},
        {"4611686018427387904\n", 4611686018427387904u, std::nullopt},
        {"4611686018427387903\n", 4611686018427387903u, 4611686018427387903u},
        // One past what 64 bits hold.
        {"18446744073709551616\n", std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        // The quotes in the message let a failing row with an empty or blank text be recognised.
        EXPECT_EQ(CCgroups::Number(r.text), r.number) << '"' << r.text << '"';
        EXPECT_EQ(CCgroups::Limit(r.text), r.limit) << '"' << r.text << '"';
    }
}

// The quota divided by the period is rounded up to whole processors: 100001 / 100000 gives 2, and
// 1000 / 100000 gives 1, so a small share never becomes 0.
TEST(CgroupsTest, ProcessorsOfAQuota) {
    struct Row {
        const char* name;
        const char* cpuMax;
        const char* quota;
        const char* period;
        // 0 stands for no limit, which is also the answer for a missing, damaged or zero figure.
        int want;
    };
    // The second version keeps quota and period in one text, the first in two, so a row leaves the
    // texts of the other version empty. The row that fills all three expects 3 from cpuMax, not
    // the 1 that the older pair would give. A quota of 2^62 counts as none and gives 0; one less
    // is a real limit, and its huge quotient is cut to kMaxProcessors.
    const Row rows[] = {
        {"v2 one processor", "100000 100000\n", "", "", 1},
        {"v2 a hair above one: two", "100001 100000\n", "", "", 2},
        {"v2 a small part: one", "1000 100000\n", "", "", 1},
        {"v2 no limit", "max 100000\n", "", "", 0},
        {"v2 no period", "200000\n", "", "", 0},
        {"v2 a period of 0", "200000 0\n", "", "", 0},
        {"v2 a quota of 0", "0 100000\n", "", "", 0},
        {"v2 damaged quota", "abc 100000\n", "", "", 0},
        {"v2 damaged period", "200000 abc\n", "", "", 0},
        {"v2 a quota that means none", "4611686018427387904 1\n", "", "", 0},
        {"v2 more processors than any machine", "4611686018427387903 1\n", "", "", CCgroups::kMaxProcessors},
        {"v2 wins over v1", "300000 100000\n", "100000\n", "100000\n", 3},
        {"v1 six processors", "", "600000\n", "100000\n", 6},
        {"v1 no limit", "", "-1\n", "100000\n", 0},
        {"v1 no period", "", "600000\n", "", 0},
        {"v1 damaged", "", "six\n", "100000\n", 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CCgroups::QuotaProcessors(r.cpuMax, r.quota, r.period), r.want) << r.name;
}

// Trees of cgroups under a mount at /cg, the process's list at /self.
TEST(CgroupsTest, TheLeastOfEveryCgroupAbove) {
    struct Row {
        const char* name;
        // Empty optional: the list does not exist. An empty string is a list that exists without
        // lines. Both must give no limits, even with limit files at the mount's root.
        std::optional<std::string> self;
        std::map<std::string, std::string> files; // under /cg
        // The least of limit minus usage over the cgroups that count. Nothing means no limit was
        // found, while 0 means a limit that is already used up.
        std::optional<std::uint64_t> memoryRoom;
        int quota;
    };
    // The first row traced: the own cgroup has 536870912 - 104857600 bytes left, 412 MiB, and its
    // parent 314572800 - 209715200, 100 MiB, so the parent decides. For processors the own says
    // max, the parent 2.5, rounded up to 3, and the root 8, so the answer is 3.
    const Row rows[] = {
        {"v2: memory and processors of the own and the parents'",
         "0::/a/b\n",
         {{"/a/b/memory.max", "536870912\n"},
          {"/a/b/memory.current", "104857600\n"},
          {"/a/memory.max", "314572800\n"},
          {"/a/memory.current", "209715200\n"},
          {"/a/b/cpu.max", "max 100000\n"},
          {"/a/cpu.max", "250000 100000\n"},
          {"/cpu.max", "800000 100000\n"}},
         100 * kMiB,
         3},
        {"v2: a parent without limits, the own with",
         "0::/a/b\n",
         {{"/a/b/memory.max", "134217728\n"},
          {"/a/b/memory.current", "0\n"},
          {"/a/memory.max", "max\n"},
          {"/a/memory.current", "999999999\n"}},
         128 * kMiB,
         0},
        {"v2: a trailing slash and a colon in the path",
         "0::/a:b/\n",
         {{"/a:b/memory.max", "1048576\n"},
          {"/a:b/memory.current", "0\n"},
          {"/a:b/cpu.max", "200000 100000\n"}},
         1 * kMiB,
         2},
        {"v2 at the root of the mount",
         "0::/\n",
         {{"/memory.max", "2097152\n"}, {"/memory.current", "1048576\n"}, {"/cpu.max", "50000 100000\n"}},
         1 * kMiB,
         1},
        {"v2: the usage above the limit leaves no room",
         "0::/a\n",
         {{"/a/memory.max", "1048576\n"}, {"/a/memory.current", "2097152\n"}},
         0,
         0},
        {"v2: a damaged usage leaves that cgroup out",
         "0::/a/b\n",
         {{"/a/b/memory.max", "1048576\n"},
          {"/a/b/memory.current", "much\n"},
          {"/a/memory.max", "4194304\n"},
          {"/a/memory.current", "0\n"}},
         4 * kMiB,
         0},
        {"v2: a missing usage leaves that cgroup out",
         "0::/a\n",
         {{"/a/memory.max", "1048576\n"}},
         std::nullopt,
         0},
        {"v2: the first version's files are not read",
         "0::/a\n",
         {{"/a/memory.limit_in_bytes", "1048576\n"},
          {"/a/memory.usage_in_bytes", "0\n"},
          {"/a/cpu.cfs_quota_us", "100000\n"},
          {"/a/cpu.cfs_period_us", "100000\n"}},
         std::nullopt,
         0},
        {"v1: each controller in its own folder",
         "9:name=systemd:/\n4:memory:/job\n2:cpuacct:/\n1:cpu:/job\n0::/\n",
         {{"/memory/job/memory.limit_in_bytes", "8388608\n"},
          {"/memory/job/memory.usage_in_bytes", "4194304\n"},
          {"/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/memory/memory.usage_in_bytes", "1048576\n"},
          {"/cpu/job/cpu.cfs_quota_us", "150000\n"},
          {"/cpu/job/cpu.cfs_period_us", "100000\n"},
          {"/cpu/cpu.cfs_quota_us", "-1\n"},
          {"/cpu/cpu.cfs_period_us", "100000\n"}},
         4 * kMiB,
         2},
        {"v1: controllers together, found by their list",
         "3:cpu,cpuacct,memory:/box\n",
         {{"/cpu,cpuacct,memory/box/memory.limit_in_bytes", "2097152\n"},
          {"/cpu,cpuacct,memory/box/memory.usage_in_bytes", "0\n"},
          {"/cpu,cpuacct,memory/box/cpu.cfs_quota_us", "400000\n"},
          {"/cpu,cpuacct,memory/box/cpu.cfs_period_us", "100000\n"}},
         2 * kMiB,
         4},
        {"v1: controllers together, found by their name",
         "3:cpu,memory:/box\n",
         {{"/memory/box/memory.limit_in_bytes", "3145728\n"},
          {"/memory/box/memory.usage_in_bytes", "0\n"},
          {"/cpu/box/cpu.cfs_quota_us", "700000\n"},
          {"/cpu/box/cpu.cfs_period_us", "100000\n"}},
         3 * kMiB,
         7},
        {"v1: another controller's folder says nothing",
         "4:memory:/a\n5:cpuset:/a\n",
         {{"/memory/a/cpu.cfs_quota_us", "100000\n"},
          {"/memory/a/cpu.cfs_period_us", "100000\n"},
          {"/cpuset/a/cpu.cfs_quota_us", "100000\n"},
          {"/cpuset/a/cpu.cfs_period_us", "100000\n"},
          {"/memory/a/memory.max", "1048576\n"},
          {"/memory/a/memory.current", "0\n"}},
         std::nullopt,
         0},
        {"v1 and v2 in one list: the least of both",
         "4:memory:/a\n0::/b\n",
         {{"/memory/a/memory.limit_in_bytes", "8388608\n"},
          {"/memory/a/memory.usage_in_bytes", "0\n"},
          {"/b/memory.max", "6291456\n"},
          {"/b/memory.current", "0\n"}},
         6 * kMiB,
         0},
        {"damaged lines are passed over",
         "garbage\n4:memory\n\n5::/x\n4:memoryx:/y\n:::\n0::/a\n",
         {{"/x/memory.max", "1024\n"},
          {"/x/memory.current", "0\n"},
          {"/memoryx/y/memory.limit_in_bytes", "1024\n"},
          {"/memoryx/y/memory.usage_in_bytes", "0\n"},
          {"/memory/y/memory.limit_in_bytes", "1024\n"},
          {"/memory/y/memory.usage_in_bytes", "0\n"},
          {"/a/memory.max", "5242880\n"},
          {"/a/memory.current", "0\n"}},
         5 * kMiB,
         0},
        {"a list without its last line's end", "0::/a", {{"/a/cpu.max", "300000 100000"}}, std::nullopt, 3},
        {"an empty list", "", {{"/memory.max", "1024\n"}, {"/memory.current", "0\n"}}, std::nullopt, 0},
        {"no list at all",
         std::nullopt,
         {{"/memory.max", "1024\n"}, {"/memory.current", "0\n"}},
         std::nullopt,
         0},
    };
    for (const Row& r : rows) {
        // A new machine for each row, so that no file of an earlier row can supply a limit.
        CPlayedMachine machine;
        // Without a list the entry is left out altogether; storing an empty text would turn this
        // case into that of the empty list.
        if (r.self)
            machine.files["/self"] = *r.self;
        for (const auto& [path, text] : r.files)
            machine.files["/cg" + path] = text;
        const CCgroups cgroups(machine, "/self", "/cg");
        // The optionals are compared whole, so a room of 0 does not pass for no limit.
        EXPECT_EQ(cgroups.MemoryRoom(), r.memoryRoom) << r.name;
        EXPECT_EQ(cgroups.QuotaProcessors(), r.quota) << r.name;
    }
}

// Without paths of its own the reader looks where Linux shows the cgroups.
TEST(CgroupsTest, ReadsWhereLinuxShowsThem) {
    CPlayedMachine machine;
    // Memory is limited only in the first version's tree and processors only in the second's, so
    // the two answers depend on different lines of the list.
    machine.files = {{"/proc/self/cgroup", "4:memory:/m\n0::/u\n"},
                     {"/sys/fs/cgroup/memory/m/memory.limit_in_bytes", "7340032\n"},
                     {"/sys/fs/cgroup/memory/m/memory.usage_in_bytes", "1048576\n"},
                     {"/sys/fs/cgroup/u/cpu.max", "500000 100000\n"}};
    // No paths are passed here. If either default differed from the places above, the reader would
    // find no limits and both checks would fail.
    const CCgroups cgroups(machine);
    // 7340032 - 1048576 = 6291456 bytes, 6 MiB.
    EXPECT_EQ(cgroups.MemoryRoom(), 6 * kMiB);
    EXPECT_EQ(cgroups.QuotaProcessors(), 5);
}

} // namespace
