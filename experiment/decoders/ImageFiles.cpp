/*
 * Turns bitmaps and Netpbm maps into grey levels, and walks a JPEG's or a GIF's blocks without
 * decoding them. Bytes come through CBytes, which knows the stream's size and reports a short read
 * as a failure, so the readers stop at the first read that fails. A decoder reads the header, lets
 * FitsTheBound refuse the size, and only then allocates the image and turns pixels into levels by
 * the palette, Luma or ToByte. The error text is set where a failure is found and false is passed
 * up; the two walks answer only yes or no.
 */
#include "experiment/decoders/ImageFiles.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include "experiment/memory/MemoryRoom.h"

namespace ImageFiles {

namespace {

// A stream's bytes one at a time or in runs, through a buffer; nothing past its end.
class CBytes {
public:
    // Measures the stream by seeking to its end, then goes back to byte 0. A stream that cannot
    // tell its position gives -1, which counts as size 0, so the first read fails. The state is
    // cleared before each seek because a failed stream would refuse it.
    explicit CBytes(std::istream& in) : m_in(in) {
        m_in.clear();
        m_in.seekg(0, std::ios::end);
        const auto end = static_cast<std::int64_t>(m_in.tellg());
        m_nSize = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        m_in.clear();
        m_in.seekg(0);
    }
    std::uint64_t Size() const { return m_nSize; }
    std::uint64_t Pos() const { return m_nPos; }
    std::uint64_t Left() const { return m_nSize - m_nPos; }
    // The next byte, or nothing at the end.
    std::optional<std::uint8_t> Get() {
        if (m_nAt == m_nHeld && !Fill())
            return std::nullopt;
        ++m_nPos;
        return static_cast<std::uint8_t>(m_buf[m_nAt++]);
    }
    // Takes what the buffer holds, refills it and goes on until n bytes are out. On false, p may
    // be partly written and the position has moved past what was copied.
    bool Read(void* p, std::size_t n) {
        auto* out = static_cast<char*>(p);
        while (n > 0) {
            if (m_nAt == m_nHeld && !Fill())
                return false;
            const std::size_t k = std::min(n, m_nHeld - m_nAt);
            std::copy_n(m_buf.data() + m_nAt, k, out);
            m_nAt += k;
            m_nPos += k;
            out += k;
            n -= k;
        }
        return true;
    }
    // Drops the buffer, so that the stream's own position and m_nPos agree again; Fill relies on
    // that, reading from wherever the stream stands. Seeking to the very end is allowed, and the
    // next read then fails.
    bool Seek(std::uint64_t nPos) {
        if (nPos > m_nSize)
            return false;
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(nPos));
        m_nPos = nPos;
        m_nAt = m_nHeld = 0;
        return static_cast<bool>(m_in);
    }
    // Comparing with Left first keeps m_nPos + n from wrapping round for a huge n.
    bool Skip(std::uint64_t n) { return n <= Left() && Seek(m_nPos + n); }
    // Lowest byte first: 0x36 0x04 gives 0x0436. nBytes must be at most 4, since a shift of 32 or
    // more is undefined.
    std::optional<std::uint32_t> Le(int nBytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < nBytes; ++i) {
            const auto b = Get();
            if (!b)
                return std::nullopt;
            v |= static_cast<std::uint32_t>(*b) << (8 * i);
        }
        return v;
    }

private:
    // Called only with the buffer used up, when the stream stands at m_nPos. A stream that gives
    // less than was measured ends in a count of 0 and so in false, not in an endless loop.
    bool Fill() {
        if (m_nPos >= m_nSize)
            return false;
        m_in.read(m_buf.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(m_buf.size(), Left())));
        m_nHeld = static_cast<std::size_t>(std::max<std::streamsize>(m_in.gcount(), 0));
        m_nAt = 0;
        return m_nHeld > 0;
    }

    std::istream& m_in;
    // m_nPos is the position of the next byte handed out. The stream itself is ahead of it by the
    // m_nHeld - m_nAt bytes still waiting in m_buf.
    std::uint64_t m_nSize = 0, m_nPos = 0;
    std::array<char, 1 << 16> m_buf{};
    std::size_t m_nAt = 0, m_nHeld = 0;
};

