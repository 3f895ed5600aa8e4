#include "experiment/memory/MemoryRoom.h"

std::optional<std::uint64_t> AvailableMemory(const CMemoryFacts& facts) {
    return facts.AvailableMemory();
}

std::optional<std::uint64_t> AvailableMemory() {
    return AvailableMemory(System());
}
