#include "framework/qt/LineRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace LineRaster {

namespace {

using i64 = std::int64_t;
using i128 = __int128;

// Collects pixels in drawing order and merges neighbours into rows or columns.
class CRunBuilder {
public:
    // The last run is flushed by the caller: a destructor must not allocate, or a
    // failed allocation while drawing would end the program.
    explicit CRunBuilder(std::vector<CRect>& rects) : m_rects(rects) {}
    CRunBuilder(const CRunBuilder&) = delete;
    CRunBuilder& operator=(const CRunBuilder&) = delete;

    void Add(i64 x, i64 y) {
        const auto ix = static_cast<std::int32_t>(x);
        const auto iy = static_cast<std::int32_t>(y);
        if (m_bOpen) {
            CRect& r = m_run;
            const bool bOneRow = r.bottom - r.top == 1;
            const bool bOneCol = r.right - r.left == 1;
            if (bOneRow && iy == r.top && (ix == r.right || ix == r.left - 1)) {
                r.left = std::min(r.left, ix);
                r.right = std::max(r.right, ix + 1);
                return;
            }
            if (bOneCol && ix == r.left && (iy == r.bottom || iy == r.top - 1)) {
                r.top = std::min(r.top, iy);
                r.bottom = std::max(r.bottom, iy + 1);
                return;
            }
            Flush();
        }
        m_run = CRect{ix, iy, ix + 1, iy + 1};
        m_bOpen = true;
    }

    void Flush() {
        if (m_bOpen)
            m_rects.push_back(m_run);
        m_bOpen = false;
    }

