// The calendar clock that seeds new experiments. The host may fix it, so that
// tests and the batch runner are reproducible.
#pragma once

#include <cstdint>
#include <functional>

// Seconds since 1970-01-01 00:00:00 UTC, as an unsigned 32-bit value.
std::uint32_t AfxGetTime();

// Replaces the clock; an empty function restores the system clock.
void AfxSetClock(std::function<std::uint32_t()> clock);
