// What lobu asks of the operating system, in one place: the machine's facts
// (memory, processors), mapping and populating memory, the program's own path and
// starting another program in its place. Every body is in one file a system
// (LinuxSystem.cpp): a port to another system writes that file. Tests play a
// machine of their own by deriving from CSystem and putting it in place with
// CSystemScope; what they do not override is the real system's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

class CSystem {
public:
    virtual ~CSystem() = default;

    // The machine.
    // The whole text of a file the system shows its state in (/proc, the cgroup
    // mounts); false when it cannot be read.
    virtual bool ReadText(const std::string& strPath, std::string& text) const;
    // Bytes this process can still take without the kernel killing it or another
    // program: the least of what the system has available and the room every memory
    // cgroup it lies in (and those above) leaves; nothing when no figure can be read.
    virtual std::optional<std::uint64_t> AvailableMemory() const;
    // Bytes of physical memory; 0: unknown.
    virtual std::uint64_t PhysicalMemory() const;
    // The machine's processors (0: unknown), those this process may run on (0:
    // unknown), and its cgroups' CPU quota in whole processors, rounded up (0: none).
    virtual unsigned Processors() const;
    virtual int AffinityProcessors() const;
    virtual int QuotaProcessors() const;
    // This process's resident memory, now and at its peak, in bytes; nothing where
    // the system does not say. The peak can be started again from now.
    virtual std::optional<std::uint64_t> ResidentBytes() const;
    virtual std::optional<std::uint64_t> PeakResidentBytes() const;
    virtual void ResetPeakResident() const;

    // Memory of its own, apart from the C library's heap.
    virtual std::size_t PageSize() const;
    // nBytes of zeroed memory, readable and writable, on a page boundary; nullptr
    // when the system has none.
    virtual void* Map(std::size_t nBytes) const;
    virtual void Unmap(void* p, std::size_t nBytes) const;
    // A mapping grown or shrunk to nNewBytes, moved where it must be, what it holds
    // kept; nullptr when it cannot be, the old mapping left as it was.
    virtual void* Remap(void* p, std::size_t nOldBytes, std::size_t nNewBytes) const;
    // A hint that [p, p + nBytes) be backed by huge pages where the system has them.
    virtual void AdviseHugePages(void* p, std::size_t nBytes) const;
    enum class EPopulate { kDone, kUnsupported, kNoMemory };
    // Makes the pages of [p, p + nBytes) present for writing in one call.
    // kUnsupported: the system cannot, the caller's writes fault them in.
    virtual EPopulate PopulateWrite(void* p, std::size_t nBytes) const;
    // Where the C library's heap ends now (the program break); 0 where it has none.
    virtual std::uintptr_t HeapEnd() const;

    // The process.
    // This program's own file, as the system started it; empty when unknown.
    virtual std::string OwnPath() const;
    virtual bool IsExecutable(const std::string& strPath) const;
    // Runs the program at strPath in place of this one, with argv; returns only
    // when it cannot.
    virtual void RunInstead(const std::string& strPath, char** argv) const;
    // Standard input becomes a file in memory holding what `in` holds from its
    // start; false with the system's reason when it cannot.
    virtual bool StandardInputFrom(std::istream& in, std::string& strError) const;
    virtual bool StandardErrorIsTerminal() const;
};

// The system the program runs on, or the machine a test plays.
const CSystem& System();
// Whether a CSystemScope is in place: figures read once for the process are read
// from the played machine every time.
bool SystemIsPlayed();

// Puts a machine in place of the system for as long as it lives (tests).
class CSystemScope {
public:
    explicit CSystemScope(const CSystem& system);
    ~CSystemScope();
    CSystemScope(const CSystemScope&) = delete;
    CSystemScope& operator=(const CSystemScope&) = delete;

private:
    const CSystem* m_pPrevious;
};
