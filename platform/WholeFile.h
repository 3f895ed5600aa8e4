// A file written whole or not at all: the contents go to a new file beside the
// target, which takes the target's place only once it is complete and on disk, so
// a full disk, a kill or a failing close leaves the old file as it was. Errors are
// the system's numbers; the caller words them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

// Where a test may fail the writing with an error number of its choosing: each
// write of a block (EINTR there is taken as a real one, and retried), and the
// close once the data is on disk, just before the target is looked at a last time
// and replaced.
enum class EWholeFileStep { write, close };

// What the new file takes over from the one it replaces.
struct SFileKeep {
    mode_t nMode = 0;    // permissions, set-id and sticky bits included
    bool bOwner = false; // nOwner and nGroup are given where that is ours to give
    uid_t nOwner = 0;
    gid_t nGroup = 0;
};

// The mode a new file gets from open(..., 0666) under the current umask.
mode_t NewFileMode();

// Not a system error number: the target stopped being a regular file before it
// was replaced, and is left as it is.
inline constexpr int kNotRegularFile = -1;

class CWholeFile {
public:
    using FaultFn = std::function<int(EWholeFileStep)>;
    // strTarget has its links followed already: its folder takes the new file,
    // hidden, named strStem and six letters (by default the target's name and a dot).
    explicit CWholeFile(std::string strTarget, FaultFn fault = {}, std::string strStem = {});
    // Removes the new file unless it took the target's place.
    ~CWholeFile();
    CWholeFile(const CWholeFile&) = delete;
    CWholeFile& operator=(const CWholeFile&) = delete;

    // Makes the new file. 0 or an error number.
    int Open();
    // Appends all n bytes. 0 or an error number.
    int Write(const char* p, std::size_t n);
    // Gives the new file the kept owner and mode, puts it on disk and renames it
    // over the target, if that is still a regular file or absent. 0, an error
    // number, or kNotRegularFile (FoundMode then says what stands there); on any
    // failure the new file is gone and the target as it was.
    int Commit(const SFileKeep& keep);
    mode_t FoundMode() const { return m_nFound; }

private:
    int Fault(EWholeFileStep step) const { return m_fault ? m_fault(step) : 0; }
    int Fail(int nErr);

    std::string m_strTarget;
    std::string m_strTemp;
    std::string m_strStem;
    FaultFn m_fault;
    int m_fd = -1;
    // The same open file, kept until the rename: its lock outlives the close that
    // reports the last errors.
    int m_nHold = -1;
    mode_t m_nFound = 0;
};
