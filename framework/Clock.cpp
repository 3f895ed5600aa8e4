#include "framework/Clock.h"

#include <ctime>

namespace {
std::function<std::uint32_t()> g_clock;
}

std::uint32_t AfxGetTime() {
    if (g_clock)
        return g_clock();
    // Taken modulo 2^32, as a 32-bit time value holds it.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
}

void AfxSetClock(std::function<std::uint32_t()> clock) {
    g_clock = std::move(clock);
}
