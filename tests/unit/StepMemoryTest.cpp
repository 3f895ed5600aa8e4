// The step's memory: blocks kept for the next request and grown in place of new
// ones, small arrays left to the library, and everything given back with the
// document that owns it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/mman.h>

#include "TestSupport.h"
#include "experiment/memory/StepMemory.h"

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// This process's resident bytes.
std::int64_t ResidentBytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

TEST(StepMemoryTest, BlockGivenBackServesTheNextRequest) {
    CStepMemory memory;
    void* p = memory.Allocate(8 * kMiB);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 8 * kMiB);
    memory.Free(p, 8 * kMiB);
    EXPECT_EQ(memory.KeptBytes(), 8 * kMiB);
    EXPECT_EQ(memory.Allocate(6 * kMiB), p);
    EXPECT_EQ(memory.KeptBytes(), 0u);
    EXPECT_EQ(memory.MappedBytes(), 8 * kMiB);
}

// A step's arrays are twice the last step's: a kept block too small is grown, and
// what it held stays (no new block beside it).
TEST(StepMemoryTest, SmallerKeptBlockIsGrownKeepingItsContents) {
    CStepMemory memory;
    auto* p = static_cast<unsigned char*>(memory.Allocate(4 * kMiB));
    for (std::size_t i = 0; i < 4 * kMiB; i += 4096)
        p[i] = static_cast<unsigned char>(i >> 12);
    memory.Free(p, 4 * kMiB);
    auto* q = static_cast<unsigned char*>(memory.Allocate(16 * kMiB));
    EXPECT_EQ(memory.MappedBytes(), 16 * kMiB);
    for (std::size_t i = 0; i < 4 * kMiB; i += 4096)
        ASSERT_EQ(q[i], static_cast<unsigned char>(i >> 12)) << i;
    q[16 * kMiB - 1] = 7; // the grown part is there
    memory.Free(q, 16 * kMiB);
    memory.Release();
    EXPECT_EQ(memory.MappedBytes(), 0u);
}

// Of the kept blocks that hold a request, the smallest serves it: the larger stays
// for the larger arrays of the next step.
TEST(StepMemoryTest, SmallestKeptBlockThatHoldsTheRequestServesIt) {
    CStepMemory memory;
    void* large = memory.Allocate(16 * kMiB);
    void* small = memory.Allocate(4 * kMiB);
    void* middle = memory.Allocate(8 * kMiB);
    memory.Free(large, 16 * kMiB);
    memory.Free(small, 4 * kMiB);
    memory.Free(middle, 8 * kMiB);
    EXPECT_EQ(memory.Allocate(6 * kMiB), middle);
    EXPECT_EQ(memory.Allocate(3 * kMiB), small);
    EXPECT_EQ(memory.KeptBytes(), 16 * kMiB);
    EXPECT_EQ(memory.MappedBytes(), 28 * kMiB);
}

