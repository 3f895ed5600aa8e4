#include "tools/OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

COutputFiles::~COutputFiles() {
    for (const Claimed& c : m_claimed)
        if (c.bCreated && !c.bWritten)
            ::unlink(c.path.c_str());
}

bool COutputFiles::Claim(const std::string& path) {
    // Two outputs into one file: the later would silently replace the earlier.
    for (const Claimed& c : m_claimed)
        if (c.path == path) {
            std::fprintf(stderr, "lobu-run: cannot write %s: it is named for two outputs\n", path.c_str());
            return false;
        }
    // Exclusive creation tells a file we made (and may remove again) from one
    // that was there. O_NONBLOCK: a FIFO without a reader must not hang the run.
    bool bCreated = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        bCreated = false;
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        std::fprintf(stderr, "lobu-run: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    ::close(fd);
    m_claimed.push_back({path, bCreated, false});
    return true;
}

void COutputFiles::Written(const std::string& path) {
    for (Claimed& c : m_claimed)
        if (c.path == path)
            c.bWritten = true;
}
