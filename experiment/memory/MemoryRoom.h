// How much memory this process can still take without the kernel killing it or
// another program: what the system reports as available and, for every memory
// cgroup the process lies in (its own and those above it), the limit less the usage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where the figures come from; tests give their own.
class CMemoryFacts {
public:
    virtual ~CMemoryFacts() = default;
    // The whole text of a file under /proc or a cgroup mount; false when it cannot be read.
    virtual bool ReadText(const std::string& path, std::string& text) const;
};

// Bytes available now, the least of all the figures found; nothing when none can be read.
std::optional<std::uint64_t> AvailableMemory(const CMemoryFacts& facts);
std::optional<std::uint64_t> AvailableMemory();
