// The kinds of picture of a view, and their bound.
#pragma once

#include <cstdint>

// Pdf: the page a print to a PDF file gives, A4 as Qt's printer starts.
enum class PictureFormat { Svg, Png, Pdf };

// The largest side a picture may have, in pixels: the most a PNG may be wide or
// high as Qt writes it (libpng's limits). The SVG has the PNG's pixels, and so
// its bound too; it also keeps every coordinate well inside an int.
constexpr std::int64_t kMaxPictureSide = 1000000;
