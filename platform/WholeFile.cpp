#include "platform/WholeFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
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
    return nErr;
}

int CWholeFile::Open() {
    std::string strTemp = TempName(m_strTarget, m_strStem);
    const int fd = RetryInterrupted([&] { return ::mkostemp(strTemp.data(), O_CLOEXEC); });
    if (fd < 0)
        return errno;
    m_fd = fd;
    m_strTemp = std::move(strTemp);
    return 0;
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
