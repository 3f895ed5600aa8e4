#include "platform/System.h"

#include <atomic>

namespace {

std::atomic<const CSystem*> g_pPlayed{nullptr};

} // namespace

const CSystem& System() {
    const CSystem* const p = g_pPlayed.load(std::memory_order_acquire);
    if (p)
        return *p;
    static const CSystem real;
    return real;
}

bool SystemIsPlayed() {
    return g_pPlayed.load(std::memory_order_acquire) != nullptr;
}

CSystemScope::CSystemScope(const CSystem& system) : m_pPrevious(g_pPlayed.exchange(&system)) {}

CSystemScope::~CSystemScope() {
    g_pPlayed.store(m_pPrevious);
}
