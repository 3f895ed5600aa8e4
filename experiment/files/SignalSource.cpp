#include "experiment/files/SignalSource.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

namespace SignalSource {

namespace {

ImageDecoder g_decoder = nullptr;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#';
}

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
    return static_cast<sf_count_t>(io.pIn->gcount());
}
sf_count_t StreamWriteNone(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t StreamTell(void* user) {
    auto& io = *static_cast<CStreamIo*>(user);
    io.pIn->clear();
    return static_cast<sf_count_t>(io.pIn->tellg());
}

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
    io.nPos = std::max<sf_count_t>(0, base + offset);
    return io.nPos;
}
sf_count_t StringRead(void* ptr, sf_count_t count, void* user) {
    auto& io = *static_cast<CStringIo*>(user);
    const auto size = static_cast<sf_count_t>(io.pBytes->size());
    const sf_count_t n = std::clamp<sf_count_t>(size - io.nPos, 0, count);
    std::memcpy(ptr, io.pBytes->data() + io.nPos, static_cast<std::size_t>(n));
    io.nPos += n;
    return n;
}
sf_count_t StringWrite(const void* ptr, sf_count_t count, void* user) {
    auto& io = *static_cast<CStringIo*>(user);
    const auto nEnd = static_cast<std::size_t>(io.nPos + count);
    if (io.pBytes->size() < nEnd)
        io.pBytes->resize(nEnd);
    std::memcpy(io.pBytes->data() + io.nPos, ptr, static_cast<std::size_t>(count));
    io.nPos += count;
    return count;
}
sf_count_t StringTell(void* user) {
    return static_cast<CStringIo*>(user)->nPos;
}

struct CSfClose {
    void operator()(SNDFILE* p) const { sf_close(p); }
};

} // namespace

Kind KindOf(std::string_view head) {
    auto starts = [&](std::string_view magic) { return head.starts_with(magic); };
    if (starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8\xff") || starts("GIF87a") || starts("GIF89a"))
        return Kind::Image;
    // A bitmap's two letters could begin a line of text: its header's size must follow.
    if (starts("BM") && head.size() >= 18) {
        const std::uint32_t nInfo = Le32(head, 14);
        for (std::uint32_t n : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
            if (nInfo == n)
                return Kind::Image;
    }
    if (head.size() >= 3 && head[0] == 'P' &&
        (head[1] == '2' || head[1] == '3' || head[1] == '5' || head[1] == '6') && IsBlank(head[2]))
        return Kind::Image;
    if (head.size() >= 12 && (starts("RIFF") || starts("RF64")) && head.substr(8, 4) == "WAVE")
        return Kind::Sound;
    return Kind::None;
}

bool LooksWhole(std::string_view head, std::string_view tail, std::uint64_t nSize) {
    if (head.starts_with("\xff\xd8\xff"))
        // In the coded data a marker byte is always followed by a stuffed zero or a
        // restart: the end marker stands only at the end, before any padding.
        return tail.find("\xff\xd9") != std::string_view::npos;
    if (head.starts_with("GIF8")) {
        const std::size_t last = tail.find_last_not_of('\0');
        return last != std::string_view::npos && tail[last] == ';';
    }
    if (head.starts_with("BM") && head.size() >= 6) {
        const std::uint32_t nDeclared = Le32(head, 2);
        return nDeclared == 0 || nDeclared <= nSize;
    }
    return true;
}

Kind KindOfFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Kind::None;
    std::ifstream file(path, std::ios::binary);
    return KindOfStream(file);
}

Kind KindOfStream(std::istream& in) {
    std::array<char, kHeadBytes> head{};
    in.read(head.data(), head.size());
    const Kind kind = KindOf(std::string_view(head.data(), static_cast<std::size_t>(in.gcount())));
    in.clear();
    in.seekg(0);
    return kind;
}

void ImagePairs(const std::uint8_t* pGrey, std::int32_t nWidth, std::int32_t nHeight,
                std::vector<FPoint>& points) {
    const auto nPairs = static_cast<std::size_t>(std::max(nWidth, 0) / 2);
    const auto nRows = static_cast<std::size_t>(std::max(nHeight, 0));
    points.resize(nPairs * nRows);
    FPoint* pOut = points.data();
    for (std::size_t r = 0; r < nRows; ++r) {
        const std::uint8_t* pRow = pGrey + r * static_cast<std::size_t>(nWidth);
        for (std::size_t c = 0; c < nPairs; ++c, ++pOut) {
            pOut->x = static_cast<float>(pRow[2 * c]) + 0.5f;
            pOut->y = static_cast<float>(pRow[2 * c + 1]) + 0.5f;
            pOut->nCentroid = 0;
        }
    }
}

void SoundPairs(const std::int16_t* pSamples, std::size_t nSamples, std::vector<FPoint>& points) {
    points.resize(nSamples / 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].x = (static_cast<float>(pSamples[2 * i]) + 32768.5f) / 256.0f;
        points[i].y = (static_cast<float>(pSamples[2 * i + 1]) + 32768.5f) / 256.0f;
        points[i].nCentroid = 0;
    }
}

