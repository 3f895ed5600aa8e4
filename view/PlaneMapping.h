// From the experiment's plane to the view's pixels, for every layer alike: one
// scale for both axes, y flipped against the experiment's own area, and where that
// area's top-left corner lies in the plotting area. Unscaled and unmoved it is the
// document's own mapping, pixel for pixel.
#pragma once

#include <cstdint>

#include "experiment/FPoint.h"
#include "framework/AfxTypes.h"

class CPlaneMapping {
public:
    // The document's mapping for an area nAreaHeight high.
    explicit CPlaneMapping(std::int32_t nAreaHeight = 0) : m_nScaledHeight(nAreaHeight) {}

    // The experiment's area in a plotting area of nWidth x nHeight: as it is, or,
    // when bFit or when it would not fit whole, scaled uniformly into it and centred.
    // With bFit, nMargin pixels at each side stay free, where the plotting area has
    // room for them.
    static CPlaneMapping For(std::int32_t nAreaWidth, std::int32_t nAreaHeight, std::int32_t nWidth,
                             std::int32_t nHeight, bool bFit, std::int32_t nMargin = 0);

    // The pixel a plane point is drawn at: column left + trunc(x * s), row
    // top + trunc(h * s) - trunc(y * s), saturated to 32 bits.
    CPoint ToPixel(const FPoint& p) const;
    CPoint ToPixel(float x, float y) const { return ToPixel(FPoint{x, y, 0}); }
    // The plane point the centre of a pixel stands for: every point drawn at that
    // pixel lies within half a pixel of it.
    float PlaneX(std::int32_t col) const;
    float PlaneY(std::int32_t row) const;

    double GetScale() const { return m_dScale; }
    CPoint GetOrigin() const { return CPoint(m_nLeft, m_nTop); }
    bool IsUnscaled() const { return m_dScale == 1.0 && m_nLeft == 0 && m_nTop == 0; }
    bool operator==(const CPlaneMapping&) const = default;

private:
    double m_dScale = 1.0;
    std::int32_t m_nLeft = 0;
    std::int32_t m_nTop = 0;
    std::int32_t m_nScaledHeight = 0; // the area's height in pixels once scaled
};
