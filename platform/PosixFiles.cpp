// The file calls on a POSIX system: the only file of the program outside the
// whole-file writer that opens, looks at or removes files by their system calls.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"
#include "platform/Interrupted.h"

EFileKind FileKindOf(mode_t nMode) {
    if (S_ISREG(nMode))
        return EFileKind::regular;
    if (S_ISDIR(nMode))
        return EFileKind::folder;
    if (S_ISFIFO(nMode))
        return EFileKind::fifo;
    if (S_ISSOCK(nMode))
        return EFileKind::socket;
    if (S_ISCHR(nMode) || S_ISBLK(nMode))
        return EFileKind::device;
    // Seen only in a mode from lstat, as stat has already followed the link.
    if (S_ISLNK(nMode))
        return EFileKind::link;
    return EFileKind::other;
}

namespace {

SFileFacts Unseen(int nErr) {
    SFileFacts facts;
    facts.nError = nErr;
    return facts;
}

// errno must still be that of the stat call, so nothing may run between that call and this one. st
// is taken by reference, which lets callers make the call within the argument list: its fields are
// read only afterwards.
SFileFacts FactsOf(int nResult, const struct stat& st) {
    if (nResult != 0)
        return Unseen(errno);
    return {0,
            FileKindOf(st.st_mode),
            static_cast<mode_t>(st.st_mode & 07777),
            st.st_uid,
            st.st_gid,
            st.st_dev,
            st.st_ino,
            static_cast<std::uint64_t>(st.st_size)};
}

int ErrorOf(int nResult) {
    return nResult == 0 ? 0 : errno;
}

} // namespace

SFileFacts FileFacts(const std::string& strPath, ELinks links) {
    struct stat st {};
    const int nResult =
        links == ELinks::follow ? ::stat(strPath.c_str(), &st) : ::lstat(strPath.c_str(), &st);
    return FactsOf(nResult, st);
}

int OpenForWriting(const std::string& strPath, SFileFacts& opened) {
    // There is no O_CREAT or O_TRUNC, so a missing file is an error and an existing one keeps its
    // contents. O_NONBLOCK makes a named pipe without a reader fail with ENXIO instead of waiting
    // for one.
    const int fd = RetryInterrupted(
        [&] { return ::open(strPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) {
        opened = Unseen(errno);
        return opened.nError;
    }
    struct stat st {};
    // Asked of the descriptor, the facts are those of the file that was opened, even if its name
    // has since passed to another. Should fstat fail, only opened.nError tells: the result is
    // still 0.
    opened = FactsOf(::fstat(fd, &st), st);
    ::close(fd);
    return 0;
}

int MayWrite(const std::string& strPath) {
    return ErrorOf(::access(strPath.c_str(), W_OK));
}

int MayMakeFilesIn(const std::string& strFolder) {
    // Making an entry in a folder takes the right to search it as well as to write it.
    return ErrorOf(::access(strFolder.c_str(), W_OK | X_OK));
}

int RemoveFile(const std::string& strPath) {
    return ErrorOf(::unlink(strPath.c_str()));
}

int TryWriteIn(const std::string& strFolder, const std::string& strStem, std::size_t nBytes) {
    std::string strProbe = strFolder + "/." + strStem + "XXXXXX";
    // mkostemp puts the name it chose into strProbe itself, and the unlink at the end relies on
    // that.
    const int fd = RetryInterrupted([&] { return ::mkostemp(strProbe.data(), O_CLOEXEC); });
    if (fd < 0)
        return errno;
    const std::vector<char> block(nBytes, '\n');
    int nErr = WriteAll([fd](const char* p, std::size_t n) { return ::write(fd, p, n); }, block.data(),
                        block.size());
    // Space and quota a file system reports late come with fsync or close.
    if (nErr == 0 && RetryInterrupted([&] { return ::fsync(fd); }) != 0)
        nErr = errno;
    // close stands first in the condition so that it runs whatever happened before; the earliest
    // error is the one kept.
    if (::close(fd) != 0 && nErr == 0)
        nErr = errno;
    ::unlink(strProbe.c_str());
    return nErr;
}

void FailWritesPastSizeLimit() {
    // By default the signal kills the process; ignored, a write past the limit fails with EFBIG,
    // which the caller can report.
    std::signal(SIGXFSZ, SIG_IGN);
}

CFileReader::~CFileReader() {
    Close();
}

int CFileReader::Open(const std::string& strPath, EPipeOpen pipes) {
    // A reader can be opened again: without this the earlier descriptor would leak.
    Close();
    // O_NONBLOCK: without it a named pipe holds the open until a writer comes.
    const int nFlags = O_RDONLY | O_CLOEXEC | (pipes == EPipeOpen::noWait ? O_NONBLOCK : 0);
    m_fd = RetryInterrupted([&] { return ::open(strPath.c_str(), nFlags); });
    m_nErr = m_fd < 0 ? errno : 0;
    return m_nErr;
}

SFileFacts CFileReader::Facts() const {
    if (m_fd < 0)
        return Unseen(EBADF);
    struct stat st {};
    return FactsOf(::fstat(m_fd, &st), st);
}

std::ptrdiff_t CFileReader::Read(char* p, std::size_t n) {
    const ssize_t nRead = RetryInterrupted([&] { return ::read(m_fd, p, n); });
    // A later read that succeeds does not clear m_nErr; only Open sets it anew.
    if (nRead < 0)
        m_nErr = errno;
    return nRead;
}

bool CFileReader::SeekTo(std::uint64_t nOffset) {
    // A larger offset would not survive the cast to off_t.
    if (nOffset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        m_nErr = EINVAL;
        return false;
    }
    if (::lseek(m_fd, static_cast<off_t>(nOffset), SEEK_SET) < 0) {
        m_nErr = errno;
        return false;
    }
    return true;
}

void CFileReader::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    // This makes a second Close harmless, such as the destructor's after an explicit one.
    m_fd = -1;
}
