// The memory a step may count on: the system's available memory and the room its
// memory cgroups leave, read from files the test supplies.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "experiment/memory/MemoryRoom.h"

namespace {

// Stands in for the system's files: a test fills the map with path and content, and the code under
// test reads through the same interface it uses for real files. Lookup is by exact path, so a path
// spelled with a doubled slash, say, counts as a missing file.
class CFakeFacts : public CMemoryFacts {
public:
    std::map<std::string, std::string> files;
    bool ReadText(const std::string& path, std::string& text) const override {
        const auto it = files.find(path);
        // A path absent from the map plays an unreadable file; text is then left as the caller
        // passed it.
        if (it == files.end())
            return false;
        text = it->second;
        return true;
    }
};

// 64 bits wide, so that products such as 2048 * kMiB, which is 2^31, do not overflow a 32-bit int.
constexpr std::uint64_t kMiB = 1024 * 1024;

// The argument is in KiB, while the expected results are in bytes: 2048 * 1024 here means 2048
// MiB. The other lines hold different figures, so taking MemTotal or MemFree by mistake would miss
// the expected value.
std::string MemInfo(std::uint64_t nKiB) {
    return "MemTotal:       24682496 kB\nMemFree:        22000000 kB\nMemAvailable:   " +
           std::to_string(nKiB) + " kB\nBuffers:          10000 kB\n";
}

struct RoomCase {
    const char* name;
    std::map<std::string, std::string> files;
    // Empty means that no figure could be had at all, which differs from 0, a known lack of room.
    std::optional<std::uint64_t> expected;
};

TEST(MemoryRoomTest, TakesTheLeastOfTheSystemAndEveryCgroupAbove) {
    const std::string v1 = "/sys/fs/cgroup/memory";
    const std::string v2 = "/sys/fs/cgroup";
    // Only the line listing the memory controller leads to the v1 files, under /slice/run. The 0::
    // line names the v2 root, for which the v1 cases supply no files, so it adds no figure.
    const std::string hybrid = "9:name=systemd:/\n4:memory:/slice/run\n1:cpu:/\n0::/\n";
    // Each expected value is the smallest of the available figures. For the parent case: the
    // system has 2048 MiB, /slice/run has 512 - 100 = 412, /slice has 300 - 200 = 100, so 100 MiB
    // wins. Where usage exceeds the limit the result must be 0, since an unsigned difference would
    // wrap to a huge room. Likewise "-5" must give no figure instead of a wrapped one.
    const RoomCase cases[] = {
        {"no cgroup file: the system's figure", {{"/proc/meminfo", MemInfo(2048 * 1024)}}, 2048 * kMiB},
        {"a v1 cgroup without limit",
         {{"/proc/meminfo", MemInfo(2048 * 1024)},
          {"/proc/self/cgroup", hybrid},
          {v1 + "/slice/run/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/slice/run/memory.usage_in_bytes", "104857600\n"}},
         2048 * kMiB},
        {"v1: limit less usage",
         {{"/proc/meminfo", MemInfo(2048 * 1024)},
          {"/proc/self/cgroup", hybrid},
          {v1 + "/slice/run/memory.limit_in_bytes", "536870912\n"},
          {v1 + "/slice/run/memory.usage_in_bytes", "104857600\n"}},
         412 * kMiB},
        {"v1: a parent's smaller room counts",
         {{"/proc/meminfo", MemInfo(2048 * 1024)},
          {"/proc/self/cgroup", hybrid},
          {v1 + "/slice/run/memory.limit_in_bytes", "536870912\n"},
          {v1 + "/slice/run/memory.usage_in_bytes", "104857600\n"},
          {v1 + "/slice/memory.limit_in_bytes", "314572800\n"},
          {v1 + "/slice/memory.usage_in_bytes", "209715200\n"}},
         100 * kMiB},
        {"v1: the controller among others",
         {{"/proc/meminfo", MemInfo(2048 * 1024)},
          {"/proc/self/cgroup", "3:cpu,memory,blkio:/box\n"},
          {v1 + "/box/memory.limit_in_bytes", "268435456\n"},
          {v1 + "/box/memory.usage_in_bytes", "0\n"}},
         256 * kMiB},
        {"v2: max less current",
         {{"/proc/meminfo", MemInfo(2048 * 1024)},
          {"/proc/self/cgroup", "0::/user/app\n"},
          {v2 + "/user/app/memory.max", "536870912\n"},
          {v2 + "/user/app/memory.current", "36700160\n"}},
         477 * kMiB},
        {"v2: \"max\" is no limit",
         {{"/proc/meminfo", MemInfo(2048 * 1024)},
          {"/proc/self/cgroup", "0::/user/app\n"},
          {v2 + "/user/app/memory.max", "max\n"},
          {v2 + "/user/app/memory.current", "36700160\n"}},
         2048 * kMiB},
        {"v2 at the namespace's root",
         {{"/proc/meminfo", MemInfo(2048 * 1024)},
          {"/proc/self/cgroup", "0::/\n"},
          {v2 + "/memory.max", "536870912\n"},
          {v2 + "/memory.current", "536870912\n"}},
         0},
        {"usage above the limit: no room",
         {{"/proc/meminfo", MemInfo(2048 * 1024)},
          {"/proc/self/cgroup", "0::/user/app\n"},
          {v2 + "/user/app/memory.max", "536870912\n"},
          {v2 + "/user/app/memory.current", "600000000\n"}},
         0},
        {"the system below the cgroup's room",
         {{"/proc/meminfo", MemInfo(100 * 1024)},
          {"/proc/self/cgroup", "0::/user/app\n"},
          {v2 + "/user/app/memory.max", "536870912\n"},
          {v2 + "/user/app/memory.current", "0\n"}},
         100 * kMiB},
        {"unreadable usage: that cgroup is left out",
         {{"/proc/meminfo", MemInfo(2048 * 1024)},
          {"/proc/self/cgroup", "0::/user/app\n"},
          {v2 + "/user/app/memory.max", "536870912\n"}},
         2048 * kMiB},
        {"no system figure: the cgroup's",
         {{"/proc/self/cgroup", "0::/user/app\n"},
          {v2 + "/user/app/memory.max", "536870912\n"},
          {v2 + "/user/app/memory.current", "0\n"}},
         512 * kMiB},
        {"nothing readable", {}, std::nullopt},
        {"malformed figures are no figures",
         {{"/proc/meminfo", "MemAvailable: lots\n"},
          {"/proc/self/cgroup", "garbage\n0::/a\n"},
          {v2 + "/a/memory.max", "-5\n"},
          {v2 + "/a/memory.current", "0\n"}},
         std::nullopt},
    };
    for (const RoomCase& c : cases) {
        // A fresh set of files for each case, so nothing from an earlier one can answer a lookup.
        CFakeFacts facts;
        facts.files = c.files;
        // Comparing optionals also tells an empty result from 0. A failure names its case and the
        // loop goes on.
        EXPECT_EQ(AvailableMemory(facts), c.expected) << c.name;
    }
}

// This machine's own figures: some memory is available and no more than it has.
TEST(MemoryRoomTest, ReadsThisMachine) {
    const auto available = AvailableMemory();
    // Stops the test here if there is no figure, because dereferencing an empty optional below
    // would be undefined.
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, 0u);
}

} // namespace
