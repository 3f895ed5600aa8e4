#include "experiment/files/DataFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "experiment/search/NearestIndex.h"

namespace DataFit {

namespace {

struct Box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Box BoxOf(const std::vector<FPoint>& points) {
    Box b;
    if (points.empty())
        return b;
    // In single precision, as the points are: the same comparisons, done sooner.
    float minX = points.front().x, maxX = minX;
    float minY = points.front().y, maxY = minY;
    for (const FPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    b.minX = minX;
    b.maxX = maxX;
    b.minY = minY;
    b.maxY = maxY;
    return b;
}

// Below this extent the points crowd into a few pixels, whatever the area.
constexpr double kSpeck = 4.0;
// The margin a fit leaves is the area's smaller side over this; data smaller than
// the margin shows as a speck.
constexpr double kMarginDivisor = 20.0;

} // namespace

Fault Check(const std::vector<FPoint>& points, std::int32_t nWidth, std::int32_t nHeight) {
    if (points.empty())
        return Fault::None;
    const Box b = BoxOf(points);
    // A mean sums every point of an entry in single precision.
    const double largest =
        std::max({std::fabs(b.minX), std::fabs(b.maxX), std::fabs(b.minY), std::fabs(b.maxY)});
    if (largest * static_cast<double>(points.size()) >=
        static_cast<double>(std::numeric_limits<float>::max()) / 2)
        return Fault::Overflow;
    const double w = b.maxX - b.minX, h = b.maxY - b.minY;
    if (std::sqrt(w * w + h * h) >= kDoubleSentinel)
        return Fault::Reach;
    // The closed area, as points are drawn: x up to the width, y below the height's
    // next whole pixel (row 0).
    if (b.minX < 0 || b.minY < 0 || b.maxX > nWidth || std::floor(b.maxY) > nHeight)
        return Fault::Outside;
    if (nWidth > kMaxPictureSide || nHeight > kMaxPictureSide - kStatusStrip)
        return Fault::TooLarge;
    const double side = std::max(w, h);
    if (side > 0 && (side < kSpeck || side < std::min(nWidth, nHeight) / kMarginDivisor))
        return Fault::Speck;
    return Fault::None;
}

std::string Describe(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "the points suit the plotting area";
    case Fault::Overflow:
        return "coordinates this large overflow the single-precision sums of a mean";
    case Fault::Reach:
        return "points 100000 or more apart are never linked to an entry";
    case Fault::Outside:
        return "points lie outside the plotting area";
    case Fault::TooLarge:
        return "the area that holds the points is larger than a picture can be";
    case Fault::Speck:
        return "the points would show as a speck";
    }
    return {};
}

Mapping Fit(std::vector<FPoint>& points, std::int32_t nWidth, std::int32_t nHeight) {
    Mapping m;
    if (points.empty())
        return m;
    const Box b = BoxOf(points);
    // A side without room counts as one pixel: the scale stays positive, so that the
    // mapping is stored and read back (a window can be shorter than its status strip).
    nWidth = std::max(nWidth, 1);
    nHeight = std::max(nHeight, 1);
    const double margin = std::min<double>(nWidth, nHeight) / kMarginDivisor;
    const double availW = std::max(0.0, nWidth - 2 * margin), availH = std::max(0.0, nHeight - 2 * margin);
    const double w = b.maxX - b.minX, h = b.maxY - b.minY;
    double scale = std::numeric_limits<double>::infinity();
    if (w > 0)
        scale = availW / w;
    if (h > 0)
        scale = std::min(scale, availH / h);
    if (!std::isfinite(scale))
        scale = 1.0; // every point on one spot: moved to the middle, not scaled
    m.dScale = scale;
    m.dOffsetX = margin + (availW - w * scale) / 2 - b.minX * scale;
    m.dOffsetY = margin + (availH - h * scale) / 2 - b.minY * scale;
    for (FPoint& p : points) {
        p.x = static_cast<float>(static_cast<double>(p.x) * scale + m.dOffsetX);
        p.y = static_cast<float>(static_cast<double>(p.y) * scale + m.dOffsetY);
    }
    return m;
}

} // namespace DataFit
