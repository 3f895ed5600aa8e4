// Writes the picture a window would show of a view's document.
#pragma once

#include <string>

class CLobuView;

enum class PictureFormat { Svg, Png };

// Draws the view into an image of its window's client size and saves it; with
// bCells, over the codebook's cells. Reports failures on standard error and returns false.
bool WritePicture(CLobuView& view, PictureFormat format, const std::string& path, bool bCells = false);
