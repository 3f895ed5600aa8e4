// The system on Linux: the only file of the program that calls it directly.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string_view>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/Cgroups.h"
#include "platform/Interrupted.h"
#include "platform/System.h"

namespace {

// A figure of a "Key:   123 kB" file (/proc/meminfo, /proc/self/status), in bytes.
std::optional<std::uint64_t> KiBFigure(const std::string& text, std::string_view key) {
    // Here `at` moves from line start to line start, so a key is found only at the start of a line
    // and directly before its colon. The second compare runs only after the key has matched, so
    // its position is at most the text's size and cannot throw.
    std::size_t at = 0;
    while (at < text.size() &&
           (text.compare(at, key.size(), key) != 0 || text.compare(at + key.size(), 1, ":") != 0)) {
        at = text.find('\n', at);
        at = at == std::string::npos ? text.size() : at + 1;
    }
    if (at >= text.size())
        return std::nullopt;
    const auto kib = CCgroups::Number(std::string_view(text).substr(at + key.size() + 1));
    // The bound is the largest count of KiB whose bytes fit 64 bits. 123 gives 125952; a count
    // above the bound gives nothing rather than a wrapped, small figure.
    if (!kib || *kib > (std::uint64_t(-1) >> 10))
        return std::nullopt;
    return *kib << 10;
}

std::optional<std::uint64_t> StatusFigure(const CSystem& system, std::string_view key) {
    std::string status;
    return system.ReadText("/proc/self/status", status) ? KiBFigure(status, key) : std::nullopt;
}

} // namespace

std::optional<std::uint64_t> CSystem::AvailableMemory() const {
    std::string meminfo;
    const auto available =
        ReadText("/proc/meminfo", meminfo) ? KiBFigure(meminfo, "MemAvailable") : std::nullopt;
    const auto cgroups = CCgroups(*this).MemoryRoom();
    // The tighter limit wins: 8 GiB available with 2 GiB of cgroup room gives 2 GiB. With one
    // figure missing the other stands alone.
    if (available && cgroups)
        return std::min(*available, *cgroups);
    return available ? available : cgroups;
}

std::uint64_t CSystem::PhysicalMemory() const {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 for what it cannot tell, which the casts below would turn into an
    // enormous size.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

unsigned CSystem::Processors() const {
    return std::thread::hardware_concurrency();
}

int CSystem::AffinityProcessors() const {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 means the calling thread. The call fails with EINVAL where the kernel's mask is wider
    // than cpu_set_t, and the count is then unknown.
    if (::sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

int CSystem::QuotaProcessors() const {
    return CCgroups(*this).QuotaProcessors();
}

std::optional<std::uint64_t> CSystem::ResidentBytes() const {
    return StatusFigure(*this, "VmRSS");
}

std::optional<std::uint64_t> CSystem::PeakResidentBytes() const {
    return StatusFigure(*this, "VmHWM");
}

void CSystem::ResetPeakResident() const {
    // "5" to clear_refs starts the peak (VmHWM) again from the resident size.
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    RetryInterrupted([&] { return ::write(fd, "5", 1); });
    ::close(fd);
}

std::size_t CSystem::PageSize() const {
    const long n = ::sysconf(_SC_PAGE_SIZE);
    return n > 0 ? static_cast<std::size_t>(n) : 4096;
}

void* CSystem::Map(std::size_t nBytes) const {
    // Anonymous pages start zeroed. Failure is MAP_FAILED, which is not a null pointer and so has
    // to be translated; a size of 0 fails too.
    void* const p = ::mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void CSystem::Unmap(void* p, std::size_t nBytes) const {
    ::munmap(p, nBytes);
}

void* CSystem::Remap(void* p, std::size_t nOldBytes, std::size_t nNewBytes) const {
    // After a success the block may lie elsewhere, so pointers into it must be made anew from the
    // result.
    void* const q = ::mremap(p, nOldBytes, nNewBytes, MREMAP_MAYMOVE);
    return q == MAP_FAILED ? nullptr : q;
}

void CSystem::AdviseHugePages(void* p, std::size_t nBytes) const {
    ::madvise(p, nBytes, MADV_HUGEPAGE);
}

CSystem::EPopulate CSystem::PopulateWrite([[maybe_unused]] void* p,
                                          [[maybe_unused]] std::size_t nBytes) const {
#ifdef MADV_POPULATE_WRITE
    // p must lie on a page boundary: madvise answers EINVAL for any other address, which would
    // read here as kUnsupported.
    if (::madvise(p, nBytes, MADV_POPULATE_WRITE) == 0)
        return EPopulate::kDone;
    // A kernel older than the call (5.14) does not know it.
    return errno == EINVAL ? EPopulate::kUnsupported : EPopulate::kNoMemory;
#else
    return EPopulate::kUnsupported;
#endif
}

std::uintptr_t CSystem::HeapEnd() const {
    return reinterpret_cast<std::uintptr_t>(::sbrk(0));
}

std::string CSystem::OwnPath() const {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

bool CSystem::IsExecutable(const std::string& strPath) const {
    return ::access(strPath.c_str(), X_OK) == 0;
}

void CSystem::RunInstead(const std::string& strPath, char** argv) const {
    ::execv(strPath.c_str(), argv);
}

bool CSystem::StandardInputFrom(std::istream& in, std::string& strError) const {
    const int fd = ::memfd_create("lobu-run-input", 0);
    if (fd < 0) {
        strError = std::strerror(errno);
        return false;
    }
    // A stream already read to its end carries failbit, and seekg does nothing while that is set,
    // so the state is cleared first.
    in.clear();
    in.seekg(0);
    char buf[1 << 16];
    // The last, short block makes read() fail yet leaves its size in gcount(). 100000 bytes come
    // as 65536, then 34464 with the stream failed, then 0, which ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        if (const int nErr = WriteAll([fd](const char* p, std::size_t n) { return ::write(fd, p, n); }, buf,
                                      static_cast<std::size_t>(in.gcount()))) {
            strError = std::strerror(nErr);
            ::close(fd);
            return false;
        }
    }
    // The writes left the offset at the end, and dup2 shares that offset: without the seek, a
    // reader of standard input would meet the end of the file at once.
    if (::lseek(fd, 0, SEEK_SET) != 0 || ::dup2(fd, 0) < 0) {
        // The reason is taken before close, which may change errno.
        strError = std::strerror(errno);
        ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool CSystem::StandardErrorIsTerminal() const {
    return ::isatty(STDERR_FILENO) == 1;
}
