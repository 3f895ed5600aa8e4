/*
 * Chooses one scale and offset that put the experiment's area into a window, then converts both
 * ways with them. For settles the scale, the scaled height and the top-left corner; ToPixel
 * applies them with truncation, and PlaneX and PlaneY invert them at pixel centres. Both
 * directions must keep the same rounding and y flip, or a pixel's plane point would no longer be
 * drawn at that pixel.
 */
#include "view/PlaneMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

// Truncation toward zero, saturated, NaN as 0: for an unscaled float exactly the
// document's truncation.
std::int64_t Trunc(double v) {
    if (std::isnan(v))
        return 0;
    // The range is tested before the cast, because converting an out-of-range double to an integer
    // is undefined.
    if (v >= 2147483648.0)
        return kMax;
    if (v < -2147483648.0)
        return kMin;
    return static_cast<std::int32_t>(v);
}

std::int32_t Clamp(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp(v, kMin, kMax));
}

} // namespace

CPlaneMapping CPlaneMapping::For(std::int32_t nAreaWidth, std::int32_t nAreaHeight, std::int32_t nWidth,
                                 std::int32_t nHeight, bool bFit, std::int32_t nMargin) {
    if (bFit && nMargin > 0 && nWidth > 2 * std::int64_t(nMargin) && nHeight > 2 * std::int64_t(nMargin)) {
        // The inner call leaves nMargin at 0, so the recursion ends after one level; its offsets
        // are relative to the reduced window and are shifted afterwards.
        CPlaneMapping m = For(nAreaWidth, nAreaHeight, nWidth - 2 * nMargin, nHeight - 2 * nMargin, true);
        m.m_nLeft += nMargin;
        m.m_nTop += nMargin;
        return m;
    }
    CPlaneMapping m(nAreaHeight);
    // An empty area, or a window with no room to plot, has nothing to scale to.
    if (nAreaWidth <= 0 || nAreaHeight <= 0 || nWidth <= 0 || nHeight <= 0)
        return m;
    if (!bFit && nAreaWidth <= nWidth && nAreaHeight <= nHeight)
        return m;
    const double dScale =
        std::min(static_cast<double>(nWidth) / nAreaWidth, static_cast<double>(nHeight) / nAreaHeight);
    // Filling the window at its own size: the picture as made, not moved.
    if (dScale == 1.0)
        return m;
    m.m_dScale = dScale;
    // A 200 x 100 area in a 500 x 400 window gets scale min(2.5, 4) = 2.5, so 500 x 250 pixels,
    // left 0 and top 75. The min keeps rounding from exceeding the window.
    const std::int64_t nScaledWidth = std::min<std::int64_t>(Trunc(nAreaWidth * m.m_dScale), nWidth);
    m.m_nScaledHeight =
        static_cast<std::int32_t>(std::min<std::int64_t>(Trunc(nAreaHeight * m.m_dScale), nHeight));
    m.m_nLeft = static_cast<std::int32_t>((nWidth - nScaledWidth) / 2);
    m.m_nTop = (nHeight - m.m_nScaledHeight) / 2;
    return m;
}

CPoint CPlaneMapping::ToPixel(const FPoint& p) const {
    // Trunc can return either 32-bit limit, so the offsets are added in 64 bits and clamped only
    // at the end.
    const std::int64_t col = m_nLeft + Trunc(static_cast<double>(p.x) * m_dScale);
    const std::int64_t row =
        std::int64_t(m_nTop) + m_nScaledHeight - Trunc(static_cast<double>(p.y) * m_dScale);
    return CPoint(Clamp(col), Clamp(row));
}

float CPlaneMapping::PlaneX(std::int32_t col) const {
    return static_cast<float>((static_cast<double>(std::int64_t(col) - m_nLeft) + 0.5) / m_dScale);
}

float CPlaneMapping::PlaneY(std::int32_t row) const {
    // Solves ToPixel's row for y: with scale 2.5, height 250 and top 75, row 75 gives 250.5 / 2.5
    // = 100.2, which ToPixel puts back on row 75.
    return static_cast<float>(
        (static_cast<double>(std::int64_t(m_nScaledHeight) - (std::int64_t(row) - m_nTop)) + 0.5) / m_dScale);
}
