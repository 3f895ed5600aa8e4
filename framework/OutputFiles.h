// Output files of a run (lobu-run's, an export of the window), claimed before the
// work so that a path that cannot be written is refused at once instead of after
// a long run. Each is written whole or not at all: into a temporary file beside
// it, renamed over it when complete, so a full disk or a kill never leaves a fragment.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Why a name cannot be written, as an output's refusal words it: what stands there
// where it is no file ("it is a pipe, not a file", "it is a link to nothing"), else
// the system's words for nErr.
std::string WhyNotWritten(const std::string& path, int nErr);

class COutputFiles {
public:
    // A program's name: failures are printed as "NAME: cannot write PATH: reason" on
    // standard error. Without one nothing is printed; LastError says it all the same.
    explicit COutputFiles(const char* pszProgram = nullptr) : m_pszProgram(pszProgram) {}
    COutputFiles(const COutputFiles&) = delete;
    COutputFiles& operator=(const COutputFiles&) = delete;

    // Takes a regular file that may be written, or a new name, in a folder that
    // may be written. Refuses anything else (devices, pipes, links to them) and
    // a file named twice under any spelling.
    bool Claim(const std::string& path);
    // A file that is read: no output, claimed before or after, may name it under any
    // spelling or link, for writing it would replace what is read. False (and the
    // output printed) where one does; a name that is no file spares nothing.
    bool Spare(const std::string& path);
    // Writes the whole contents of a claimed path and puts it in place. On
    // failure the file named is left as it was and the cause is printed.
    bool Write(const std::string& path, std::string_view contents);
    // "cannot write PATH: reason" of the last failure.
    const std::string& LastError() const { return m_strLastError; }
    // The reason alone, for a message that names the file itself.
    const std::string& LastReason() const { return m_strReason; }

private:
    struct Spared {
        dev_t nDevice;
        ino_t nInode;
    };
    std::vector<Spared> m_spared;
    // True (the output refused, printed) where the file is one that is read.
    bool NamesASpared(const std::string& path, dev_t nDevice, ino_t nInode);
    struct Claimed {
        std::string path;   // as named
        std::string target; // the file replaced, links followed
        bool bExists;
        dev_t nDevice;
        ino_t nInode;
        mode_t nMode;
        uid_t nOwner;
        gid_t nGroup;
        bool bWritten;
    };
    bool Fail(const std::string& path, const char* why);
    const char* m_pszProgram;
    std::string m_strLastError;
    std::vector<Claimed> m_claimed;
    std::string m_strReason;
};
