// Shared fixtures for the experiment's unit tests.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "experiment/Random.h"
#include "experiment/lobuDoc.h"
#include "framework/Clock.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"

// The generator's rule, written out again so tests predict draws independently.
inline int MirrorDraw(std::uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

// The generator's state before 'state' (214013 is odd, so the step can be undone).
inline std::uint32_t MirrorPrevious(std::uint32_t state) {
    std::uint32_t inv = 214013u; // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
        inv *= 2u - 214013u * inv;
    return (state - 2531011u) * inv;
}

// A seed whose first draw is r1 (any when negative) and whose second is r2 (any
// when negative); throws when no seed gives both.
inline std::uint32_t SeedForDraws(int r1, int r2 = -1) {
    const bool bSecond = r2 >= 0;
    const int r = bSecond ? r2 : r1;
    for (std::uint32_t rest = 0; rest < (1u << 17); ++rest) {
        // The state right after the constrained draw: bit 31 and the low 16 bits free.
        const std::uint32_t after =
            ((rest >> 16) << 31) | (static_cast<std::uint32_t>(r) << 16) | (rest & 0xFFFF);
        std::uint32_t seed = MirrorPrevious(after);
        if (bSecond) {
            if (r1 >= 0 && static_cast<int>((seed >> 16) & 0x7FFF) != r1)
                continue;
            seed = MirrorPrevious(seed);
        }
        return seed;
    }
    throw std::runtime_error("no seed gives these draws");
}

// Installs recording hosts and a fixed clock for a test's lifetime.
class CTestHosts {
public:
    explicit CTestHosts(std::uint32_t nTime = 1000) : m_messageScope(&messages), m_dialogScope(&dialogs) {
        AfxSetClock([this] { return m_nTime; });
        m_nTime = nTime;
    }
    ~CTestHosts() { AfxSetClock({}); }
    void SetTime(std::uint32_t t) { m_nTime = t; }

    // Queues one run of the parameter dialog that types the given texts and presses OK.
    void AcceptParams(const char* points, const char* steps, const char* threshold);

    CRecordingMessageHost messages;
    CScriptedDialogHost dialogs;

private:
    CMessageHostScope m_messageScope;
    CDialogHostScope m_dialogScope;
    std::uint32_t m_nTime = 0;
};

// A document whose points are set by hand, as if generated, ready for its first step.
std::unique_ptr<CLobuDoc> MakeDocWithPoints(std::initializer_list<FPoint> points, std::int32_t nWidth = 100,
                                            std::int32_t nHeight = 100);
