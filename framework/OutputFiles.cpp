#include "framework/OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "framework/FileFaults.h"
#include "platform/Files.h"
#include "platform/WholeFile.h"

namespace {

const char* NotAFile(EFileKind kind) {
    return kind == EFileKind::fifo     ? "it is a pipe, not a file"
           : kind == EFileKind::socket ? "it is a socket, not a file"
                                       : "it is a device, not a file";
}

} // namespace

std::string WhyNotWritten(const std::string& path, int nErr) {
    const SFileFacts named = FileFacts(path, ELinks::keep);
    if (named.nError == 0) {
        const SFileFacts st = FileFacts(path);
        if (st.nError == ENOENT)
            return "it is a link to nothing";
        if (st.nError == 0 && st.kind != EFileKind::regular && st.kind != EFileKind::folder)
            return NotAFile(st.kind);
    }
    return std::strerror(nErr);
}

bool COutputFiles::Fail(const std::string& path, const char* why) {
    m_strReason = why;
    m_strLastError = "cannot write " + path + ": " + why;
    if (m_pszProgram)
        std::fprintf(stderr, "%s: %s\n", m_pszProgram, m_strLastError.c_str());
    return false;
}

bool COutputFiles::Claim(const std::string& path) {
    Claimed c{path, {}, false, 0, 0, 0, 0, 0, false};
    std::error_code ec;
    const SFileFacts named = FileFacts(path, ELinks::keep);
    if (named.nError == 0) {
        // A link names the file it leads to: that file is replaced, the link stays.
        const SFileFacts st = FileFacts(path);
        if (st.nError != 0)
            return Fail(path, st.nError == ENOENT ? "it is a link to nothing" : std::strerror(st.nError));
        // Devices and pipes are never opened, replaced or removed: only files are outputs.
        if (st.kind == EFileKind::folder)
            return Fail(path, std::strerror(EISDIR));
        if (st.kind != EFileKind::regular)
            return Fail(path, NotAFile(st.kind));
        // A file we may not write is not replaced either; should it have become a
        // pipe since, the open does not wait for a reader.
        SFileFacts opened;
        if (const int nErr = OpenForWriting(path, opened))
            return Fail(path, std::strerror(nErr));
        const bool bSame = opened.nError == 0 && opened.kind == EFileKind::regular &&
                           opened.nDevice == st.nDevice && opened.nInode == st.nInode;
        if (!bSame)
            return Fail(path, "it changed while it was looked at");
        c.target = std::filesystem::canonical(path, ec).string();
        if (ec)
            return Fail(path, ec.message().c_str());
        c.bExists = true;
        c.nDevice = st.nDevice;
        c.nInode = st.nInode;
        c.nMode = st.nMode;
        c.nOwner = st.nOwner;
        c.nGroup = st.nGroup;
    } else if (named.nError == ENOENT) {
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
        return Fail(path, std::strerror(named.nError));
    }

    if (c.bExists && NamesASpared(path, c.nDevice, c.nInode))
        return false;
    for (const Claimed& o : m_claimed)
        if (o.bExists && c.bExists ? o.nDevice == c.nDevice && o.nInode == c.nInode : o.target == c.target)
            return Fail(path, "it is named for two outputs");

    // Its folder takes the temporary file that replaces it whole.
    const std::string folder = c.target.substr(0, c.target.find_last_of('/') + 1);
    if (const int nErr = MayMakeFilesIn(folder))
        return Fail(path, std::strerror(nErr));
    m_claimed.push_back(std::move(c));
    return true;
}

bool COutputFiles::NamesASpared(const std::string& path, dev_t nDevice, ino_t nInode) {
    for (const Spared& s : m_spared)
        if (s.nDevice == nDevice && s.nInode == nInode) {
            Fail(path, "it is the input, which the output would replace");
            return true;
        }
    return false;
}

bool COutputFiles::Spare(const std::string& path) {
    const SFileFacts st = FileFacts(path);
    if (st.nError != 0 || st.kind != EFileKind::regular)
        return true;
    m_spared.push_back({st.nDevice, st.nInode});
    for (const Claimed& c : m_claimed)
        if (c.bExists && NamesASpared(c.path, c.nDevice, c.nInode))
            return false;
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
