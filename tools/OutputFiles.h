// Output files of a run, claimed before the first step so that a path that
// cannot be written is refused at once instead of after a long run.
#pragma once

#include <string>
#include <vector>

class COutputFiles {
public:
    COutputFiles() = default;
    COutputFiles(const COutputFiles&) = delete;
    COutputFiles& operator=(const COutputFiles&) = delete;
    // Removes every file that Claim created and that was not marked written.
    ~COutputFiles();

    // Opens the path for writing without truncating it: an existing file keeps
    // its contents until the run replaces it. On failure prints
    // "lobu-run: cannot write PATH: reason" on standard error.
    bool Claim(const std::string& path);
    // The run wrote this file: it stays, whatever happens later.
    void Written(const std::string& path);

private:
    struct Claimed {
        std::string path;
        bool bCreated;
        bool bWritten;
    };
    std::vector<Claimed> m_claimed;
};
