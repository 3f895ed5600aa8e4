#include "platform/WholeFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/Interrupted.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

// The new file's name: hidden, and by default after its target, so that one a
// crash left behind says what it was for; shortened to fit where that name is long.
std::string TempName(const std::string& strTarget, const std::string& strStem) {
    const std::size_t nSlash = strTarget.find_last_of('/');
    const std::string strFolder =
        nSlash == std::string::npos ? std::string() : strTarget.substr(0, nSlash + 1);
    const std::string strSuffix = "XXXXXX";
    std::string strName = strStem;
    if (strName.empty())
        strName = (nSlash == std::string::npos ? strTarget : strTarget.substr(nSlash + 1)) + ".";
    return strFolder + "." + strName.substr(0, NAME_MAX - 1 - strSuffix.size()) + strSuffix;
}

// A new file made by a write that was killed before it ended stays: the next write
// of the same name removes it. One a write under way holds is locked, and kept.
void RemoveLeftovers(const std::string& strTemp) {
#ifndef __EMSCRIPTEN__
    const std::size_t nSlash = strTemp.find_last_of('/');
    const std::string strFolder =
        nSlash == std::string::npos ? std::string(".") : strTemp.substr(0, nSlash + 1);
    const std::string strPrefix = strTemp.substr(nSlash == std::string::npos ? 0 : nSlash + 1);
    const std::string strStart = strPrefix.substr(0, strPrefix.size() - 6);
    DIR* pDir = ::opendir(strFolder.c_str());
    if (!pDir)
        return;
    const int nFolder = ::dirfd(pDir);
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName.size() != strPrefix.size() || !strName.starts_with(strStart))
            continue;
        bool bLetters = true;
        for (std::size_t i = strStart.size(); i < strName.size(); ++i) {
            const char c = strName[i];
            bLetters =
                bLetters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }
        if (!bLetters)
            continue;
        const int fd = RetryInterrupted([&] {
            return ::openat(nFolder, strName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        });
        if (fd < 0)
            continue;
        struct stat st {};
        // Only our own regular files, and only those no write holds.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat named {};
            if (::fstatat(nFolder, strName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_ino == st.st_ino && named.st_dev == st.st_dev)
                ::unlinkat(nFolder, strName.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(pDir);
#else
    (void)strTemp;
#endif
}

} // namespace

mode_t NewFileMode() {
#ifdef __EMSCRIPTEN__
    // Its umask() answers 0777 whatever the process has, which would make every new
    // file unreadable: node knows the real one; a page has no other user to keep out.
    const auto nMask = static_cast<mode_t>(
        EM_ASM_INT({ return typeof process == 'object' && process.umask ? process.umask() : 0o022; }));
#else
    const mode_t nMask = ::umask(0);
    ::umask(nMask);
#endif
    return 0666 & ~nMask;
}

CWholeFile::CWholeFile(std::string strTarget, FaultFn fault, std::string strStem)
    : m_strTarget(std::move(strTarget)), m_strStem(std::move(strStem)), m_fault(std::move(fault)) {}

CWholeFile::~CWholeFile() {
    Fail(0);
}

int CWholeFile::Fail(int nErr) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_strTemp.empty())
        ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
    if (m_nHold >= 0)
        ::close(m_nHold);
    m_nHold = -1;
    return nErr;
}

int CWholeFile::Open() {
    RemoveLeftovers(TempName(m_strTarget, m_strStem));
    for (;;) {
        std::string strTemp = TempName(m_strTarget, m_strStem);
        const int fd = RetryInterrupted([&] { return ::mkostemp(strTemp.data(), O_CLOEXEC); });
        if (fd < 0)
            return errno;
#ifndef __EMSCRIPTEN__
        // Held while it is written, so that another write's clearing keeps it. Should
        // that clearing have taken it before the lock, another name is made.
        // (A file system without locks keeps every file: nothing is cleared there.)
        [[maybe_unused]] const int nLocked = ::flock(fd, LOCK_EX | LOCK_NB);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
#endif
        m_fd = fd;
        m_nHold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        m_strTemp = std::move(strTemp);
        return 0;
    }
}

int CWholeFile::Write(const char* p, std::size_t n) {
    if (m_fd < 0)
        return EBADF;
    const int nErr = WriteAll(
        [&](const char* pFrom, std::size_t nLeft) -> ssize_t {
            if (const int nFault = Fault(EWholeFileStep::write)) {
                errno = nFault;
                return -1;
            }
            return ::write(m_fd, pFrom, nLeft);
        },
        p, n);
    return nErr != 0 ? Fail(nErr) : 0;
}

int CWholeFile::Commit(const SFileKeep& keep) {
    if (m_fd < 0)
        return EBADF;
    // The owner before the mode: a change of owner clears the set-id bits, which
    // the mode then gives back. And both after the last write, since a write by
    // anyone but the superuser clears them too. An owner that is not ours to give
    // is no failure: the file is then ours, as any file we make.
    struct stat st {};
    if (keep.bOwner && ::fstat(m_fd, &st) == 0 && (st.st_uid != keep.nOwner || st.st_gid != keep.nGroup)) {
        [[maybe_unused]] const int nOwner = ::fchown(m_fd, keep.nOwner, keep.nGroup);
    }
    if (::fchmod(m_fd, keep.nMode) != 0)
        return Fail(errno);
    // Errors that a file system reports late (space, quota, a network folder)
    // come with fsync or close.
    if (RetryInterrupted([&] { return ::fsync(m_fd); }) != 0)
        return Fail(errno);
    if (const int nErr = Fault(EWholeFileStep::close))
        return Fail(nErr);
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return Fail(errno);
    // Only a file or nothing is replaced, whatever took the name meanwhile.
    if (::lstat(m_strTarget.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_nFound = st.st_mode & S_IFMT;
        return Fail(kNotRegularFile);
    }
    if (::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0)
        return Fail(errno);
    m_strTemp.clear();
    if (m_nHold >= 0)
        ::close(std::exchange(m_nHold, -1));
    // The rename itself is on disk once its folder is. The file is in place by
    // now, so a folder that cannot be synced (some file systems refuse) fails nothing.
    const std::size_t nSlash = m_strTarget.find_last_of('/');
    const std::string strFolder = nSlash == std::string::npos ? "." : m_strTarget.substr(0, nSlash + 1);
    const int nFolder =
        RetryInterrupted([&] { return ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (nFolder >= 0) {
        RetryInterrupted([&] { return ::fsync(nFolder); });
        ::close(nFolder);
    }
    return 0;
}
