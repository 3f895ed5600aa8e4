// An image or a sound as data: its neighbouring samples taken two by two, each pair
// one point of a 256 by 256 area, and what it takes to rebuild the signal from them.
// Images are decoded by a reader the program installs (experiment/decoders/qt, in the
// programs that load Qt) or here; sounds by experiment/decoders/SoundDecoder. Holds no Qt: the window,
// lobu-run and the fuzzer share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/FPoint.h"

namespace SignalSource {

enum class Kind : std::uint8_t { None, Image, Sound };

// What a file's first bytes say it is: PNG, JPEG, BMP, GIF, PGM/PPM images and WAV
// sounds are known by their signatures, whatever the file's name.
Kind KindOf(std::string_view head);
// How many first bytes KindOf needs at most.
inline constexpr std::size_t kHeadBytes = 18;
// The kind of a seekable stream's first bytes; the stream is left at its start.
Kind KindOfStream(std::istream& in);

// What the points of a signal came from.
struct Signal {
    Kind kind = Kind::None;
    // An image: its size in pixels (an odd last column is left out of the pairs).
    std::int32_t nWidth = 0, nHeight = 0;
    // A sound: its frames a second.
    std::int32_t nRate = 0;

    bool operator==(const Signal&) const = default;
};

// The side of the area the pairs lie in.
inline constexpr int kSide = 256;

// Grey level of a colour: 0.299 R + 0.587 G + 0.114 B, in whole numbers and halves
// rounded up: (299 R + 587 G + 114 B + 500) / 1000. A grey colour keeps its level.
inline std::uint8_t Luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint8_t>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// A pair of grey levels (a, b) lies at (a + 0.5, b + 0.5): the middle of level a's
// unit on the x axis, b's on the y axis. Pairs of horizontal neighbours, row by row
// from the top, left to right; an odd last column is left out. Rows are nWidth
// bytes apart.
void ImagePairs(const std::uint8_t* pGrey, std::int32_t nWidth, std::int32_t nHeight,
                std::vector<FPoint>& points);
// A pair of samples (s, t) of 16 bits lies at ((s + 32768.5) / 256, (t + 32768.5) / 256):
// the 65536 sample values on 256 units, each in the middle of its 256th; exact in
// single precision. An odd last sample is left out.
void SoundPairs(const std::int16_t* pSamples, std::size_t nSamples, std::vector<FPoint>& points);

// The level a coordinate of the area stands for: the grey level whose unit holds it
// (floor, clamped to 0-255), or the sample value whose 256th holds it (clamped to
// the 16-bit range). NaN stands for 0.
std::int32_t LevelAt(Kind kind, double coordinate);

// Whether an image's file reaches its format's end: a JPEG's markers its end marker,
// a GIF's blocks its trailer (bytes after either are allowed). The readers of these
// formats fill in what is missing of a file cut short without failing; Qt's PNG
// reader refuses one itself. `in` seeks, and is left at its start.
bool LooksWhole(std::istream& in);

// An image decoded to grey levels, row by row.
struct GreyImage {
    std::int32_t nWidth = 0, nHeight = 0;
    std::vector<std::uint8_t> grey;
};

// Decodes an image from `in` (the named file, or standard input for "-"): a PNG,
// a JPEG, a GIF (bitmaps and Netpbm maps are decoded without it); the decoder reads the size first and
// refuses, before the pixels are read, an image of more than nMaxPixels pixels or too large for the memory
// there is. On failure `error` says why, without the file's name.
using ImageDecoder = bool (*)(const std::string& path, std::istream& in, std::uint64_t nMaxPixels,
                              GreyImage& image, std::string& error);
void SetImageDecoder(ImageDecoder decoder);

struct Result {
    bool bOk = false;
    Signal signal;
    std::vector<FPoint> points;
    std::string message; // what is wrong, without the file's name
};

// Reads an image or a sound from `in`, which must seek (named `path` for the
// decoders; "-" is standard input), into pairs: at most nMaxPoints, at least two.
Result Read(Kind kind, const std::string& path, std::istream& in, std::uint64_t nMaxPoints);

} // namespace SignalSource
