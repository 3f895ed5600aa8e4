// Draws the picture a window would show of a view's document.
#pragma once

#include <cstdint>
#include <string>

class CLobuView;

enum class PictureFormat { Svg, Png };

// The largest side a picture may have, in pixels: the most a PNG may be wide or
// high as Qt writes it (libpng's limits). The SVG has the PNG's pixels, and so
// its bound too; it also keeps every coordinate well inside an int.
constexpr std::int64_t kMaxPictureSide = 1000000;

// Draws the view into an image of its window's client size and encodes it into
// contents; with bCells, over the codebook's cells. Reports failures, naming
// path, on standard error and returns false.
bool DrawPicture(CLobuView& view, PictureFormat format, const std::string& path, bool bCells,
                 std::string& contents);