// Refused before anything of the pixels is read, as the installed decoder refuses.
bool FitsTheBound(std::uint64_t nWidth, std::uint64_t nHeight, std::uint64_t nMaxPixels, std::string& error) {
    // The callers' sides are at most 2^31, so the product fits 64 bits. When AvailableMemory gives
    // no answer, only nMaxPixels counts. A 1000 x 500 image is reckoned at 500000 + 8000 bytes.
    const std::uint64_t nPixels = nWidth * nHeight;
    // The grey levels, and a row of the file's beside them.
    const std::optional<std::uint64_t> room = AvailableMemory();
    if (nPixels > nMaxPixels || (room && nPixels + nWidth * 8 > *room)) {
        error = "an image of " + std::to_string(nWidth) + " x " + std::to_string(nHeight) +
                " pixels is more than the memory bound allows";
        return false;
    }
    return true;
}

bool Fail(std::string& error, const char* text) {
    error = text;
    return false;
}

constexpr const char* kBitmapDamaged = "the image is damaged: its header's fields do not agree";
constexpr const char* kCutShort = "the image is damaged or cut short: its pixels run past the file's end";
constexpr const char* kNoColour = "the image is damaged: a pixel names a colour its palette lacks";

// One colour channel of a bitmap's pixel: its mask, where it starts, its largest value.
struct Channel {
    std::uint32_t nMask = 0;
    int nShift = 0;
    std::uint32_t nMax = 0;
    // A channel without a mask has nMax 0 and reads as 0, which also keeps ToByte from dividing by
    // zero. With mask 0x7c00, v = 0x4000 is level 16 of 31 and becomes 132.
    std::uint8_t Of(std::uint32_t v) const { return nMax ? ToByte((v & nMask) >> nShift, nMax) : 0; }
};

// A mask's bits must be one run.
bool MakeChannel(std::uint32_t nMask, Channel& c) {
    c = Channel{nMask, 0, 0};
    // A zero mask must leave here: the loop below would look for a set bit without end.
    if (!nMask)
        return true;
    while (!((nMask >> c.nShift) & 1u))
        ++c.nShift;
    // A run of ones, shifted down, shares no bit with the number after it: 0x03e0 gives shift 5
    // and 0x1f & 0x20 = 0. A mask of 0x5 gives 5 & 6 = 4 and is refused.
    const std::uint32_t v = nMask >> c.nShift;
    if (v & (v + 1))
        return false;
    c.nMax = v;
    return true;
}

// nOffset is where the pixels start in the file, nInfo the info header's own length, which tells
// its forms apart. nHeight keeps its sign, negative for rows stored from the top down. masks holds
// red, green and blue, and counts only when bMasks is set.
struct BitmapHeader {
    std::uint32_t nOffset = 0, nInfo = 0;
    std::int64_t nWidth = 0, nHeight = 0;
    std::uint32_t nBits = 0, nCompression = 0, nColoursUsed = 0;
    std::array<std::uint32_t, 3> masks{};
    bool bMasks = false;
};

