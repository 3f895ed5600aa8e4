/*
 * Turns a WAV stream into the 16-bit samples of its first channel and makes a mono WAV in a
 * string, with libsndfile parsing and reaching its bytes through the callbacks here. Reading
 * measures the stream, holds the RIFF sizes against that length, and checks the format and the
 * sample count before it takes memory for the samples. Writing hands the library a string that
 * grows under it. The small IO structs carry the position and the source from one callback to the
 * next, so they must outlive the library's handle. Both directions fail by returning false with a
 * message in error.
 */
#include "experiment/decoders/SoundDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

namespace SoundDecoder {

namespace {

// Puts the bytes together from the highest down, so the machine's own byte order does not matter:
// 24 08 00 00 (hex) gives 0x0824, 2084. The caller sees to it that s holds four bytes from `at`
// on.
std::uint32_t Le32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// libsndfile reads and writes through these, over a stream that seeks or a string.
struct CStreamIo {
    std::istream* pIn = nullptr;
    sf_count_t nLength = 0;
};

sf_count_t StreamLength(void* user) {
    return static_cast<CStreamIo*>(user)->nLength;
}
sf_count_t StreamSeek(sf_count_t offset, int whence, void* user) {
    auto& io = *static_cast<CStreamIo*>(user);
    // A read that ran into the end leaves failbit set, and seekg and tellg both fail while it is;
    // without this the library could not go back after a short read.
    io.pIn->clear();
    const std::ios::seekdir dir = whence == SEEK_SET   ? std::ios::beg
                                  : whence == SEEK_CUR ? std::ios::cur
                                                       : std::ios::end;
    io.pIn->seekg(offset, dir);
    return static_cast<sf_count_t>(io.pIn->tellg());
}
sf_count_t StreamRead(void* ptr, sf_count_t count, void* user) {
    auto& io = *static_cast<CStreamIo*>(user);
    io.pIn->read(static_cast<char*>(ptr), static_cast<std::streamsize>(count));
    // At the end of the stream this is less than was asked for, which tells the library where the
    // data stops.
    return static_cast<sf_count_t>(io.pIn->gcount());
}
// The library's table has a place for a writer; a stream opened only for reading takes nothing.
sf_count_t StreamWriteNone(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t StreamTell(void* user) {
    auto& io = *static_cast<CStreamIo*>(user);
    io.pIn->clear();
    return static_cast<sf_count_t>(io.pIn->tellg());
}

// The position is kept apart from the string's size, so that the library can go back and write
// over a header whose sizes it knows only once the samples are written.
struct CStringIo {
    std::string* pBytes = nullptr;
    sf_count_t nPos = 0;
};
sf_count_t StringLength(void* user) {
    return static_cast<sf_count_t>(static_cast<CStringIo*>(user)->pBytes->size());
}
sf_count_t StringSeek(sf_count_t offset, int whence, void* user) {
    auto& io = *static_cast<CStringIo*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? io.nPos : StringLength(user);
    // A position before the start is held at 0; one past the end is kept, and the next write fills
    // the gap with zeros.
    io.nPos = std::max<sf_count_t>(0, base + offset);
    return io.nPos;
}
sf_count_t StringRead(void* ptr, sf_count_t count, void* user) {
    auto& io = *static_cast<CStringIo*>(user);
    const auto size = static_cast<sf_count_t>(io.pBytes->size());
    // What is left, at most count: 10 bytes held, position 8 and count 4 give 2.
    const sf_count_t n = std::clamp<sf_count_t>(size - io.nPos, 0, count);
    std::memcpy(ptr, io.pBytes->data() + io.nPos, static_cast<std::size_t>(n));
    io.nPos += n;
    return n;
}
sf_count_t StringWrite(const void* ptr, sf_count_t count, void* user) {
    auto& io = *static_cast<CStringIo*>(user);
    const auto nEnd = static_cast<std::size_t>(io.nPos + count);
    // Only a write past the end makes the string longer: four bytes written at 4 into 44 leave it
    // at 44.
    if (io.pBytes->size() < nEnd)
        io.pBytes->resize(nEnd);
    std::memcpy(io.pBytes->data() + io.nPos, ptr, static_cast<std::size_t>(count));
    io.nPos += count;
    return count;
}
sf_count_t StringTell(void* user) {
    return static_cast<CStringIo*>(user)->nPos;
}

// A RIFF sound's data chunk lies within the file; the library would read what is
// there of it without a word. (An RF64 sound gives its sizes elsewhere.)
bool DataChunkFits(std::istream& in, sf_count_t nLength) {
    in.clear();
    in.seekg(0);
    std::array<char, 12> riff{};
    in.read(riff.data(), riff.size());
    if (in.gcount() != 12 || std::string_view(riff.data(), 4) != "RIFF")
        return true;
    std::int64_t nAt = 12;
    // Goes from chunk to chunk by their sizes while a whole 8-byte chunk header still fits. A file
    // that ends without a data chunk passes, and the library judges it.
    while (nAt + 8 <= nLength) {
        std::array<char, 8> chunk{};
        in.clear();
        in.seekg(nAt);
        in.read(chunk.data(), chunk.size());
        if (in.gcount() != 8)
            return true;
        // Held in 64 bits, as a size of up to 4 GB would turn negative in 32 signed ones and the
        // walk would go backwards.
        const std::int64_t nBytes = Le32(std::string_view(chunk.data(), 8), 4);
        if (std::string_view(chunk.data(), 4) == "data")
            return nAt + 8 + nBytes <= nLength;
        // RIFF pads a chunk of odd size with one byte that its size leaves out: from 36, a chunk
        // of 5 bytes leads to 36 + 8 + 5 + 1 = 50.
        nAt += 8 + nBytes + (nBytes & 1);
    }
    return true;
}

// Closes the handle on every way out of the functions below. After writing, the close is also what
// completes the header.
struct CSfClose {
    void operator()(SNDFILE* p) const { sf_close(p); }
};
} // namespace

bool ReadSound(std::istream& in, std::uint64_t nMaxSamples, Sound& sound, std::string& error) {
    CStreamIo io{&in, 0};
    in.clear();
    in.seekg(0, std::ios::end);
    io.nLength = static_cast<sf_count_t>(in.tellg());
    in.seekg(0);
    if (io.nLength < 0 || !in) {
        error = "the sound cannot be read: it does not seek";
        return false;
    }
    // A file shorter than its header says was cut short; the library would read
    // what is left without a word.
    std::array<char, 12> head{};
    in.read(head.data(), head.size());
    // The RIFF size leaves out the 8 bytes of the tag and of itself: 2084 there needs a file of
    // 2092. Bytes beyond that are let through.
    if (in.gcount() == 12 && std::string_view(head.data(), 4) == "RIFF" &&
        static_cast<sf_count_t>(Le32(std::string_view(head.data(), 12), 4)) + 8 > io.nLength) {
        error = "the sound is cut short: its header gives more bytes than the file holds";
        return false;
    }
    if (!DataChunkFits(in, io.nLength)) {
        error = "the sound is cut short: its data chunk gives more bytes than the file holds";
        return false;
    }
    // The checks above moved the stream and may have left it failed; the library expects to begin
    // at the first byte.
    in.clear();
    in.seekg(0);
    SF_VIRTUAL_IO vio{StreamLength, StreamSeek, StreamRead, StreamWriteNone, StreamTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, CSfClose> file(sf_open_virtual(&vio, SFM_READ, &info, &io));
    if (!file) {
        // There is no handle to ask, so the null one gives the error of the failed open.
        error = std::string("not a sound that can be read: ") + sf_strerror(nullptr);
        return false;
    }
    const int nMajor = info.format & SF_FORMAT_TYPEMASK, nMinor = info.format & SF_FORMAT_SUBMASK;
    if (nMajor != SF_FORMAT_WAV && nMajor != SF_FORMAT_WAVEX && nMajor != SF_FORMAT_RF64) {
        error = "not a WAV sound";
        return false;
    }
    if (nMinor != SF_FORMAT_PCM_U8 && nMinor != SF_FORMAT_PCM_S8 && nMinor != SF_FORMAT_PCM_16) {
        error = "only 8 or 16 bit PCM sounds are read";
        return false;
    }
    // This comes before the cast to unsigned below, which would make a huge count of a negative
    // one.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        error = "the sound's header is damaged";
        return false;
    }
    if (static_cast<std::uint64_t>(info.frames) > nMaxSamples) {
        error = "a sound of " + std::to_string(info.frames) + " samples is more than the memory bound allows";
        return false;
    }
    // From here on the caller's sound is overwritten: a failure above leaves it as it was, one
    // below leaves in it the samples read so far.
    sound.nRate = info.samplerate;
    sound.samples.clear();
    sound.samples.reserve(static_cast<std::size_t>(info.frames));
    constexpr sf_count_t kFrames = 4096;
    // A frame holds one value for each channel, side by side, so a stereo sound needs 8192 values
    // for 4096 frames.
    std::vector<short> buf(static_cast<std::size_t>(kFrames) * static_cast<std::size_t>(info.channels));
    while (static_cast<sf_count_t>(sound.samples.size()) < info.frames) {
        const sf_count_t n = sf_readf_short(file.get(), buf.data(), kFrames);
        if (n <= 0)
            break;
        // The first value of each frame is kept: in stereo, the values at 0, 2, 4 and so on.
        for (sf_count_t f = 0; f < n; ++f)
            sound.samples.push_back(buf[static_cast<std::size_t>(f * info.channels)]);
    }
    if (static_cast<sf_count_t>(sound.samples.size()) != info.frames) {
        error = "the sound is cut short: " + std::to_string(sound.samples.size()) + " of " +
                std::to_string(info.frames) + " samples could be read";
        return false;
    }
    return true;
}

// The bytes are complete only once the handle is closed, which happens as the function returns; io
// is declared before the handle so that it is still there for those last writes. On failure bytes
// may hold part of a sound.
bool WriteSound(const std::vector<std::int16_t>& samples, std::int32_t nRate, std::string& bytes,
                std::string& error) {
    bytes.clear();
    CStringIo io{&bytes, 0};
    SF_VIRTUAL_IO vio{StringLength, StringSeek, StringRead, StringWrite, StringTell};
    SF_INFO info{};
    info.samplerate = nRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::unique_ptr<SNDFILE, CSfClose> file(sf_open_virtual(&vio, SFM_WRITE, &info, &io));
    if (!file) {
        error = std::string("the sound cannot be made: ") + sf_strerror(nullptr);
        return false;
    }
    const auto n = static_cast<sf_count_t>(samples.size());
    if (sf_write_short(file.get(), samples.data(), n) != n) {
        error = std::string("the sound cannot be made: ") + sf_strerror(file.get());
        return false;
    }
    return true;
}

} // namespace SoundDecoder
