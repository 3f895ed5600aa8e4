/*
 * Puts a standard input stream on top of a CFileReader. The stream drains a fixed buffer,
 * underflow refills it from the file, and a seek moves the file and empties the buffer so that the
 * next read refills it. Positions are worked out from the file offset of the buffer's first byte,
 * which refills and seeks must both keep right.
 */
#include "platform/FileStream.h"

#include <ios>
#include <limits>

namespace {

constexpr std::size_t kStreamBuffer = 16 * 1024;

} // namespace

CFileReadBuf::CFileReadBuf(CFileReader& file) : m_file(file), m_buf(std::make_unique<char[]>(kStreamBuffer)) {
    // An empty get area makes the first read call underflow.
    setg(m_buf.get(), m_buf.get(), m_buf.get());
}

CFileReadBuf::int_type CFileReadBuf::underflow() {
    // The file now stands just past the old buffer's bytes, so the new buffer starts there.
    m_nStart += static_cast<std::uint64_t>(egptr() - eback());
    const std::ptrdiff_t n = m_file.Read(m_buf.get(), kStreamBuffer);
    if (n < 0)
        throw std::ios_base::failure("read");
    setg(m_buf.get(), m_buf.get(), m_buf.get() + n);
    // to_int_type keeps a byte of 0xFF from being taken for the end of the file.
    return n == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

CFileReadBuf::pos_type CFileReadBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                             std::ios_base::openmode) {
    const pos_type fail(off_type(-1));
    // With the buffer's start at 16384 and 100 bytes consumed, this is 16484.
    const auto nHere = static_cast<off_type>(m_nStart) + (gptr() - eback());
    off_type nBase = 0;
    if (dir == std::ios_base::cur) {
        // Where the stream is, asked for by tellg: known without asking the file.
        if (off == 0)
            return pos_type(nHere);
        nBase = nHere;
    } else if (dir == std::ios_base::end) {
        const SFileFacts facts = m_file.Facts();
        if (facts.nError != 0 || facts.kind != EFileKind::regular ||
            facts.nSize > static_cast<std::uint64_t>(std::numeric_limits<off_type>::max()))
            return fail;
        nBase = static_cast<off_type>(facts.nSize);
    }
    // nBase is never negative, so only a positive off can overflow, and it is tested before the
    // sum is made.
    if ((off > 0 && nBase > std::numeric_limits<off_type>::max() - off) || nBase + off < 0)
        return fail;
    const off_type nTo = nBase + off;
    if (!m_file.SeekTo(static_cast<std::uint64_t>(nTo)))
        return fail;
    // Changed only once the file has moved, so a failed seek leaves the buffer and its position as
    // they were.
    m_nStart = static_cast<std::uint64_t>(nTo);
    setg(m_buf.get(), m_buf.get(), m_buf.get());
    return pos_type(nTo);
}

CFileReadBuf::pos_type CFileReadBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// The base is built before m_buf exists, so it starts with no buffer; rdbuf then attaches it and
// clears the error state that caused.
CFileInStream::CFileInStream() : std::istream(nullptr), m_buf(m_file) {
    rdbuf(&m_buf);
}

int CFileInStream::Open(const std::string& strPath, EPipeOpen pipes) {
    const int nErr = m_file.Open(strPath, pipes);
    if (nErr != 0)
        setstate(std::ios_base::failbit);
    else
        clear();
    return nErr;
}
