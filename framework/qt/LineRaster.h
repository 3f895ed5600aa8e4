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

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "framework/AfxTypes.h"

namespace LineRaster {

// Appends the line's pixels inside clip (right and bottom exclusive) to rects,
// merged into runs along rows or columns.
void Rasterize(CPoint from, CPoint to, int nPenWidth, const CRect& clip, std::vector<CRect>& rects);

namespace Detail {
using i64 = std::int64_t;
using i128 = __int128;

// num / den for num >= 0 and den > 0, in 64 bits where both fit: the 128-bit
// division is a call to the runtime, a cost a million short links notice.
inline i128 Quotient(i128 num, i128 den) {
    constexpr i128 kMax = std::numeric_limits<i64>::max();
    if (num <= kMax && den <= kMax)
        return static_cast<i64>(num) / static_cast<i64>(den);
    return num / den;
}

inline i64 Sign(i64 v) {
    return (v > 0) - (v < 0);
}

} // namespace Detail

// The thin pen's pixels as runs along the major axis, handed to run(CRect) in
// drawing order: the rectangles Rasterize appends for a pen of width 0 or 1.
// Bresenham: the minor axis offset at step k is k*d/n rounded, halves towards the start.
template <class Run> void ThinRuns(CPoint from, CPoint to, const CRect& clip, Run&& run) {
    using Detail::i128;
    using Detail::i64;
    using Detail::Quotient;
    using Detail::Sign;
    const i64 dx = i64(to.x) - from.x;
    const i64 dy = i64(to.y) - from.y;
    const bool bXMajor = std::llabs(dx) >= std::llabs(dy);
    const i64 n = bXMajor ? std::llabs(dx) : std::llabs(dy);
    if (n == 0)
        return;
    const i64 a0 = bXMajor ? from.x : from.y;
    const i64 b0 = bXMajor ? from.y : from.x;
    const i64 sa = Sign(bXMajor ? dx : dy);
    const i64 sb = Sign(bXMajor ? dy : dx);
    const i64 m = std::llabs(bXMajor ? dy : dx);
    const i64 aMin = bXMajor ? clip.left : clip.top;
    const i64 aMax = (bXMajor ? clip.right : clip.bottom) - 1;
    const i64 bMin = bXMajor ? clip.top : clip.left;
    const i64 bMax = (bXMajor ? clip.bottom : clip.right) - 1;
    if (aMax < aMin || bMax < bMin)
        return;
    // Only the steps whose major coordinate falls inside the clip.
    i64 kFirst = sa > 0 ? aMin - a0 : a0 - aMax;
    i64 kLast = sa > 0 ? aMax - a0 : a0 - aMin;
    kFirst = std::max<i64>(kFirst, 0);
    kLast = std::min<i64>(kLast, n - 1);
    // And only those whose minor coordinate falls inside: the offset never falls as
    // k grows, so they are one range, found from the offset's own formula.
    if (m == 0) {
        if (b0 < bMin || b0 > bMax)
            return;
    } else {
        const i64 lo = sb > 0 ? bMin - b0 : b0 - bMax; // the offsets inside: lo to hi
        const i64 hi = sb > 0 ? bMax - b0 : b0 - bMin;
        if (hi < 0)
            return;
        // off(k) >= lo where 2km + n - 1 >= 2n lo; off(k) <= hi where 2km <= 2n hi + n.
        if (lo > 0) {
            const i128 num = i128(2) * n * lo - n + 1;
            const i128 kLo = Quotient(num + 2 * i128(m) - 1, 2 * i128(m));
            kFirst = kLo > kFirst ? static_cast<i64>(std::min<i128>(kLo, i128(n))) : kFirst;
        }
        const i128 kHi = Quotient(i128(2) * n * hi + n, 2 * i128(m));
        if (kHi < kLast)
            kLast = static_cast<i64>(kHi);
    }
    if (kFirst > kLast)
        return;
    // The offset's numerator 2km + n - 1 over 2n, carried from step to step: one
    // division for the line, none a pixel.
    const i128 num = i128(2) * kFirst * m + n - 1;
    const i64 twoN = 2 * n, twoM = 2 * m;
    i64 off = static_cast<i64>(Quotient(num, twoN));
    i64 rem = static_cast<i64>(num - i128(off) * twoN);
    // Each step moves one pixel along the major axis; the pixels of one offset are
    // one run along it, which is what merging them pixel by pixel gives.
    auto addRun = [&](i64 kFrom, i64 kTo, i64 nOff) __attribute__((always_inline)) {
        const i64 b = b0 + sb * nOff;
        if (b < bMin || b > bMax)
            return;
        const i64 aFrom = a0 + sa * kFrom, aTo = a0 + sa * kTo;
        const auto lo = static_cast<std::int32_t>(std::min(aFrom, aTo));
        const auto hi = static_cast<std::int32_t>(std::max(aFrom, aTo) + 1);
        const auto ib = static_cast<std::int32_t>(b);
        run(bXMajor ? CRect{lo, ib, hi, ib + 1} : CRect{ib, lo, ib + 1, hi});
    };
    i64 kRun = kFirst;
    for (i64 k = kFirst; k < kLast; ++k) {
        rem += twoM;
        if (rem >= twoN) {
            rem -= twoN;
            addRun(kRun, k, off);
            ++off;
            kRun = k + 1;
        }
    }
    addRun(kRun, kLast, off);
}

} // namespace LineRaster