// Each Le moves the position, so the reads must stay in the file's order; declarators in one
// statement are evaluated from left to right. The two magic bytes are read but not compared: that
// test is IsBitmap's.
bool ReadBitmapHeader(CBytes& bytes, BitmapHeader& h, std::string& error) {
    std::array<std::uint8_t, 2> magic{};
    if (!bytes.Read(magic.data(), 2) || !bytes.Le(4) || !bytes.Le(4))
        return Fail(error, kBitmapDamaged);
    const auto offset = bytes.Le(4), info = bytes.Le(4);
    if (!offset || !info)
        return Fail(error, kBitmapDamaged);
    h.nOffset = *offset;
    h.nInfo = *info;
    std::optional<std::uint32_t> planes;
    // The 12-byte header has unsigned 16-bit sides and neither a compression nor a colour count,
    // which stay 0. Any other length is read by the 40-byte layout, whose sides are signed 32-bit.
    if (h.nInfo == 12) {
        const auto w = bytes.Le(2), hh = bytes.Le(2);
        planes = bytes.Le(2);
        const auto bits = bytes.Le(2);
        if (!w || !hh || !bits)
            return Fail(error, kBitmapDamaged);
        h.nWidth = *w;
        h.nHeight = *hh;
        h.nBits = *bits;
    } else {
        const auto w = bytes.Le(4), hh = bytes.Le(4);
        planes = bytes.Le(2);
        const auto bits = bytes.Le(2), compression = bytes.Le(4);
        if (!w || !hh || !bits || !compression || !bytes.Skip(12))
            return Fail(error, kBitmapDamaged);
        const auto used = bytes.Le(4);
        if (!used || !bytes.Skip(4))
            return Fail(error, kBitmapDamaged);
        h.nWidth = static_cast<std::int32_t>(*w);
        h.nHeight = static_cast<std::int32_t>(*hh);
        h.nBits = *bits;
        h.nCompression = *compression;
        h.nColoursUsed = *used;
        // The channels' masks: in the header from its 52-byte form on, after the
        // 40-byte one where the compression says they are there.
        if (h.nCompression == 3 || h.nCompression == 6) {
            if (h.nInfo == 64)
                return Fail(error, "the image cannot be read: an OS/2 bitmap coded by Huffman");
            h.bMasks = true;
            for (std::uint32_t& m : h.masks) {
                const auto v = bytes.Le(4);
                if (!v)
                    return Fail(error, kBitmapDamaged);
                m = *v;
            }
        }
    }
    if (!planes || *planes != 1 || h.nWidth <= 0 || h.nHeight == 0)
        return Fail(error, kBitmapDamaged);
    return true;
}

// The palette: up to the pixel data, as many entries as the header uses.
bool ReadPalette(CBytes& bytes, const BitmapHeader& h, std::vector<std::uint8_t>& grey, std::string& error) {
    // Entries are stored blue first. The fourth byte, where there is one, is read only to get past
    // it.
    const std::uint64_t nEntryBytes = h.nInfo == 12 ? 3 : 4;
    // 14 is the file header's length. Masks behind a 40-byte header push the palette on by 12
    // bytes, or by 16 when compression 6 adds a fourth: 14 + 40 + 12 = 66.
    std::uint64_t nStart = 14ull + h.nInfo;
    if (h.bMasks && h.nInfo == 40)
        nStart += h.nCompression == 6 ? 16 : 12;
    if (h.nOffset < nStart || h.nOffset > bytes.Size())
        return Fail(error, kBitmapDamaged);
    // grey stays empty here: deeper pixels carry their colour themselves, and a palette they may
    // bring is ignored.
    if (h.nBits > 8)
        return true;
    const std::uint64_t nMost = 1ull << h.nBits;
    // A count of 0 means the full palette, 16 entries at 4 bits. A smaller count is kept, and the
    // decoders refuse indexes past it.
    std::uint64_t nEntries = h.nInfo == 12 || h.nColoursUsed == 0 ? nMost : h.nColoursUsed;
    if (nEntries > nMost)
        return Fail(error, kBitmapDamaged);
    // An OS/2 palette is as long as the room before the pixels.
    if (h.nInfo == 12)
        nEntries = std::min(nEntries, (h.nOffset - nStart) / nEntryBytes);
    // After a 12-byte header the minimum just taken makes the palette fit: pixels at byte 74 leave
    // 74 - 26 = 48 bytes, so 16 entries. After other headers, a palette that reaches into the
    // pixels is refused.
    if (nStart + nEntries * nEntryBytes > h.nOffset || !bytes.Seek(nStart))
        return Fail(error, kBitmapDamaged);
    grey.resize(nEntries);
    for (std::uint8_t& g : grey) {
        std::array<std::uint8_t, 4> bgr{};
        if (!bytes.Read(bgr.data(), nEntryBytes))
            return Fail(error, kBitmapDamaged);
        g = SignalSource::Luma(bgr[2], bgr[1], bgr[0]);
    }
    return true;
}

