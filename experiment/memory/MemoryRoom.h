// How much memory this process can still take without the kernel killing it or
// another program: what the system reports as available and, for every memory
// cgroup the process lies in (its own and those above it), the limit less the usage.
// The figures are the system's (platform/System.h), or those of the machine a test plays.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/System.h"

// Where the figures come from: the system's files, or a test's.
using CMemoryFacts = CSystem;

// Bytes available now, the least of all the figures found; nothing when none can be read.
std::optional<std::uint64_t> AvailableMemory(const CMemoryFacts& facts);
std::optional<std::uint64_t> AvailableMemory();

// Whether nBytes more, with a margin for what the estimate misses and what other
// programs take meanwhile, fit in the memory available now; true when no figure
// can be read (a failed allocation still says so).
bool RoomHolds(std::uint64_t nBytes);