    // A whole run at once, as the pixels one by one would have made it.
    void AddRun(const CRect& run) {
        Flush();
        m_rects.push_back(run);
    }

private:
    std::vector<CRect>& m_rects;
    CRect m_run;
    bool m_bOpen = false;
};

// Whether pixel (px, py) belongs to the round-ended stroke of width w around a-b,
// exactly, rim pixels by the top-left rule.
bool InStrokeExact(i64 px, i64 py, i64 ax, i64 ay, i64 dx, i64 dy, i64 w) {
    const i64 vx = px - ax;
    const i64 vy = py - ay;
    const i128 len2 = i128(dx) * dx + i128(dy) * dy;
    const i128 t = i128(vx) * dx + i128(vy) * dy;
    i128 nx, ny;   // outward direction from the nearest point of the segment
    i128 lhs, rhs; // 4*dist^2 against w^2, both scaled alike
    if (t <= 0 || t >= len2) {
        const i64 ex = t <= 0 ? vx : vx - dx;
        const i64 ey = t <= 0 ? vy : vy - dy;
        nx = ex;
        ny = ey;
        lhs = 4 * (i128(ex) * ex + i128(ey) * ey);
        rhs = i128(w) * w;
    } else {
        const i128 cross = i128(dx) * vy - i128(dy) * vx;
        nx = i128(vx) * len2 - t * dx;
        ny = i128(vy) * len2 - t * dy;
        lhs = 4 * cross * cross;
        rhs = i128(w) * w * len2;
    }
    if (lhs != rhs)
        return lhs < rhs;
    return nx < 0 || (nx == 0 && ny < 0);
}

// The same for segments too long for exact arithmetic; the rim is left to rounding.
bool InStrokeApprox(i64 px, i64 py, i64 ax, i64 ay, i64 dx, i64 dy, i64 w) {
    const long double vx = px - ax, vy = py - ay;
    const long double len2 = (long double)dx * dx + (long double)dy * dy;
    long double t = (vx * dx + vy * dy) / len2;
    t = std::clamp<long double>(t, 0, 1);
    const long double ex = vx - t * dx, ey = vy - t * dy;
    return 4 * (ex * ex + ey * ey) < (long double)w * w;
}

void WideLine(CPoint from, CPoint to, int nWidth, const CRect& clip, CRunBuilder& out) {
    const i64 dx = i64(to.x) - from.x;
    const i64 dy = i64(to.y) - from.y;
    if (dx == 0 && dy == 0)
        return;
    const i64 r = (nWidth + 1) / 2;
    const i64 left = std::max<i64>(std::min<i64>(from.x, to.x) - r, clip.left);
    const i64 right = std::min<i64>(std::max<i64>(from.x, to.x) + r, i64(clip.right) - 1);
    const i64 top = std::max<i64>(std::min<i64>(from.y, to.y) - r, clip.top);
    const i64 bottom = std::min<i64>(std::max<i64>(from.y, to.y) + r, i64(clip.bottom) - 1);
    constexpr i64 kExactLimit = i64(1) << 28;
    const bool bExact = std::llabs(dx) < kExactLimit && std::llabs(dy) < kExactLimit;
    for (i64 y = top; y <= bottom; ++y) {
        // A pixel of the stroke lies within r of a point of the segment, whose rows
        // there are y - r to y + r: only the columns that stretch reaches, a pixel
        // more each side for the rounding, are asked (a long stroke costs its pixels,
        // not its box).
        i64 rowLeft = left, rowRight = right;
        if (dy != 0) {
            const long double t0 = static_cast<long double>(y - r - from.y) / dy;
            const long double t1 = static_cast<long double>(y + r - from.y) / dy;
            const long double tLo = std::clamp<long double>(std::min(t0, t1), 0, 1);
            const long double tHi = std::clamp<long double>(std::max(t0, t1), 0, 1);
            const long double x0 = from.x + tLo * dx, x1 = from.x + tHi * dx;
            const long double reachLeft = std::floor(std::min(x0, x1)) - r - 1;
            const long double reachRight = std::ceil(std::max(x0, x1)) + r + 1;
            if (reachLeft > static_cast<long double>(rowLeft))
                rowLeft = static_cast<i64>(reachLeft);
            if (reachRight < static_cast<long double>(rowRight))
                rowRight = static_cast<i64>(reachRight);
        }
        // The stroke is convex: one run per row.
        for (i64 x = rowLeft; x <= rowRight; ++x) {
            const bool bIn = bExact ? InStrokeExact(x, y, from.x, from.y, dx, dy, nWidth)
                                    : InStrokeApprox(x, y, from.x, from.y, dx, dy, nWidth);
            if (bIn)
                out.Add(x, y);
        }
        out.Flush();
    }
}

void RasterizeAny(CPoint from, CPoint to, int nPenWidth, const CRect& clip, std::vector<CRect>& rects) {
    CRunBuilder out(rects);
    if (nPenWidth <= 1)
        ThinRuns(from, to, clip, [&](const CRect& run) { out.AddRun(run); });
    else
        WideLine(from, to, nPenWidth, clip, out);
    out.Flush();
}

} // namespace

void Rasterize(CPoint from, CPoint to, int nPenWidth, const CRect& clip, std::vector<CRect>& rects) {
    // The view marks every point and entry with a stroke of width 2 to the next pixel
    // down and right: tens of thousands a paint. Wholly inside the clip it is always
    // the same rectangles, moved; worked out once.
    if (nPenWidth == 2 && i64(to.x) - from.x == 1 && i64(to.y) - from.y == 1 &&
        i64(from.x) - 2 >= clip.left && i64(from.x) + 3 <= clip.right && i64(from.y) - 2 >= clip.top &&
        i64(from.y) + 3 <= clip.bottom) {
        static const std::vector<CRect> kDot = [] {
            std::vector<CRect> dot;
            RasterizeAny(CPoint(0, 0), CPoint(1, 1), 2, CRect{-8, -8, 8, 8}, dot);
            return dot;
        }();
        for (const CRect& r : kDot)
            rects.push_back(CRect{r.left + from.x, r.top + from.y, r.right + from.x, r.bottom + from.y});
        return;
    }
    RasterizeAny(from, to, nPenWidth, clip, rects);
}

} // namespace LineRaster
