// The system under WebAssembly, in a browser's page or worker or in node: one
// thread, the module's own growing memory, no other program to start. Files are
// the module's (node's own through its file system where lobu-run.js runs).
#include <emscripten.h>
#include <emscripten/heap.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "platform/Interrupted.h"
#include "platform/System.h"

namespace {

// The page's memory can still grow by this much.
std::uint64_t HeapRoom() {
    const std::uint64_t nMax = emscripten_get_heap_max();
    const std::uint64_t nNow = emscripten_get_heap_size();
    return nMax > nNow ? nMax - nNow : 0;
}

constexpr std::size_t kPage = 4096;

std::size_t Rounded(std::size_t nBytes) {
    return (nBytes + kPage - 1) / kPage * kPage;
}

} // namespace

// What the module's memory can still take; the host's own figures do not bound it.
std::optional<std::uint64_t> CSystem::AvailableMemory() const {
    return HeapRoom();
}

std::uint64_t CSystem::PhysicalMemory() const {
    return emscripten_get_heap_max();
}

// Threads in a page need cross-origin isolation, which a page opened from disk
// never has: the step runs on the caller's thread alone.
unsigned CSystem::Processors() const {
    return 1;
}

int CSystem::AffinityProcessors() const {
    return 0;
}

int CSystem::QuotaProcessors() const {
    return 0;
}

std::optional<std::uint64_t> CSystem::ResidentBytes() const {
    return static_cast<std::uint64_t>(emscripten_get_heap_size());
}

std::optional<std::uint64_t> CSystem::PeakResidentBytes() const {
    // The module's memory only grows.
    return static_cast<std::uint64_t>(emscripten_get_heap_size());
}

void CSystem::ResetPeakResident() const {}

std::size_t CSystem::PageSize() const {
    return kPage;
}

// Mappings are zeroed blocks of the module's heap. A mapping is unmapped in parts,
// as munmap allows (a caller maps more than it needs and returns the ends): a block
// is given back once every byte of it is.
namespace {

struct Block {
    std::size_t nBytes;
    std::size_t nLive;
};

std::map<std::uintptr_t, Block>& Blocks() {
    static std::map<std::uintptr_t, Block> blocks;
    return blocks;
}

} // namespace

void* CSystem::Map(std::size_t nBytes) const {
    const std::size_t n = Rounded(nBytes);
    void* const p = std::aligned_alloc(kPage, n);
    if (!p)
        return nullptr;
    std::memset(p, 0, n);
    Blocks()[reinterpret_cast<std::uintptr_t>(p)] = {n, n};
    return p;
}

void CSystem::Unmap(void* p, std::size_t nBytes) const {
    auto& blocks = Blocks();
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    auto it = blocks.upper_bound(at);
    if (it == blocks.begin())
        return;
    --it;
    Block& b = it->second;
    if (at >= it->first + b.nBytes)
        return;
    const std::size_t n = std::min(Rounded(nBytes), it->first + b.nBytes - at);
    b.nLive -= std::min(n, b.nLive);
    if (b.nLive == 0) {
        std::free(reinterpret_cast<void*>(it->first));
        blocks.erase(it);
    }
}

void* CSystem::Remap(void* p, std::size_t nOldBytes, std::size_t nNewBytes) const {
    void* const q = Map(nNewBytes);
    if (!q)
        return nullptr;
    std::memcpy(q, p, std::min(nOldBytes, nNewBytes));
    Unmap(p, nOldBytes);
    return q;
}

void CSystem::AdviseHugePages(void* /*p*/, std::size_t /*nBytes*/) const {}

CSystem::EPopulate CSystem::PopulateWrite(void* /*p*/, std::size_t /*nBytes*/) const {
    return EPopulate::kUnsupported;
}

std::uintptr_t CSystem::HeapEnd() const {
    return reinterpret_cast<std::uintptr_t>(::sbrk(0));
}

// No other program to hand work to: lobu-run's drawing twin is not there.
std::string CSystem::OwnPath() const {
    return {};
}

bool CSystem::IsExecutable(const std::string& /*strPath*/) const {
    return false;
}

void CSystem::RunInstead(const std::string& /*strPath*/, char** /*argv*/) const {}

bool CSystem::StandardInputFrom(std::istream& /*in*/, std::string& strError) const {
    strError = "no other program can be started here";
    return false;
}

// isatty() says yes for every standard stream here, redirected or not: node knows.
bool CSystem::StandardErrorIsTerminal() const {
    return EM_ASM_INT(
               { return typeof process == 'object' && process.stderr && process.stderr.isTTY ? 1 : 0; }) != 0;
}