// A run-length coded bitmap, from the bottom row up: pixels skipped by its moves
// keep the palette's first colour. It must reach its end mark within the file.
bool DecodeRuns(CBytes& bytes, const BitmapHeader& h, const std::vector<std::uint8_t>& palette,
                SignalSource::GreyImage& image, std::string& error) {
    // DecodeBitmap has already refused a negative height and an empty palette, which these casts
    // and palette[0] depend on.
    const auto nWidth = static_cast<std::uint64_t>(h.nWidth), nHeight = static_cast<std::uint64_t>(h.nHeight);
    std::fill(image.grey.begin(), image.grey.end(), palette[0]);
    const bool b4 = h.nBits == 4;
    std::uint64_t x = 0, y = 0;
    // A pixel outside the image is dropped but still moves x, and x does not wrap to the next row
    // by itself: y changes only by an end-of-row code or a move. A colour the palette lacks fails
    // even out there.
    auto put = [&](std::uint32_t index) {
        if (index >= palette.size())
            return false;
        if (x < nWidth && y < nHeight)
            image.grey[(nHeight - 1 - y) * nWidth + x] = palette[index];
        ++x;
        return true;
    };
    for (;;) {
        // Each turn takes at least two bytes, so the loop ends at the end mark or at the file's
        // end.
        const auto n = bytes.Get(), c = bytes.Get();
        if (!n || !c)
            return Fail(error, kCutShort);
        if (*n > 0) {
            // At 4 bits the byte holds two colours that alternate, high half first: a count of 5
            // with 0x12 gives 1, 2, 1, 2, 1.
            for (std::uint32_t i = 0; i < *n; ++i)
                if (!put(b4 ? ((i & 1) ? *c & 0x0f : *c >> 4) : *c))
                    return Fail(error, kNoColour);
            continue;
        }
        if (*c == 0) {
            x = 0;
            ++y;
        } else if (*c == 1) {
            return true;
        } else if (*c == 2) {
            const auto dx = bytes.Get(), dy = bytes.Get();
            if (!dx || !dy)
                return Fail(error, kCutShort);
            x += *dx;
            y += *dy;
        } else {
            // Codes from 3 up announce that many literal pixels, padded to an even number of
            // bytes: 5 pixels at 4 bits take 3 bytes, and one more is read after the loop.
            const std::uint32_t nBytes = b4 ? (*c + 1u) / 2 : *c;
            std::uint8_t v = 0;
            for (std::uint32_t i = 0; i < *c; ++i) {
                // At 4 bits a byte is fetched for even pixels only; the odd ones take the low half
                // of v.
                if (!b4 || !(i & 1)) {
                    const auto b = bytes.Get();
                    if (!b)
                        return Fail(error, kCutShort);
                    v = *b;
                }
                if (!put(b4 ? ((i & 1) ? v & 0x0f : v >> 4) : v))
                    return Fail(error, kNoColour);
            }
            if ((nBytes & 1) && !bytes.Get())
                return Fail(error, kCutShort);
        }
    }
}

