/*
 * Hands out the machine that a CSystemScope has put in g_pPlayed, or else one real CSystem made on
 * first use. The pointer is shared by all threads and owns nothing, so a played machine must
 * outlive its scope. Each scope puts back what it found, so nested scopes must end in reverse
 * order.
 */
#include "platform/System.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "platform/Interrupted.h"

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

// Both bodies read files the same POSIX way (node's file system under WebAssembly).
bool CSystem::ReadText(const std::string& strPath, std::string& text) const {
    text.clear();
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = RetryInterrupted([&] { return ::read(fd, buffer, sizeof buffer); });
        if (n <= 0) {
            ::close(fd);
            // An error halfway leaves no partial text.
            if (n < 0)
                text.clear();
            return n == 0;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}
