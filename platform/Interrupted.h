// A system call that a signal broke off before it did anything is made again:
// the one place that knows of EINTR. Not for close(), which on Linux has let the
// descriptor go even when it reports EINTR.
#pragma once

#include <cerrno>

template <class Call> auto RetryInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result == -1 && errno == EINTR))
            return result;
    }
}
