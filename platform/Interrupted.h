// A system call that a signal broke off before it did anything is made again:
// the one place that knows of EINTR, and of writes that take part of what they are given. Not for close(),
// which on Linux has let the descriptor go even when it reports EINTR.
#pragma once

#include <cerrno>
#include <cstddef>

template <class Call> auto RetryInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result == -1 && errno == EINTR))
            return result;
    }
}

// Writes n bytes from p through write(p, n), a write(2) of the caller's, until all
// are written, each call made again that a signal broke off: 0 or the error. A
// write that takes nothing of what it was given is a fault of the device (EIO):
// asking again would never end.
template <class Write> int WriteAll(Write write, const char* p, std::size_t n) {
    while (n > 0) {
        const auto nDone = RetryInterrupted([&] { return write(p, n); });
        if (nDone < 0)
            return errno;
        if (nDone == 0)
            return EIO;
        p += nDone;
        n -= static_cast<std::size_t>(nDone);
    }
    return 0;
}
