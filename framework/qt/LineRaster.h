// The pixels of a line as the Windows graphics device draws it, as rectangles
// ready to fill. No toolkit here: the window, images, printers and SVG share it.
//
// A pen of width 0 or 1 draws the Bresenham line from the start towards the end
// point, leaving the end point itself out: a line to the same point draws nothing.
//
// A wider pen draws a solid stroke with round ends around the segment: the pixels
// (x, y) whose centre, taken at the integer point (x, y), lies less than width/2
// from the segment. A pixel exactly on the rim belongs to the stroke when the rim
// there faces left, or faces straight up (the usual top-left fill rule). So a pen
// of width 2 from (x, y) to (x+1, y+1) marks (x, y-1), (x-1, y), (x, y), (x+1, y),
// (x, y+1), (x+1, y+1), and a horizontal line of width 2 covers the rows y-1 and y.
#pragma once

#include <vector>

#include "framework/AfxTypes.h"

namespace LineRaster {

// Appends the line's pixels inside clip (right and bottom exclusive) to rects,
// merged into runs along rows or columns.
void Rasterize(CPoint from, CPoint to, int nPenWidth, const CRect& clip, std::vector<CRect>& rects);

} // namespace LineRaster
