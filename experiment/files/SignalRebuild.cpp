/*
 * Codes each pair of a signal by a codebook entry, turns points and entries back into levels, and
 * measures how far the two differ. Rebuild is the whole path: Code picks the entries, ToData
 * undoes the fit, LevelAt gives the levels, and Decibels compares the two level arrays, which hold
 * two levels a point in the points' order. The nearest entry comes from an index where that
 * settles it and from a plain scan otherwise. No state outlives a call.
 */
#include "experiment/files/SignalRebuild.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "experiment/search/NearestIndex.h"

namespace SignalRebuild {

namespace {

// The error's search for one point: the least distance from the index, then the
// lowest entry at exactly that distance among those near enough to have it.
std::int32_t Nearest(const CNearestIndex& index, const FPoint* pCodebook, std::int32_t nEntries,
                     const FPoint& p) {
    // This gives a distance but no entry. A value not below the sentinel, NaN included, ends as
    // -1, which Code replaces by the point's own entry.
    const double d = index.NearestDistance(p.x, p.y);
    if (!(d < kDoubleSentinel))
        return -1;
    // A coordinate's difference can round a little above the distance it is part of.
    const double r = d * (1 + 0x1p-40) + 0x1p-1000;
    std::int32_t best = -1;
    const bool bFound =
        index.ForEachNear(p.x - r, p.x + r, p.y - r, p.y + r, 64, [&](float, float, std::int32_t k) {
            // The wider box only keeps rounding from dropping a candidate; equality with d
            // decides. Entries may come in any order, as k < best settles a tie for the lowest
            // index.
            if ((best < 0 || k < best) && DoubleDistance(p.x, p.y, pCodebook[k].x, pCodebook[k].y) == d)
                best = k;
        });
    // Otherwise the scan decides. A best left from the visit cannot survive wrongly: its distance
    // is d, below the sentinel, so the scan sets best afresh.
    if (bFound && best >= 0)
        return best;
    // The search as written.
    double nearest = kDoubleSentinel;
    for (std::int32_t k = 0; k < nEntries; ++k) {
        const double dk = DoubleDistance(p.x, p.y, pCodebook[k].x, pCodebook[k].y);
        // Strictly less, so the first of equals stays: distances 5, 3, 3 give entry 1.
        if (dk < nearest) {
            nearest = dk;
            best = k;
        }
    }
    return best;
}

// Undoes plotted = data * scale + offset: with scale 2 and offset 10, 31 goes back to 10.5, which
// is grey level 10.
double ToData(double v, double dScale, double dOffset) {
    return (v - dOffset) / dScale;
}

} // namespace

std::vector<std::int32_t> Code(const SignalSource::Signal& signal, const std::vector<FPoint>& points,
                               const FPoint* pCodebook, std::int32_t nEntries) {
    std::vector<std::int32_t> codes(points.size(), 0);
    if (nEntries <= 0)
        return codes;
    CNearestIndex index;
    index.Build(pCodebook, nEntries);
    auto own = [&](const FPoint& p) { return p.nCentroid >= 0 && p.nCentroid < nEntries ? p.nCentroid : 0; };
    // An image's points lie on at most 65536 positions: each is searched once.
    std::vector<std::int32_t> memo;
    std::vector<FPoint> memoPoint;
    if (signal.kind == SignalSource::Kind::Image && points.size() > 65536) {
        // -2 marks a slot not yet filled. It must differ from -1, a result worth keeping: no entry
        // is near enough to that position.
        memo.assign(65536, -2);
        memoPoint.resize(65536);
    }
    for (std::size_t j = 0; j < points.size(); ++j) {
        const FPoint& p = points[j];
        std::int32_t k = -2;
        std::size_t slot = 0;
        if (!memo.empty()) {
            // A pair's levels, unless fitted; a slot found taken by another position
            // is searched again, so any key is right.
            auto unit = [](float v) {
                // The mask folds levels onto 0 to 255: 3.5 gives 3, -0.5 gives 255, 300.2 gives
                // 44. The clamp keeps huge values within the 64-bit cast. The point (3.5, 7.5)
                // gets slot 3 * 256 + 7 = 775.
                return static_cast<std::size_t>(
                    static_cast<std::int64_t>(std::floor(std::clamp(v, -1e9f, 1e9f))) & 255);
            };
            slot = unit(p.x) * 256 + unit(p.y);
            if (memo[slot] != -2 && memoPoint[slot].x == p.x && memoPoint[slot].y == p.y)
                k = memo[slot];
        }
        if (k == -2) {
            k = Nearest(index, pCodebook, nEntries, p);
            if (!memo.empty()) {
                memo[slot] = k;
                memoPoint[slot] = p;
            }
        }
        // The fallback is applied after the memo, because points at one position may carry
        // different entries. It also keeps the code within 0 to nEntries - 1, which Rebuild relies
        // on to index entryLevels.
        codes[j] = k >= 0 ? k : own(p);
    }
    return codes;
}

double Decibels(SignalSource::Kind kind, const std::vector<std::int32_t>& original,
                const std::vector<std::int32_t>& rebuilt, double& dMse) {
    double dNoise = 0, dPower = 0;
    for (std::size_t i = 0; i < original.size() && i < rebuilt.size(); ++i) {
        // In double before subtracting: two 16-bit samples can differ by 65535, whose square does
        // not fit 32 signed bits.
        const double e = static_cast<double>(original[i]) - rebuilt[i];
        dNoise += e * e;
        dPower += static_cast<double>(original[i]) * original[i];
    }
    dMse = original.empty() ? 0.0 : dNoise / static_cast<double>(original.size());
    const double inf = std::numeric_limits<double>::infinity();
    if (kind == SignalSource::Kind::Image)
        return dMse == 0 ? inf : 10 * std::log10(255.0 * 255.0 / dMse);
    // Tested before the power, so that silence rebuilt exactly gives +infinity; silence rebuilt
    // with noise gives -infinity below.
    if (dNoise == 0)
        return inf;
    return dPower == 0 ? -inf : 10 * std::log10(dPower / dNoise);
}

std::int32_t LevelBits(SignalSource::Kind kind, const std::vector<std::int32_t>& original) {
    if (kind != SignalSource::Kind::Sound)
        return 8;
    // One sample off the multiples of 256 makes it 16 bits; an empty sound counts as 8.
    const bool bEightBits =
        std::all_of(original.begin(), original.end(), [](std::int32_t v) { return v % 256 == 0; });
    return bEightBits ? 8 : 16;
}

// On false, out is left as it was. The original levels are derived from the points, not read from
// the file again, so both sides pass through the same inverse fit and rounding.
bool Rebuild(const SignalSource::Signal& signal, const std::vector<FPoint>& points, const FPoint* pCodebook,
             std::int32_t nEntries, const std::optional<DataFit::Mapping>& fit, Rebuilt& out) {
    if (signal.kind == SignalSource::Kind::None || nEntries <= 0 || points.empty())
        return false;
    const std::vector<std::int32_t> codes = Code(signal, points, pCodebook, nEntries);
    const double dScale = fit ? fit->dScale : 1.0, dOffX = fit ? fit->dOffsetX : 0.0,
                 dOffY = fit ? fit->dOffsetY : 0.0;
    // Each entry's two levels, once.
    std::vector<std::int32_t> entryLevels(2 * static_cast<std::size_t>(nEntries));
    for (std::int32_t k = 0; k < nEntries; ++k) {
        entryLevels[2 * k] = SignalSource::LevelAt(signal.kind, ToData(pCodebook[k].x, dScale, dOffX));
        entryLevels[2 * k + 1] = SignalSource::LevelAt(signal.kind, ToData(pCodebook[k].y, dScale, dOffY));
    }
    out.original.resize(2 * points.size());
    out.rebuilt.resize(2 * points.size());
    for (std::size_t j = 0; j < points.size(); ++j) {
        out.original[2 * j] = SignalSource::LevelAt(signal.kind, ToData(points[j].x, dScale, dOffX));
        out.original[2 * j + 1] = SignalSource::LevelAt(signal.kind, ToData(points[j].y, dScale, dOffY));
        out.rebuilt[2 * j] = entryLevels[2 * static_cast<std::size_t>(codes[j])];
        out.rebuilt[2 * j + 1] = entryLevels[2 * static_cast<std::size_t>(codes[j]) + 1];
    }
    // Two levels a pair leave no place for an odd last column: a width of 5 becomes 4. A sound has
    // no size and gets 0 by 0.
    out.nWidth = signal.kind == SignalSource::Kind::Image ? signal.nWidth / 2 * 2 : 0;
    out.nHeight = signal.kind == SignalSource::Kind::Image ? signal.nHeight : 0;
    out.dDecibels = Decibels(signal.kind, out.original, out.rebuilt, out.dMse);
    return true;
}

} // namespace SignalRebuild