bool DecodeRows(CBytes& bytes, const BitmapHeader& h, const std::vector<std::uint8_t>& palette,
                SignalSource::GreyImage& image, std::string& error) {
    const auto nWidth = static_cast<std::uint64_t>(h.nWidth);
    const std::uint64_t nHeight =
        h.nHeight < 0 ? static_cast<std::uint64_t>(-h.nHeight) : static_cast<std::uint64_t>(h.nHeight);
    // Rows are padded to a multiple of four bytes: ten pixels of 24 bits are 240 bits, 30 bytes of
    // data in a stride of 32.
    const std::uint64_t nRowBytes = (nWidth * h.nBits + 7) / 8, nStride = (nWidth * h.nBits + 31) / 32 * 4;
    // The last row's padding may be left out.
    if (h.nOffset + nStride * (nHeight - 1) + nRowBytes > bytes.Size())
        return Fail(error, kCutShort);
    std::array<Channel, 3> channels{};
    if (h.nBits == 16 || h.nBits == 32) {
        // Without masks of its own, a 16-bit bitmap has five bits a channel and a 32-bit one
        // eight, with the top byte unused.
        std::array<std::uint32_t, 3> masks = h.masks;
        if (!h.bMasks)
            masks = h.nBits == 16 ? std::array<std::uint32_t, 3>{0x7c00, 0x03e0, 0x001f}
                                  : std::array<std::uint32_t, 3>{0xff0000, 0x00ff00, 0x0000ff};
        for (std::size_t i = 0; i < 3; ++i)
            if ((h.nBits == 16 && masks[i] > 0xffff) || !MakeChannel(masks[i], channels[i]))
                return Fail(error, kBitmapDamaged);
    }
    // Allocated after the size check, so a false width in the header cannot ask for much more than
    // the file's own length.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(nStride));
    if (!bytes.Seek(h.nOffset))
        return Fail(error, kCutShort);
    for (std::uint64_t r = 0; r < nHeight; ++r) {
        if (!bytes.Read(row.data(), static_cast<std::size_t>(r + 1 < nHeight ? nStride : nRowBytes)))
            return Fail(error, kCutShort);
        // A bottom-up file starts with the lowest row: of 3 rows, r = 0 lands in row 2.
        std::uint8_t* out = image.grey.data() + (h.nHeight < 0 ? r : nHeight - 1 - r) * nWidth;
        for (std::uint64_t x = 0; x < nWidth; ++x) {
            const std::uint8_t* p = row.data();
            switch (h.nBits) {
            case 1:
            case 4:
            case 8: {
                const std::uint64_t bit = x * h.nBits;
                // The leftmost pixel sits in a byte's highest bits. At 4 bits, x = 3 begins at bit
                // 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
                const std::uint32_t index = (p[bit / 8] >> (8 - h.nBits - bit % 8)) & ((1u << h.nBits) - 1);
                if (index >= palette.size())
                    return Fail(error, kNoColour);
                out[x] = palette[index];
                break;
            }
            case 24:
                out[x] = SignalSource::Luma(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
                break;
            default: {
                // Only 16 and 32 bits get here, as DecodeBitmap has refused other depths.
                const std::uint64_t at = x * (h.nBits / 8);
                std::uint32_t v = p[at] | (static_cast<std::uint32_t>(p[at + 1]) << 8);
                if (h.nBits == 32)
                    v |= (static_cast<std::uint32_t>(p[at + 2]) << 16) |
                         (static_cast<std::uint32_t>(p[at + 3]) << 24);
                out[x] = SignalSource::Luma(channels[0].Of(v), channels[1].Of(v), channels[2].Of(v));
            }
            }
        }
    }
    return true;
}

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A Netpbm number: blanks and comments before it, digits, and one byte after it
// that ends it (the blank before a raster of bytes). Nothing when there is none.
std::optional<std::uint64_t> NetpbmNumber(CBytes& bytes, bool& bEnd, bool& bBad) {
    std::optional<std::uint8_t> c = bytes.Get();
    for (;;) {
        if (!c) {
            bEnd = true;
            return std::nullopt;
        }
        if (*c == '#') {
            // The line end that stops a comment stays in c and is skipped as a blank on the next
            // turn. A comment cut off by the file's end leaves c empty, which sets bEnd.
            while (c && *c != '\n' && *c != '\r')
                c = bytes.Get();
        } else if (IsSpace(*c)) {
            c = bytes.Get();
        } else {
            break;
        }
    }
    std::uint64_t v = 0;
    bool bDigits = false;
    while (c && *c >= '0' && *c <= '9') {
        // Held at 2^40 so that a long row of digits cannot wrap round to a small value that
        // passes. The cap lies above the limits DecodeNetpbm sets, and ten times it still fits 64
        // bits.
        v = std::min<std::uint64_t>(v * 10 + (*c - '0'), std::uint64_t(1) << 40);
        bDigits = true;
        c = bytes.Get();
    }
    // The file's end may also end a number, as after the last sample of a text map. bBad tells a
    // thing that is no number from a file that ran out, and DecodeNetpbm picks its message by it.
    if (!bDigits || (c && !IsSpace(*c) && *c != '#')) {
        bBad = true;
        return std::nullopt;
    }
    return v;
}

} // namespace

bool IsBitmap(std::string_view head) {
    return head.starts_with("BM");
}

// P1 and P4, the maps of single bits without a maximum, are not taken.
bool IsNetpbm(std::string_view head) {
    return head.size() >= 2 && head[0] == 'P' &&
           (head[1] == '2' || head[1] == '3' || head[1] == '5' || head[1] == '6');
}

