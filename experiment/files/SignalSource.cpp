/*
 * Recognises image and sound files by their first bytes and turns their samples into points, two
 * samples a point; LevelAt takes a coordinate back to its level. Read joins the steps: it decodes
 * the stream, checks the number of pairs, and fills the points and the signal's size or rate.
 * Bitmaps, Netpbm maps and sounds go to the project's own decoders, other images to the installed
 * one, which must be set before Read needs it. The stream has to seek, as the same bytes are read
 * more than once.
 */
#include "experiment/files/SignalSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "experiment/decoders/ImageFiles.h"
#include "experiment/decoders/SoundDecoder.h"

namespace SignalSource {

namespace {

// Shared by the whole program. While it is null, Read still takes bitmaps, Netpbm maps and sounds,
// and refuses other images with a message.
ImageDecoder g_decoder = nullptr;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#';
}

// Little-endian, highest byte first into v: bytes 28 00 00 00 in hex give 40. The caller makes
// sure that at + 4 bytes exist; the unsigned cast keeps bytes from 0x80 up from extending their
// sign.
std::uint32_t Le32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

Kind KindOf(std::string_view head) {
    auto starts = [&](std::string_view magic) { return head.starts_with(magic); };
    if (starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8\xff") || starts("GIF87a") || starts("GIF89a"))
        return Kind::Image;
    // A bitmap's two letters could begin a line of text: its header's size must follow.
    if (starts("BM") && head.size() >= 18) {
        // The size test before this covers the four bytes at 14 to 17.
        const std::uint32_t nInfo = Le32(head, 14);
        for (std::uint32_t n : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
            if (nInfo == n)
                return Kind::Image;
    }
    if (head.size() >= 3 && head[0] == 'P' &&
        (head[1] == '2' || head[1] == '3' || head[1] == '5' || head[1] == '6') && IsBlank(head[2]))
        return Kind::Image;
    // RIFF is a container for other content too, so the form type at byte 8 must say WAVE.
    if (head.size() >= 12 && (starts("RIFF") || starts("RF64")) && head.substr(8, 4) == "WAVE")
        return Kind::Sound;
    return Kind::None;
}

bool LooksWhole(std::istream& in) {
    std::array<char, kHeadBytes> head{};
    in.clear();
    in.seekg(0);
    in.read(head.data(), head.size());
    const std::string_view first(head.data(), static_cast<std::size_t>(in.gcount()));
    // A file shorter than the head leaves the stream failed, and seekg does nothing on a failed
    // stream: clear has to come first. The same holds after the checks below, which may read to
    // the end.
    in.clear();
    in.seekg(0);
    bool bWhole = true;
    if (first.starts_with("\xff\xd8\xff"))
        bWhole = ImageFiles::JpegReachesItsEnd(in);
    else if (first.starts_with("GIF8"))
        bWhole = ImageFiles::GifReachesItsTrailer(in);
    in.clear();
    in.seekg(0);
    return bWhole;
}

// Reads from where the stream stands, so it must be at its start on entry.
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
        // Rows step by the full width though only whole pairs are read: at width 5, row 1 starts
        // at byte 5 and byte 4 is skipped.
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
        // Sample -32768 lands at 0.5 / 256, 0 at 32768.5 / 256, and 32767 at 65535.5 / 256, just
        // under 256. The half keeps each clear of the edges where LevelAt's floor changes value.
        points[i].x = (static_cast<float>(pSamples[2 * i]) + 32768.5f) / 256.0f;
        points[i].y = (static_cast<float>(pSamples[2 * i + 1]) + 32768.5f) / 256.0f;
        points[i].nCentroid = 0;
    }
}

std::int32_t LevelAt(Kind kind, double coordinate) {
    // Tested first, since clamp would pass a NaN on to the integer cast. Infinities need no test:
    // they clamp to the ends of the range.
    if (std::isnan(coordinate))
        return 0;
    if (kind == Kind::Sound) {
        // Sample 0 comes back so: 32768.5 / 256 times 256 is 32768.5, its floor 32768, less 32768
        // is 0.
        const double v = std::floor(coordinate * 256.0) - 32768.0;
        return static_cast<std::int32_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return static_cast<std::int32_t>(std::clamp(std::floor(coordinate), 0.0, 255.0));
}

void SetImageDecoder(ImageDecoder decoder) {
    g_decoder = decoder;
}

// Each failure returns with bOk false and a message; the signal's fields may be partly filled by
// then, so bOk is what tells.
Result Read(Kind kind, const std::string& path, std::istream& in, std::uint64_t nMaxPoints) {
    Result r;
    r.signal.kind = kind;
    if (kind == Kind::Image) {
        std::array<char, kHeadBytes> headBytes{};
        in.clear();
        in.seekg(0);
        in.read(headBytes.data(), headBytes.size());
        const std::string_view head(headBytes.data(), static_cast<std::size_t>(in.gcount()));
        in.clear();
        in.seekg(0);
        GreyImage image;
        // Two pixels a pair, an odd last column beside them.
        const std::uint64_t nMaxPixels =
            std::min<std::uint64_t>(nMaxPoints, std::numeric_limits<std::uint64_t>::max() / 3) * 3;
        // Bitmaps and Netpbm maps are decoded here, every pixel from the file.
        if (ImageFiles::IsBitmap(head)) {
            if (!ImageFiles::DecodeBitmap(in, nMaxPixels, image, r.message))
                return r;
        } else if (ImageFiles::IsNetpbm(head)) {
            if (!ImageFiles::DecodeNetpbm(in, nMaxPixels, image, r.message))
                return r;
        } else if (!g_decoder) {
            r.message = "this program reads no images";
            return r;
        } else if (!LooksWhole(in)) {
            // Checked before decoding, and the stream is back at its start for the decoder.
            // Formats other than JPEG and GIF pass this check.
            r.message = "the image is cut short: it does not end as its format ends";
            return r;
        } else if (!g_decoder(path, in, nMaxPixels, image, r.message)) {
            return r;
        }
        const std::uint64_t nPairs =
            static_cast<std::uint64_t>(image.nWidth / 2) * static_cast<std::uint64_t>(image.nHeight);
        // The pixel bound alone is too wide. For 10 points it allows 30 pixels, as 3 by 10 makes
        // 10 pairs, but 2 by 15 makes 15 and is refused here.
        if (nPairs > nMaxPoints) {
            r.message = "an image of " + std::to_string(image.nWidth) + " x " +
                        std::to_string(image.nHeight) + " pixels has more pairs than the memory bound allows";
            return r;
        }
        ImagePairs(image.grey.data(), image.nWidth, image.nHeight, r.points);
        r.signal.nWidth = image.nWidth;
        r.signal.nHeight = image.nHeight;
    } else if (kind == Kind::Sound) {
        SoundDecoder::Sound sound;
        // One sample beyond the pairs lets an odd last one through: 10 points allow 21 samples.
        // Halving the maximum first keeps the product plus one within 64 bits.
        if (!SoundDecoder::ReadSound(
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
    // An image one pixel wide gets here with no pairs, whatever its height.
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
