// Nearest codebook entry, fast and exact: answers what the exhaustive searches of
// the step would answer, bit for bit, without comparing every point with every entry.
#pragma once

#include <cstdint>
#include <vector>

#include "experiment/FPoint.h"

// The distance of the assignment: coordinates subtracted in single precision,
// squares, sum and root in double, the root rounded to single.
inline float SingleDistance(float px, float py, float cx, float cy) {
    const float dx = px - cx;
    const float dy = py - cy;
    return static_cast<float>(__builtin_sqrt(static_cast<double>(dx) * static_cast<double>(dx) +
                                             static_cast<double>(dy) * static_cast<double>(dy)));
}

// The distance of the error measure: everything in double.
inline double DoubleDistance(float px, float py, float cx, float cy) {
    const double dx = static_cast<double>(px) - static_cast<double>(cx);
    const double dy = static_cast<double>(py) - static_cast<double>(cy);
    return __builtin_sqrt(dx * dx + dy * dy);
}

// Sentinels of the searches: nothing at this distance or beyond is ever picked.
constexpr float kSingleSentinel = 100000.0f;
constexpr double kDoubleSentinel = 100000.0;

// The searches as written, for one query: the reference the index is proven against.
// The entry the assignment picks: the lowest index among the entries at the least
// single-precision distance below the sentinel; -1 when no entry comes that near.
std::int32_t ExhaustiveNearest(const FPoint* pEntries, std::int32_t nEntries, float x, float y);
// The least double-precision distance below the sentinel, or the sentinel.
double ExhaustiveNearestDistance(const FPoint* pEntries, std::int32_t nEntries, float x, float y);

// A uniform grid over the codebook's distinct positions. Pruning uses bounds computed
// with the same roundings as the distances themselves (each rounding is monotone), so
// a pruned entry can never be the one the exhaustive search picks.
class CNearestIndex {
public:
    // Indexes entries 0 to nEntries - 1 (their x and y are copied).
    void Build(const FPoint* pEntries, std::int32_t nEntries);
    // Same answers as ExhaustiveNearest and ExhaustiveNearestDistance over the built entries.
    std::int32_t FindNearest(float x, float y) const;
    double NearestDistance(float x, float y) const;

    std::int32_t GetEntryCount() const { return m_nEntries; }

private:
    struct Cell {
        std::int32_t nFirst = 0; // into the entry arrays
        std::int32_t nCount = 0; // distinct positions
        std::int32_t nMinIndex = 0;
        float minX = 0, maxX = 0, minY = 0, maxY = 0; // tight box of the cell's entries
    };
    void Locate(float x, float y, std::int32_t& cx, std::int32_t& cy) const;

    std::int32_t m_nEntries = 0;
    // Entries with a position that distances cannot order (NaN or infinite) are
    // never picked by either search and are left out.
    std::vector<float> m_x, m_y;
    std::vector<std::int32_t> m_index;
    std::vector<Cell> m_cells;
    std::int32_t m_nCols = 0, m_nRows = 0;
    double m_originX = 0, m_originY = 0, m_scaleX = 0, m_scaleY = 0;
    // For ring pruning: the least x of the entries in columns >= c, the greatest x
    // in columns <= c, and the same for rows.
    std::vector<float> m_colMinFrom, m_colMaxUpTo, m_rowMinFrom, m_rowMaxUpTo;
};