bool DecodeBitmap(std::istream& in, std::uint64_t nMaxPixels, SignalSource::GreyImage& image,
                  std::string& error) {
    CBytes bytes(in);
    BitmapHeader h;
    if (!ReadBitmapHeader(bytes, h, error))
        return false;
    const bool bRuns = h.nCompression == 1 || h.nCompression == 2;
    // Each coding is tied to its depths here, and the decoders build on it: DecodeRuns takes any
    // depth but 4 for 8.
    const bool bKnown = (h.nCompression == 0 && (h.nBits == 1 || h.nBits == 4 || h.nBits == 8 ||
                                                 h.nBits == 16 || h.nBits == 24 || h.nBits == 32)) ||
                        (h.nCompression == 1 && h.nBits == 8) || (h.nCompression == 2 && h.nBits == 4) ||
                        ((h.nCompression == 3 || h.nCompression == 6) && (h.nBits == 16 || h.nBits == 32));
    if (!bKnown)
        return Fail(error,
                    "the image cannot be read: a bitmap of a depth or coding this program does not read");
    // Only a bitmap of rows as they are may be stored from the top down.
    if (h.nHeight < 0 && bRuns)
        return Fail(error, kBitmapDamaged);
    const auto nWidth = static_cast<std::uint64_t>(h.nWidth);
    const std::uint64_t nHeight =
        h.nHeight < 0 ? static_cast<std::uint64_t>(-h.nHeight) : static_cast<std::uint64_t>(h.nHeight);
    if (!FitsTheBound(nWidth, nHeight, nMaxPixels, error))
        return false;
    std::vector<std::uint8_t> palette;
    if (!ReadPalette(bytes, h, palette, error))
        return false;
    // Only a 12-byte header can come to this, when its pixels start less than one entry after it.
    if (h.nBits <= 8 && palette.empty())
        return Fail(error, kBitmapDamaged);
    image.nWidth = static_cast<std::int32_t>(nWidth);
    image.nHeight = static_cast<std::int32_t>(nHeight);
    // A failure from here on leaves image sized and perhaps partly filled, so only a return of
    // true vouches for its levels.
    image.grey.assign(static_cast<std::size_t>(nWidth * nHeight), 0);
    if (bRuns)
        return bytes.Seek(h.nOffset) ? DecodeRuns(bytes, h, palette, image, error) : Fail(error, kCutShort);
    return DecodeRows(bytes, h, palette, image, error);
}

bool DecodeNetpbm(std::istream& in, std::uint64_t nMaxPixels, SignalSource::GreyImage& image,
                  std::string& error) {
    CBytes bytes(in);
    std::array<std::uint8_t, 2> magic{};
    if (!bytes.Read(magic.data(), 2))
        return Fail(error, "the image is damaged: its header cannot be read");
    // Any other second byte is read as P5, so the head should have passed IsNetpbm first.
    const bool bColour = magic[1] == '3' || magic[1] == '6', bText = magic[1] == '2' || magic[1] == '3';
    bool bEnd = false, bBad = false;
    std::array<std::uint64_t, 3> header{};
    for (std::uint64_t& v : header) {
        const auto n = NetpbmNumber(bytes, bEnd, bBad);
        if (!n)
            return Fail(error, "the image is damaged: its header cannot be read");
        v = *n;
    }
    const auto [nWidth, nHeight, nMax] = header;
    // The limit on the sides keeps each within the image's 32-bit fields and their product within
    // 64 bits. A maximum of 0 would make ToByte divide by zero.
    if (nWidth == 0 || nHeight == 0 || nMax == 0 || nMax > 65535 || nWidth > (1u << 30) ||
        nHeight > (1u << 30))
        return Fail(error, "the image is damaged: its header cannot be read");
    if (!FitsTheBound(nWidth, nHeight, nMaxPixels, error))
        return false;
    image.nWidth = static_cast<std::int32_t>(nWidth);
    image.nHeight = static_cast<std::int32_t>(nHeight);
    image.grey.assign(static_cast<std::size_t>(nWidth * nHeight), 0);
    const int nChannels = bColour ? 3 : 1;
    // Binary samples of two bytes are stored high byte first: 0x01 0x2c is 300.
    const int nSampleBytes = nMax > 255 ? 2 : 1;
    std::array<std::uint64_t, 3> v{};
    for (std::uint8_t& out : image.grey) {
        for (int c = 0; c < nChannels; ++c) {
            if (bText) {
                const auto n = NetpbmNumber(bytes, bEnd, bBad);
                if (!n)
                    return Fail(
                        error,
                        bBad ? "the image is damaged: a sample is not a number"
                             : "the image is damaged or cut short: it holds fewer samples than its size");
                v[static_cast<std::size_t>(c)] = *n;
            } else {
                std::array<std::uint8_t, 2> b{};
                if (!bytes.Read(b.data(), static_cast<std::size_t>(nSampleBytes)))
                    return Fail(error,
                                "the image is damaged or cut short: it holds fewer samples than its size");
                v[static_cast<std::size_t>(c)] = nSampleBytes == 2 ? (b[0] << 8u) | b[1] : b[0];
            }
            // Checked before ToByte, whose result would go past 255 and be cut off by its cast.
            if (v[static_cast<std::size_t>(c)] > nMax)
                return Fail(error, "the image is damaged: a sample is above its maximum");
        }
        out = bColour ? SignalSource::Luma(ToByte(v[0], nMax), ToByte(v[1], nMax), ToByte(v[2], nMax))
                      : ToByte(v[0], nMax);
    }
    return true;
}

