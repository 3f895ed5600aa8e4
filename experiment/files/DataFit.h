// Data of one's own in the plotting area's pixels: points whose coordinates do not
// suit them (farther apart than the searches reach, too large for single-precision
// sums, outside the area, in an area no picture can hold, or a speck in it) are
// mapped onto the area by one uniform scale and offset. Holds no Qt: the window and
// lobu-run share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "experiment/FPoint.h"

namespace DataFit {

// The most pixels a picture has a side (the most a PNG may have as Qt writes it):
// the plotting area and the status strip below it.
inline constexpr std::int64_t kMaxPictureSide = 1000000;
inline constexpr std::int64_t kStatusStrip = 20;

// pixel = data * dScale + offset, per axis.
struct Mapping {
    double dScale = 1.0;
    double dOffsetX = 0.0;
    double dOffsetY = 0.0;

    bool operator==(const Mapping&) const = default;
};

enum class Fault {
    None,
    Overflow, // the sums of the update would overflow single precision
    Reach,    // points farther apart than the searches reach are never linked
    Outside,  // points outside the plotting area are not drawn
    TooLarge, // the area that holds the points is larger than a picture can be
    Speck,    // the data would show as a speck
};

// What keeps the points from running as they are in a W by H area; None when
// they lie in it at a sensible size: their box spans, on its longer side, at least
// a twentieth of the area's smaller side (the margin a fit leaves) and at least 4
// pixels. Smaller data is drawn on a few whole pixels, its links hidden under its
// dots, while a fit would enlarge it more than eighteen times. One spot (all points
// equal) has no size to show and runs as it is.
Fault Check(const std::vector<FPoint>& points, std::int32_t nWidth, std::int32_t nHeight);
// A sentence for a message.
std::string Describe(Fault fault);

// Maps every point onto the W by H area: aspect ratio kept, a margin of a twentieth
// of the smaller side, the data's box centred. Each coordinate is computed in
// double and rounded once.
Mapping Fit(std::vector<FPoint>& points, std::int32_t nWidth, std::int32_t nHeight);

} // namespace DataFit
