/*
 * Weighs a request plus a margin against the figure System() gives afresh on each call.
 */
#include "experiment/memory/MemoryRoom.h"

std::optional<std::uint64_t> AvailableMemory(const CMemoryFacts& facts) {
    return facts.AvailableMemory();
}

std::optional<std::uint64_t> AvailableMemory() {
    return AvailableMemory(System());
}

bool RoomHolds(std::uint64_t nBytes) {
    const std::optional<std::uint64_t> available = AvailableMemory();
    if (!available)
        return true;
    const std::uint64_t nMargin = nBytes / 4 + (std::uint64_t(16) << 20);
    // The first test keeps the unsigned subtraction from wrapping; 100 MiB needs 141 MiB
    // available.
    return nBytes <= *available && nMargin <= *available - nBytes;
}