bool JpegReachesItsEnd(std::istream& in) {
    CBytes bytes(in);
    if (!bytes.Skip(2))
        return false;
    // In a scan's coded data a 0xff is followed by a stuffed zero or a restart, or
    // begins the next marker; outside it only markers and their segments stand.
    bool bScan = false;
    for (;;) {
        const auto b = bytes.Get();
        if (!b)
            return false;
        if (*b != 0xff) {
            if (bScan)
                continue;
            return false;
        }
        // More 0xff bytes may stand before a marker's code as fill, so the code is the first byte
        // that differs.
        auto m = bytes.Get();
        while (m && *m == 0xff)
            m = bytes.Get();
        if (!m)
            return false;
        if (*m == 0xd9)
            return true;
        // These have no length field; taking the next two bytes for one would lose the place in
        // the file.
        if (*m == 0x00 || *m == 0x01 || (*m >= 0xd0 && *m <= 0xd7)) {
            if (*m == 0x00 && !bScan)
                return false;
            continue;
        }
        const auto hi = bytes.Get(), lo = bytes.Get();
        if (!hi || !lo)
            return false;
        // The length counts its own two bytes: 17 leaves 15 to skip. Jumping the whole segment
        // also keeps an end marker inside it, such as an embedded thumbnail's, from passing for
        // the image's own.
        const std::uint32_t nLength = (static_cast<std::uint32_t>(*hi) << 8) | *lo;
        if (nLength < 2 || !bytes.Skip(nLength - 2))
            return false;
        // Coded data follows a scan's header only. Another segment, such as a table between the
        // scans of a progressive file, ends it until the next 0xda.
        bScan = *m == 0xda;
    }
}

bool GifReachesItsTrailer(std::istream& in) {
    CBytes bytes(in);
    // Passes a chain of sub-blocks, each led by its length, up to the length of 0 that closes it.
    auto skipBlocks = [&] {
        for (;;) {
            const auto n = bytes.Get();
            if (!n)
                return false;
            if (*n == 0)
                return true;
            if (!bytes.Skip(*n))
                return false;
        }
    };
    // Six bytes of signature, then the screen's width and height at two bytes each.
    if (!bytes.Skip(10))
        return false;
    const auto flags = bytes.Get();
    if (!flags || !bytes.Skip(2))
        return false;
    // The low three bits n stand for 2^(n+1) colours of three bytes: n = 7 gives 3 << 8 = 768
    // bytes.
    if ((*flags & 0x80) && !bytes.Skip(3ull << ((*flags & 7) + 1)))
        return false;
    for (;;) {
        const auto block = bytes.Get();
        if (!block)
            return false;
        if (*block == 0x3b)
            return true;
        // An extension: one byte of label, then sub-blocks.
        if (*block == 0x21) {
            if (!bytes.Get() || !skipBlocks())
                return false;
        } else if (*block == 0x2c) {
            // An image's position and size. After its flags and its own colour table, if any, one
            // byte gives the LZW code size, and the sub-blocks follow.
            if (!bytes.Skip(8))
                return false;
            const auto local = bytes.Get();
            if (!local || ((*local & 0x80) && !bytes.Skip(3ull << ((*local & 7) + 1))) || !bytes.Get() ||
                !skipBlocks())
                return false;
        } else {
            return false;
        }
    }
}

} // namespace ImageFiles
