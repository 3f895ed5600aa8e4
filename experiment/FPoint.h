// A vector in the plane: an input point or a codebook entry.
#pragma once

#include <cstdint>

struct FPoint {
    float x = 0.0f;             // pixels from the left edge of the plotting area
    float y = 0.0f;             // pixels upward from its bottom edge
    std::int32_t nCentroid = 0; // input points: the codebook entry assigned to

    bool operator==(const FPoint&) const = default;
};