std::int32_t LevelAt(Kind kind, double coordinate) {
    if (std::isnan(coordinate))
        return 0;
    if (kind == Kind::Sound) {
        const double v = std::floor(coordinate * 256.0) - 32768.0;
        return static_cast<std::int32_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return static_cast<std::int32_t>(std::clamp(std::floor(coordinate), 0.0, 255.0));
}

void SetImageDecoder(ImageDecoder decoder) {
    g_decoder = decoder;
}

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
    if (in.gcount() == 12 && std::string_view(head.data(), 4) == "RIFF" &&
        static_cast<sf_count_t>(Le32(std::string_view(head.data(), 12), 4)) + 8 > io.nLength) {
        error = "the sound is cut short: its header gives more bytes than the file holds";
        return false;
    }
    in.clear();
    in.seekg(0);
    SF_VIRTUAL_IO vio{StreamLength, StreamSeek, StreamRead, StreamWriteNone, StreamTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, CSfClose> file(sf_open_virtual(&vio, SFM_READ, &info, &io));
    if (!file) {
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
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        error = "the sound's header is damaged";
        return false;
    }
    if (static_cast<std::uint64_t>(info.frames) > nMaxSamples) {
        error = "a sound of " + std::to_string(info.frames) + " samples is more than the memory bound allows";
        return false;
    }
    sound.nRate = info.samplerate;
    sound.samples.clear();
    sound.samples.reserve(static_cast<std::size_t>(info.frames));
    constexpr sf_count_t kFrames = 4096;
    std::vector<short> buf(static_cast<std::size_t>(kFrames) * static_cast<std::size_t>(info.channels));
    while (static_cast<sf_count_t>(sound.samples.size()) < info.frames) {
        const sf_count_t n = sf_readf_short(file.get(), buf.data(), kFrames);
        if (n <= 0)
            break;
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

Result Read(Kind kind, const std::string& path, std::istream& in, std::uint64_t nMaxPoints) {
    Result r;
    r.signal.kind = kind;
    if (kind == Kind::Image) {
        if (!g_decoder) {
            r.message = "this program reads no images";
            return r;
        }
        in.clear();
        in.seekg(0, std::ios::end);
        const auto nSize = static_cast<std::int64_t>(in.tellg());
        std::string head(kHeadBytes, '\0'),
            tail(static_cast<std::size_t>(std::clamp<std::int64_t>(nSize, 0, 1024)), '\0');
        in.seekg(nSize - static_cast<std::int64_t>(tail.size()));
        in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
        in.clear();
        in.seekg(0);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        in.clear();
        in.seekg(0);
        if (nSize < 0 || !LooksWhole(head, tail, static_cast<std::uint64_t>(nSize))) {
            r.message = "the image is cut short: it does not end as its format ends";
            return r;
        }
        GreyImage image;
        // Two pixels a pair, an odd last column beside them.
        const std::uint64_t nMaxPixels =
            std::min<std::uint64_t>(nMaxPoints, std::numeric_limits<std::uint64_t>::max() / 3) * 3;
        if (!g_decoder(path, in, nMaxPixels, image, r.message))
            return r;
        const std::uint64_t nPairs =
            static_cast<std::uint64_t>(image.nWidth / 2) * static_cast<std::uint64_t>(image.nHeight);
        if (nPairs > nMaxPoints) {
            r.message = "an image of " + std::to_string(image.nWidth) + " x " +
                        std::to_string(image.nHeight) + " pixels has more pairs than the memory bound allows";
            return r;
        }
        ImagePairs(image.grey.data(), image.nWidth, image.nHeight, r.points);
        r.signal.nWidth = image.nWidth;
        r.signal.nHeight = image.nHeight;
    } else if (kind == Kind::Sound) {
        Sound sound;
        if (!ReadSound(
                in,
                std::min<std::uint64_t>(nMaxPoints, std::numeric_limits<std::uint64_t>::max() / 2) * 2 + 1,
                sound, r.message))
            return r;
        SoundPairs(sound.samples.data(), sound.samples.size(), r.points);
        r.signal.nRate = sound.nRate;
    } else {
        r.message = "neither an image nor a sound";
        return r;
    }
    if (r.points.size() < 2) {
        r.message = std::to_string(r.points.size()) + (r.points.size() == 1 ? " pair" : " pairs") +
                    " of samples: an experiment needs at least two";
        r.points.clear();
        return r;
    }
    r.bOk = true;
    return r;
}

} // namespace SignalSource
