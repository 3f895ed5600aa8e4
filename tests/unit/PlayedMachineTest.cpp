// A machine played in place of the system: the memory room, the step's threads and
// the document's codebook bound take its figures, whatever this machine has; the
// system comes back when the play ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "PlayedMachine.h"
#include "experiment/lobuDoc.h"
#include "experiment/memory/MemoryRoom.h"
#include "experiment/search/StepThreads.h"
#include "platform/System.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// A machine with 2 GiB available, in a cgroup of the second version below one
// that holds it to 512 MiB (100 MiB used) and to two and a half processors.
CPlayedMachine BoxedMachine() {
    CPlayedMachine machine;
    machine.files = {{"/proc/meminfo", "MemTotal: 4194304 kB\nMemAvailable:    2097152 kB\n"},
                     {"/proc/self/cgroup", "0::/box/job\n"},
                     {"/sys/fs/cgroup/box/memory.max", "536870912\n"},
                     {"/sys/fs/cgroup/box/memory.current", "104857600\n"},
                     {"/sys/fs/cgroup/box/cpu.max", "250000 100000\n"}};
    machine.processors = 64;
    machine.affinity = 32;
    return machine;
}

TEST(PlayedMachineTest, TheMemoryRoomTakesThePlayedFigures) {
    const CPlayedMachine machine = BoxedMachine();
    {
        CSystemScope scope(machine);
        EXPECT_TRUE(SystemIsPlayed());
        EXPECT_EQ(&System(), &machine);
        EXPECT_EQ(AvailableMemory(), 412 * kMiB);
    }
    EXPECT_FALSE(SystemIsPlayed());
    EXPECT_NE(&System(), &machine);
}

TEST(PlayedMachineTest, TheThreadsTakeTheLeastOfProcessorsAffinityAndQuota) {
    struct Row {
        const char* name;
        std::optional<const char*> cpuMax; // none: no cgroup file at all
        unsigned nProcessors;
        int nAffinity, want;
    };
    const Row rows[] = {
        {"the quota is least", "250000 100000\n", 64, 32, 3},
        {"the affinity is least", "800000 100000\n", 64, 5, 5},
        {"the processors are least", "max 100000\n", 4, 32, 4},
        {"no cgroups, affinity unknown", std::nullopt, 6, 0, 6},
        {"nothing known: the caller alone", std::nullopt, 0, 0, 1},
    };
    for (const Row& r : rows) {
        CPlayedMachine machine = BoxedMachine();
        machine.processors = r.nProcessors;
        machine.affinity = r.nAffinity;
        if (r.cpuMax)
            machine.files["/sys/fs/cgroup/box/cpu.max"] = *r.cpuMax;
        else
            machine.files.erase("/proc/self/cgroup");
        CSystemScope scope(machine);
        EXPECT_EQ(CStepThreads::MachineThreads(), r.want) << r.name;
        EXPECT_EQ(CStepThreads::ThreadsFor(CStepThreads::kMinPoints), r.want) << r.name;
        EXPECT_EQ(CStepThreads::ThreadsFor(CStepThreads::kMinPoints - 1), 1) << r.name;
    }
}

TEST(PlayedMachineTest, ScopesNestAndGiveBackTheOneBefore) {
    CPlayedMachine outer = BoxedMachine();
    CPlayedMachine inner = BoxedMachine();
    inner.affinity = 2;
    CSystemScope outerScope(outer);
    {
        CSystemScope innerScope(inner);
        EXPECT_EQ(CStepThreads::MachineThreads(), 2);
    }
    EXPECT_EQ(&System(), &outer);
    EXPECT_EQ(CStepThreads::MachineThreads(), 3);
}

// The step's bound is the room less the margin every step keeps (16 MiB); where no
// figure of available memory can be read, half the physical memory is the room.
TEST(PlayedMachineTest, TheCodebookBoundTakesThePlayedRoom) {
    const std::uint64_t kMargin = 16 * kMiB;
    {
        const CPlayedMachine machine = BoxedMachine();
        CSystemScope scope(machine);
        EXPECT_EQ(CLobuDoc::GetCodebookBudget(), 412 * kMiB - kMargin);
        // A step whose peak and margin exceed the room is refused; a smaller one fits.
        const std::uint64_t nPoints = 1000;
        const std::uint64_t nFits =
            (300 * kMiB - nPoints * CLobuDoc::kStepPeakBytesPerPoint) / CLobuDoc::kStepPeakBytesPerEntry;
        const std::uint64_t nRefused =
            (340 * kMiB - nPoints * CLobuDoc::kStepPeakBytesPerPoint) / CLobuDoc::kStepPeakBytesPerEntry;
        EXPECT_TRUE(CLobuDoc::StepFits(nFits, nPoints));
        EXPECT_FALSE(CLobuDoc::StepFits(nRefused, nPoints));
    }
    {
        CPlayedMachine machine; // no file readable
        machine.physicalBytes = 3072 * kMiB;
        CSystemScope scope(machine);
        EXPECT_EQ(AvailableMemory(), std::nullopt);
        EXPECT_EQ(CLobuDoc::GetCodebookBudget(), 1536 * kMiB - kMargin);
    }
}

} // namespace
