#include "framework/OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "framework/FileFaults.h"
#include "platform/WholeFile.h"

bool COutputFiles::Fail(const std::string& path, const char* why) {
    m_strReason = why;
    m_strLastError = "cannot write " + path + ": " + why;
    if (m_pszProgram)
        std::fprintf(stderr, "%s: %s\n", m_pszProgram, m_strLastError.c_str());
    return false;
}

bool COutputFiles::Claim(const std::string& path) {
    Claimed c{path, {}, false, 0, 0, 0, 0, 0, false};
    struct stat st {};
    std::error_code ec;
    if (::lstat(path.c_str(), &st) == 0) {
        // A link names the file it leads to: that file is replaced, the link stays.
        if (::stat(path.c_str(), &st) != 0)
            return Fail(path, errno == ENOENT ? "it is a link to nothing" : std::strerror(errno));
        // Devices and pipes are never opened, replaced or removed: only files are outputs.
        if (S_ISDIR(st.st_mode))
            return Fail(path, std::strerror(EISDIR));
        if (!S_ISREG(st.st_mode))
            return Fail(path, S_ISFIFO(st.st_mode)   ? "it is a pipe, not a file"
                              : S_ISSOCK(st.st_mode) ? "it is a socket, not a file"
                                                     : "it is a device, not a file");
        // A file we may not write is not replaced either. O_NONBLOCK: should it
        // have become a pipe since, the open must not wait for a reader.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return Fail(path, std::strerror(errno));
        struct stat opened {};
        const bool bSame = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                           opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
        ::close(fd);
        if (!bSame)
            return Fail(path, "it changed while it was looked at");
        c.target = std::filesystem::canonical(path, ec).string();
        if (ec)
            return Fail(path, ec.message().c_str());
        c.bExists = true;
        c.nDevice = st.st_dev;
        c.nInode = st.st_ino;
        c.nMode = st.st_mode & 07777;
        c.nOwner = st.st_uid;
        c.nGroup = st.st_gid;
    } else if (errno == ENOENT) {
        // A new name: its folder's canonical path and the name spell it one way only.
        const auto slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || name == "." || name == "..")
            return Fail(path, std::strerror(EISDIR));
        const std::filesystem::path folder =
            std::filesystem::canonical(slash == std::string::npos ? "." : path.substr(0, slash + 1), ec);
        if (ec)
            return Fail(path, ec.message().c_str());
        c.target = (folder / name).string();
        c.nMode = NewFileMode();
    } else {
        return Fail(path, std::strerror(errno));
    }

    for (const Claimed& o : m_claimed)
        if (o.bExists && c.bExists ? o.nDevice == c.nDevice && o.nInode == c.nInode : o.target == c.target)
            return Fail(path, "it is named for two outputs");

    // Its folder takes the temporary file that replaces it whole.
    const std::string folder = c.target.substr(0, c.target.find_last_of('/') + 1);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return Fail(path, std::strerror(errno));
    m_claimed.push_back(std::move(c));
    return true;
}

bool COutputFiles::Write(const std::string& path, std::string_view contents) {
    for (Claimed& c : m_claimed) {
        if (c.path != path || c.bWritten)
            continue;
        c.bWritten = true;
        // The new file is made only now: a run stopped early leaves nothing behind.
        // Written in place the file would have kept its mode and owner, and so it does.
        CWholeFile file(c.target, AfxWholeFileFault(c.target), "lobu-run-");
        int nError = file.Open();
        if (!nError)
            nError = file.Write(contents.data(), contents.size());
        if (!nError)
            nError = file.Commit({c.nMode, c.bExists, c.nOwner, c.nGroup});
        if (nError == kNotRegularFile)
            return Fail(path, "it is no longer a regular file");
        if (nError)
            return Fail(path, std::strerror(nError));
        return true;
    }
    return Fail(path, "it was not claimed before the run");
}
