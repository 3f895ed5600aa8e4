// A file read through the platform's reader as a standard stream, for the readers
// of points, stored experiments and signals, which take a stream. It seeks anywhere
// in a regular file (from the start, from where it is, from the end) and tells
// where it is; a read error makes the stream bad, never a short end.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "platform/Files.h"

// The buffer over a reader the caller opened. Its reads throw on an error, which
// a std::istream turns into badbit; who reads the buffer itself sees the throw.
class CFileReadBuf : public std::streambuf {
public:
    explicit CFileReadBuf(CFileReader& file);

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    CFileReader& m_file;
    std::unique_ptr<char[]> m_buf;
    // Where in the file the buffer's first byte lies.
    std::uint64_t m_nStart = 0;
};

// A name opened for reading and its stream. When the name cannot be opened the
// stream fails at once, and Open said why.
class CFileInStream : public std::istream {
public:
    CFileInStream();
    CFileInStream(const CFileInStream&) = delete;
    CFileInStream& operator=(const CFileInStream&) = delete;
    ~CFileInStream() override = default;

    // 0 or the reason the name could not be opened.
    int Open(const std::string& strPath, EPipeOpen pipes = EPipeOpen::noWait);
    const CFileReader& Reader() const { return m_file; }

private:
    CFileReader m_file;
    CFileReadBuf m_buf;
};
