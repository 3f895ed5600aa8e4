// The file calls of the program beside the whole-file writer: what a name stands
// for, whether a file or a folder may be written, reading a file without waiting
// on a pipe, removing one. Errors are the system's numbers; the caller words them.
// Every body is in PosixFiles.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

enum class EFileKind { none, regular, folder, fifo, socket, device, link, other };

// The kind a mode's type bits (st_mode) tell.
EFileKind FileKindOf(mode_t nMode);

// What stands at a name. nError is 0, or why nothing could be looked at there
// (ENOENT: nothing by that name); kind is then none and the rest zero.
struct SFileFacts {
    int nError = 0;
    EFileKind kind = EFileKind::none;
    mode_t nMode = 0; // permissions, set-id and sticky bits included
    uid_t nOwner = 0;
    gid_t nGroup = 0;
    dev_t nDevice = 0;
    ino_t nInode = 0;
    std::uint64_t nSize = 0;
};

enum class ELinks { follow, keep };

// A link is followed to what it names, or (keep) is told as a link itself.
SFileFacts FileFacts(const std::string& strPath, ELinks links = ELinks::follow);

// Opens a name that is there for writing and lets it go again, without waiting
// for a reader should it be a pipe, nor taking a terminal for the process. 0 or
// open's error; opened then says what was opened (its nError: the look's own).
int OpenForWriting(const std::string& strPath, SFileFacts& opened);

// 0 when this process may write the file, or the reason it may not.
int MayWrite(const std::string& strPath);
// 0 when this process may make and remove files in the folder, or the reason.
int MayMakeFilesIn(const std::string& strFolder);

// 0 or the reason the name could not be removed (a file, never a folder).
int RemoveFile(const std::string& strPath);

// Does in the folder what a file written there needs to succeed: makes a hidden
// file named strStem and six letters, writes nBytes to it, puts them on disk and
// removes it again. 0 or the first error.
int TryWriteIn(const std::string& strFolder, const std::string& strStem, std::size_t nBytes);

// A write past the process's file size limit fails (EFBIG) as on a full disk,
// instead of the system ending the program.
void FailWritesPastSizeLimit();

// Whether opening a named pipe for reading waits for a writer: a document never
// does (what it opens is looked at first), a reader of a stream given by name
// (lobu-run's input) reads what a writer sends, and so waits for one.
enum class EPipeOpen { noWait, waitForWriter };

// A file open for reading. A named pipe without a writer does not hold Open
// (unless asked to): whatever stands at the name is opened where it can be, for
// the caller to look at with Facts before it reads.
class CFileReader {
public:
    CFileReader() = default;
    ~CFileReader();
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;

    // 0 or the reason the name could not be opened.
    int Open(const std::string& strPath, EPipeOpen pipes = EPipeOpen::noWait);
    bool IsOpen() const { return m_fd >= 0; }
    SFileFacts Facts() const;
    // Up to n bytes into p, a read that a signal broke off made again: how many,
    // 0 at the end, -1 on an error (Error says which).
    std::ptrdiff_t Read(char* p, std::size_t n);
    // Goes back (or on) to nOffset bytes from the start; false where it cannot.
    bool SeekTo(std::uint64_t nOffset);
    int Error() const { return m_nErr; }
    void Close();

private:
    int m_fd = -1;
    int m_nErr = 0;
};