// A block given back and released is unmapped once: what the program maps there
// afterwards is not taken away with the memory.
TEST(StepMemoryTest, ReleasedBlockIsUnmappedOnce) {
    const std::size_t n = 8 * kMiB;
    void* reused = nullptr;
    {
        CStepMemory memory;
        void* p = memory.Allocate(n);
        memory.Free(p, n);
        memory.Release();
        EXPECT_EQ(memory.MappedBytes(), 0u);
        reused =
            ::mmap(p, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        ASSERT_EQ(reused, p);
        std::memset(reused, 3, n);
    }
    // msync fails with ENOMEM on memory that is not mapped.
    EXPECT_EQ(::msync(reused, n, MS_ASYNC), 0) << std::strerror(errno);
    ::munmap(reused, n);
}

// Blocks below a huge page are pieces of one, each size kept for its next request.
TEST(StepMemoryTest, SmallBlocksShareHugePages) {
    CStepMemory memory;
    void* a = memory.Allocate(5000);
    void* b = memory.Allocate(300 * 1024);
    EXPECT_EQ(memory.MappedBytes(), 2 * kMiB);
    std::memset(a, 1, 5000);
    std::memset(b, 2, 300 * 1024);
    memory.Free(a, 5000);
    EXPECT_EQ(memory.Allocate(8000), a); // the same size class
    void* c = memory.Allocate(kMiB);     // still room in the first page
    EXPECT_EQ(memory.MappedBytes(), 2 * kMiB);
    void* d = memory.Allocate(kMiB);
    EXPECT_EQ(memory.MappedBytes(), 4 * kMiB);
    EXPECT_NE(c, d);
    memory.Free(d, kMiB);
    memory.Free(b, 300 * 1024);
    memory.Free(c, kMiB);
    memory.Free(a, 8000);
}

TEST(StepMemoryTest, AllocatorLeavesSmallArraysAndCopiesToTheLibrary) {
    CStepMemory memory;
    {
        CStepArray<FPoint> small(100, FPoint{}, CStepAllocator<FPoint>(&memory));
        EXPECT_EQ(memory.MappedBytes(), 0u);
        CStepArray<FPoint> large(kMiB, FPoint{1.0f, 2.0f, 3}, CStepAllocator<FPoint>(&memory));
        const std::size_t nMapped = memory.MappedBytes();
        EXPECT_GE(nMapped, kMiB * sizeof(FPoint));
        // A copy lives on its own, after the memory it came from is gone too.
        const CStepArray<FPoint> copy = large;
        EXPECT_EQ(copy.get_allocator().GetMemory(), nullptr);
        EXPECT_EQ(memory.MappedBytes(), nMapped);
        EXPECT_EQ(copy[kMiB - 1].nCentroid, 3);
        // Swapped arrays take their memory along.
        CStepArray<FPoint> other(CStepAllocator<FPoint>(nullptr));
        other.swap(large);
        EXPECT_EQ(other.get_allocator().GetMemory(), &memory);
    }
    EXPECT_EQ(memory.KeptBytes(), memory.MappedBytes());
}

// Closing a large experiment gives its memory back to the system: nothing of its
// steps stays resident once the document is gone.
TEST(StepMemoryTest, DocumentGivesItsMemoryBack) {
    CTestHosts hosts;
    const std::int64_t nBefore = ResidentBytes();
    ASSERT_GT(nBefore, 0);
    std::int64_t nDuring = 0;
    {
        auto doc = std::make_unique<CLobuDoc>();
        hosts.AcceptParams("10000", "100", "-1");
        doc->OnNewExperiment();
        for (int s = 0; s < 19; ++s) // 2^18 entries: some 8 MiB of codebook arrays
            doc->OnNextStep();
        ASSERT_EQ(doc->m_nCentroids, 1 << 18);
        nDuring = ResidentBytes();
        EXPECT_GT(nDuring, nBefore + 16 * std::int64_t(kMiB));
    }
    // What the C++ library keeps of its own small blocks may stay; the step's
    // arrays may not.
    const std::int64_t nAfter = ResidentBytes();
    EXPECT_GT(nDuring - nAfter, 16 * std::int64_t(kMiB));
    EXPECT_LT(nAfter, nBefore + 8 * std::int64_t(kMiB));
}

// The flags of the mapping that holds p, as /proc/self/smaps names them.
std::string VmFlagsAt(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool bIn = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find('-') < line.find(' '))
            bIn = at >= lo && at < hi;
        else if (bIn && line.rfind("VmFlags:", 0) == 0)
            return line + " ";
    }
    return {};
}

// Arrays made present are marked for huge pages only in mappings of their own: in
// the program's data or the C library's heap the mark would outlast them.
TEST(StepMemoryTest, HugePagesAskedOnlyOutsideTheHeap) {
    constexpr std::size_t kBytes = std::size_t(6) << 20;
    static char below[kBytes]; // in the program's data, below the break
    CStepMemory::MakePresent(below, kBytes);
    EXPECT_EQ(VmFlagsAt(below + kBytes / 2).find(" hg "), std::string::npos) << VmFlagsAt(below + kBytes / 2);
    void* const p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    CStepMemory::MakePresent(p, kBytes);
    const std::string flags = VmFlagsAt(static_cast<char*>(p) + kBytes / 2);
    munmap(p, kBytes);
    // Kernels without transparent huge pages refuse the mark everywhere.
    if (std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
        EXPECT_NE(flags.find(" hg "), std::string::npos) << flags;
    }
}

} // namespace
