// The picture formats read here rather than by the installed decoder: bitmaps and
// Netpbm grey and colour maps, decoded whole from their own bytes (every pixel from
// the file, or a file refused); and the walk over a JPEG's or a GIF's blocks that
// tells a whole file from one cut short before the decoder fills in what is missing.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "experiment/files/SignalSource.h"

namespace ImageFiles {

// A level of nBits bits (or up to nMax) to the nearest of 256: round(v * 255 / nMax),
// halves up.
inline std::uint8_t ToByte(std::uint64_t v, std::uint64_t nMax) {
    return static_cast<std::uint8_t>((v * 510 + nMax) / (2 * nMax));
}

// Whether the first bytes are a bitmap's, a Netpbm map's.
bool IsBitmap(std::string_view head);
bool IsNetpbm(std::string_view head);

// Decodes a bitmap (Windows and OS/2 headers; 1, 4, 8 bits with a palette, 16, 24,
// 32 bits; run-length coded 4 and 8 bits; bottom-up or top-down) or a Netpbm map
// (P2, P3, P5, P6, any maximum up to 65535) from `in`, which seeks, into grey levels.
// An image of more than nMaxPixels pixels, or too large for the memory there is, is
// refused before its pixels are read.
bool DecodeBitmap(std::istream& in, std::uint64_t nMaxPixels, SignalSource::GreyImage& image,
                  std::string& error);
bool DecodeNetpbm(std::istream& in, std::uint64_t nMaxPixels, SignalSource::GreyImage& image,
                  std::string& error);

// Whether a JPEG's markers reach its end marker, a GIF's blocks its trailer, within
// `in` (read from its start). Bytes after the end are allowed, as cameras write them.
bool JpegReachesItsEnd(std::istream& in);
bool GifReachesItsTrailer(std::istream& in);

} // namespace ImageFiles
