// Images as data read by Qt's image readers (PNG, JPEG, BMP, GIF, PGM/PPM), for
// experiment/files/SignalSource: the window and lobu-run's twin install it.
#pragma once

#include <QImage>
#include <cstdint>
#include <istream>
#include <string>

#include "experiment/files/SignalSource.h"

namespace ImageDecoder {

// Makes SignalSource read images through Qt.
void Install();

// The decoder SignalSource calls: the size is read first, and an image of more than
// nMaxPixels pixels, or one whose decoding would not fit in the memory available, is
// refused before its pixels are read. A damaged or cut-short image is refused.
bool Decode(const std::string& path, std::istream& in, std::uint64_t nMaxPixels,
            SignalSource::GreyImage& image, std::string& error);

// Grey levels as an 8-bit grey image (a copy).
QImage ToImage(const std::int32_t* pLevels, std::int32_t nWidth, std::int32_t nHeight);

} // namespace ImageDecoder
