// Data of one's own in the plotting area's pixels: points whose coordinates do not
// suit them (farther apart than the searches reach, too large for single-precision
// sums, outside the area, or a speck in it) are mapped onto the area by one uniform
// scale and offset. Holds no Qt: the window and lobu-run share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "experiment/FPoint.h"

namespace DataFit {

// pixel = data * dScale + offset, per axis.
struct Mapping {
    double dScale = 1.0;
    double dOffsetX = 0.0;
    double dOffsetY = 0.0;
};

enum class Fault {
    None,
    Overflow, // the sums of the update would overflow single precision
    Reach,    // points farther apart than the searches reach are never linked
    Outside,  // points outside the plotting area are not drawn
    Speck,    // the data would show as a speck
};

// What keeps the points from running as they are in a W by H area; None when
// they lie in it at a sensible size.
Fault Check(const std::vector<FPoint>& points, std::int32_t nWidth, std::int32_t nHeight);
// A sentence for a message.
std::string Describe(Fault fault);

// Maps every point onto the W by H area: aspect ratio kept, a margin of a twentieth
// of the smaller side, the data's box centred. Each coordinate is computed in
// double and rounded once.
Mapping Fit(std::vector<FPoint>& points, std::int32_t nWidth, std::int32_t nHeight);

} // namespace DataFit
