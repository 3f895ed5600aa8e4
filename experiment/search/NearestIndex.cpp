#include "experiment/search/NearestIndex.h"

#include <algorithm>
#include <limits>

#include "experiment/search/LaneSquares.h"
#include "platform/Numbers.h"

std::int32_t ExhaustiveNearest(const FPoint* pEntries, std::int32_t nEntries, float x, float y) {
    float best = kSingleSentinel;
    std::int32_t nBest = -1;
    for (std::int32_t k = 0; k < nEntries; ++k) {
        const float d = SingleDistance(x, y, pEntries[k].x, pEntries[k].y);
        if (d < best) {
            best = d;
            nBest = k;
        }
    }
    return nBest;
}

double ExhaustiveNearestDistance(const FPoint* pEntries, std::int32_t nEntries, float x, float y) {
    double nearest = kDoubleSentinel;
    for (std::int32_t k = 0; k < nEntries; ++k) {
        const double d = DoubleDistance(x, y, pEntries[k].x, pEntries[k].y);
        if (d < nearest)
            nearest = d;
    }
    return nearest;
}

double ExhaustiveNearestSquare(const FPoint* pEntries, std::int32_t nEntries, float x, float y) {
    double nearest = kDoubleSentinel;
    double square = kSquareSentinel;
    for (std::int32_t k = 0; k < nEntries; ++k) {
        const double sq = DoubleSquare(x, y, pEntries[k].x, pEntries[k].y);
        const double d = std::sqrt(sq);
        if (d < nearest) {
            nearest = d;
            square = sq;
        }
    }
    return square;
}

double NearestErrorSquare(const CNearestIndex& index, const FPoint* pEntries, std::int32_t nEntries, float x,
                          float y, std::int32_t nHint, double& least) {
    // Squares of distinct entries can differ and still have one root: the search as
    // written keeps the lowest index of those, whose square need not be the least.
    constexpr std::int64_t kMaxCells = 64;
    least = kSquareSentinel;
    if (nHint >= 0 && nHint < nEntries) {
        const double sq = DoubleSquare(x, y, pEntries[nHint].x, pEntries[nHint].y);
        if (sq < least)
            least = sq;
    }
    if (least != 0.0)
        least = index.NearestSquare(x, y, least);
    const double d = std::sqrt(least);
    if (!(d < kDoubleSentinel))
        return kSquareSentinel;
    // The greatest square with the same root: a few doubles on at most.
    double most = least;
    for (double next = std::nextafter(most, kSquareSentinel); std::sqrt(next) == d;
         next = std::nextafter(most, kSquareSentinel))
        most = next;
    // Only the least square has this root: no other can be picked.
    if (most == least)
        return least;
    // Every square with this root lies within a relative 2^-51 of d * d, so every
    // such entry within a hair more than d of the point on each axis.
    const double r = d * (1.0 + 0x1p-40) + 0x1p-1000;
    std::int32_t nBest = nEntries;
    double square = least;
    const bool bListed =
        index.ForEachNear(static_cast<double>(x) - r, static_cast<double>(x) + r, static_cast<double>(y) - r,
                          static_cast<double>(y) + r, kMaxCells, [&](float cx, float cy, std::int32_t k) {
                              if (k >= nBest)
                                  return;
                              const double dx = static_cast<double>(x) - static_cast<double>(cx);
                              if (!(std::fabs(dx) <= r))
                                  return;
                              const double dy = static_cast<double>(y) - static_cast<double>(cy);
                              const double sq = dx * dx + dy * dy;
                              if (sq <= most) {
                                  nBest = k;
                                  square = sq;
                              }
                          });
    if (!bListed || nBest == nEntries)
        return ExhaustiveNearestSquare(pEntries, nEntries, x, y);
    return square;
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Cells per entry: about two entries a cell keeps both the build and a query short.
constexpr std::int32_t kEntriesPerCell = 2;
// A grid's side, in cells, at the most.
constexpr std::int32_t kMaxSide = 1 << 14;
// Cells of up to this many entries are left as they are; up to kSmallCell they are
// deduplicated by comparing with every kept position, beyond that by sorting.
constexpr std::int32_t kFewInCell = 8;
constexpr std::int32_t kSmallCell = 32;
// Codebooks up to this size are searched whole.
constexpr std::int32_t kFlatMax = 64;
constexpr std::size_t kFlatGroup = 4;
// The slot of an entry left out of the grid: it has no position to keep.
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// The assignment's rule: the least single-precision distance below the sentinel,
// the lowest index among equals. Bounds are distances computed from gaps with the
// same operations, so they never exceed the distance of any entry they cover.
struct SingleSearch {
    static constexpr bool kStayedOnly = false;
    float px, py;
    float best = kSingleSentinel;
    std::int32_t nBest = -1;
    // A sum of squares above this has a root that rounds above best: it is rejected
    // without taking the root.
    double rejectSq = kAboveSentinel;

    static inline const double kAboveSentinel = SquareAbove(kSingleSentinel);

    // Could something at least this far, with an index of at least nMinIndex, win?
    bool MayWin(float bound, std::int32_t nMinIndex) const {
        return bound < best || (bound == best && nBest >= 0 && nMinIndex < nBest);
    }
    bool BoxMayWin(float minX, float maxX, float minY, float maxY) const {
        const float gx = GapSingle(minX, maxX, px);
        const float gy = GapSingle(minY, maxY, py);
        // The distance is never below either gap (the root of a square is exact),
        // which settles most boxes without a root.
        if (gx > best || gy > best)
            return false;
        return MayWin(SingleDistance(gx, gy, 0.0f, 0.0f), 0);
    }
    bool Found() const { return nBest >= 0; }
    double Radius() const { return best; }
    bool SideMayWin(float gap) const { return MayWin(SingleDistance(gap, 0.0f, 0.0f, 0.0f), 0); }
    float GapX(float lo, float hi) const { return GapSingle(lo, hi, px); }
    float GapY(float lo, float hi) const { return GapSingle(lo, hi, py); }
    // The sum of squares that gave best: an equal sum gives an equal distance
    // without a root (coincident entries, most often).
    double bestSq = -1.0;
    void Consider(float x, float y, std::int32_t k) {
        const double sq = SingleSquare(px, py, x, y);
        if (sq > rejectSq)
            return;
        if (sq == bestSq) {
            if (k < nBest)
                nBest = k;
            return;
        }
        const float d = static_cast<float>(std::sqrt(sq));
        if (d < best || (d == best && nBest >= 0 && k < nBest)) {
            if (d != best)
                rejectSq = SquareAbove(d);
            best = d;
            bestSq = sq;
            nBest = k;
        }
    }
};

// The error's rule: the least double-precision distance below the sentinel. The
// root is monotone, so the least distance is the root of the least sum of squares,
// and the search compares sums: no root per entry. A sum of 1e10 or more has a root
// of at least 100000 and never counts.
struct DoubleSearch {
    static constexpr bool kStayedOnly = false;
    float px, py;
    double nearestSq = kSquareSentinel;

    static double SumSq(double gx, double gy) { return gx * gx + gy * gy; }
    bool BoxMayWin(float minX, float maxX, float minY, float maxY) const {
        return SumSq(GapDouble(minX, maxX, px), GapDouble(minY, maxY, py)) < nearestSq;
    }
    bool Found() const { return nearestSq < kSquareSentinel; }
    double Radius() const { return std::sqrt(nearestSq); }
    bool SideMayWin(double gap) const { return SumSq(gap, 0.0) < nearestSq; }
    double GapX(float lo, float hi) const { return GapDouble(lo, hi, px); }
    double GapY(float lo, float hi) const { return GapDouble(lo, hi, py); }
    void Consider(float x, float y, std::int32_t) {
        const double sq = DoubleSquare(px, py, x, y);
        if (sq < nearestSq)
            nearestSq = sq;
    }
    double Result() const { return std::min(std::sqrt(nearestSq), kDoubleSentinel); }
};

// The same over the positions that still hold an entry after MarkStayed.
struct StayedDoubleSearch : DoubleSearch {
    static constexpr bool kStayedOnly = true;
};

} // namespace

void GridShape(std::int32_t nCells, double w, double h, std::int32_t& nCols, std::int32_t& nRows) {
    nCells = std::max(nCells, 1);
    if (!(w > 0.0) && !(h > 0.0)) {
        nCols = nRows = 1;
        return;
    }
    if (!(h > 0.0)) {
        nCols = std::min(nCells, kMaxSide);
        nRows = 1;
        return;
    }
    if (!(w > 0.0)) {
        nCols = 1;
        nRows = std::min(nCells, kMaxSide);
        return;
    }
    const double cols = std::sqrt(static_cast<double>(nCells) * (w / h));
    nCols = static_cast<std::int32_t>(std::clamp(std::round(cols), 1.0, static_cast<double>(kMaxSide)));
    nRows = std::clamp<std::int32_t>(nCells / nCols, 1, kMaxSide);
}

namespace {
// Monotone in v: a greater v never has a lesser band. Exactness rests on that alone.
std::int32_t BandOf(double v, float origin, double scale, std::int32_t nBands) {
    const double t = (v - static_cast<double>(origin)) * scale;
    if (!(t >= 0.0))
        return 0;
    if (t >= static_cast<double>(nBands))
        return nBands - 1;
    return static_cast<std::int32_t>(t);
}
} // namespace

std::int32_t CNearestIndex::ColumnOf(double x) const {
    return BandOf(x, m_minX, m_scaleX, m_nCols);
}

std::int32_t CNearestIndex::RowOf(double y) const {
    return BandOf(y, m_minY, m_scaleY, m_nRows);
}

void CNearestIndex::Release() {
    *this = CNearestIndex(m_pMemory);
}

void CNearestIndex::Build(const FPoint* pEntries, std::int32_t nEntries) {
    m_nEntries = std::max<std::int32_t>(nEntries, 0);
    m_nDistinct = 0;
    m_nSlots = 0;
    m_nCols = m_nRows = 0;
    m_bFlat = m_nEntries <= kFlatMax;
    if (m_bFlat) {
        BuildFlat(pEntries);
        return;
    }
    const CExtent extent = MeasureExtent(pEntries);
    if (extent.nFinite == 0) {
        // No grid, so no search finds anything, as none would; MarkStayed still reads
        // every entry's slot.
        m_slotOf.Resize(static_cast<std::size_t>(m_nEntries));
        std::fill(m_slotOf.data(), m_slotOf.data() + m_nEntries, kNoSlot);
        return;
    }
    ShapeGrid(extent);
    SortIntoCells(pEntries, extent.nFinite);
    KeepOnePerPosition();
    AccumulateExtents();
}

void CNearestIndex::BuildFlat(const FPoint* pEntries) {
    // Every entry, measured or not: NaN and infinite coordinates never come nearer
    // than a sentinel, here as in the search as written.
    const auto n = static_cast<std::size_t>(m_nEntries);
    const std::size_t nPadded = (n + kFlatGroup - 1) / kFlatGroup * kFlatGroup;
    m_flatX.Resize(nPadded);
    m_flatY.Resize(nPadded);
    for (std::size_t k = 0; k < nPadded; ++k) {
        m_flatX[k] = k < n ? pEntries[k].x : std::numeric_limits<float>::quiet_NaN();
        m_flatY[k] = k < n ? pEntries[k].y : std::numeric_limits<float>::quiet_NaN();
    }
    m_nDistinct = m_nEntries;
}

CNearestIndex::CExtent CNearestIndex::MeasureExtent(const FPoint* pEntries) const {
    CExtent e;
    for (std::int32_t k = 0; k < m_nEntries; ++k) {
        const float x = pEntries[k].x, y = pEntries[k].y;
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        ++e.nFinite;
        e.minX = std::min(e.minX, x);
        e.maxX = std::max(e.maxX, x);
        e.minY = std::min(e.minY, y);
        e.maxY = std::max(e.maxY, y);
    }
    return e;
}

void CNearestIndex::ShapeGrid(const CExtent& extent) {
    const double w = static_cast<double>(extent.maxX) - static_cast<double>(extent.minX);
    const double h = static_cast<double>(extent.maxY) - static_cast<double>(extent.minY);
    GridShape(extent.nFinite / kEntriesPerCell, w, h, m_nCols, m_nRows);
    m_minX = extent.minX;
    m_minY = extent.minY;
    m_scaleX = w > 0.0 ? m_nCols / w : 0.0;
    m_scaleY = h > 0.0 ? m_nRows / h : 0.0;
}

// Counting sort by cell, noting each column's and row's extent on the way. Afterwards
// m_first holds where each cell starts, cells hold their entries in index order, and
// m_slotOf each entry's place (kNoSlot for one left out).
void CNearestIndex::SortIntoCells(const FPoint* pEntries, std::int32_t nFinite) {
    const auto nCols = static_cast<std::size_t>(m_nCols), nRows = static_cast<std::size_t>(m_nRows);
    const std::size_t nCells = nCols * nRows;
    m_first.assign(nCells + 1, 0);
    m_slotOf.Resize(static_cast<std::size_t>(m_nEntries));
    m_colMin.assign(nCols, kInf);
    m_colMax.assign(nCols, -kInf);
    m_rowMin.assign(nRows, kInf);
    m_rowMax.assign(nRows, -kInf);
    const double originX = m_minX, originY = m_minY;
    const std::int32_t lastCol = m_nCols - 1, lastRow = m_nRows - 1;
    for (std::int32_t k = 0; k < m_nEntries; ++k) {
        const float x = pEntries[k].x, y = pEntries[k].y;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            m_slotOf[static_cast<std::size_t>(k)] = kNoSlot;
            continue;
        }
        // ColumnOf and RowOf for coordinates inside the box: never below 0 there.
        const auto col = static_cast<std::size_t>(
            std::min(static_cast<std::int32_t>((static_cast<double>(x) - originX) * m_scaleX), lastCol));
        const auto row = static_cast<std::size_t>(
            std::min(static_cast<std::int32_t>((static_cast<double>(y) - originY) * m_scaleY), lastRow));
        const std::size_t cell = row * nCols + col;
        m_slotOf[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(cell);
        ++m_first[cell + 1];
        m_colMin[col] = std::min(m_colMin[col], x);
        m_colMax[col] = std::max(m_colMax[col], x);
        m_rowMin[row] = std::min(m_rowMin[row], y);
        m_rowMax[row] = std::max(m_rowMax[row], y);
    }
    for (std::size_t c = 1; c <= nCells; ++c)
        m_first[c] += m_first[c - 1];
    // Placed from the last entry down, each at the end of its cell's free room: the
    // cells' entries stay in index order, and m_first[c] ends at the cell's start.
    m_entries.Resize(static_cast<std::size_t>(nFinite));
    m_nSlots = nFinite;
    for (std::int32_t k = m_nEntries - 1; k >= 0; --k) {
        const std::uint32_t cell = m_slotOf[static_cast<std::size_t>(k)];
        if (cell == kNoSlot)
            continue;
        const std::int32_t pos = --m_first[cell + 1];
        m_entries[static_cast<std::size_t>(pos)] = Entry{pEntries[k].x, pEntries[k].y, k};
        // From here on the array holds each entry's slot: where its position is kept.
        m_slotOf[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(pos);
    }
    // Now m_first[c + 1] is where cell c starts; shift down by one.
    for (std::size_t c = 0; c < nCells; ++c)
        m_first[c] = m_first[c + 1];
    m_first[nCells] = nFinite;
}

// Entries at one position are at one distance from anything: only the lowest index
// among them can win, so the rest are dropped from crowded cells. This is what keeps
// the many coincident entries of a large codebook from turning a cell into a scan.
void CNearestIndex::KeepOnePerPosition() {
    const std::size_t nCells = static_cast<std::size_t>(m_nCols) * static_cast<std::size_t>(m_nRows);
    m_count.Resize(nCells);
    for (std::size_t c = 0; c < nCells; ++c) {
        Entry* p = m_entries.data() + m_first[c];
        const std::int32_t n = m_first[c + 1] - m_first[c];
        std::int32_t nKept = 0;
        if (n <= kFewInCell)
            nKept = n; // a few duplicates cost a few comparisons at most: not worth a pass
        else if (n <= kSmallCell)
            nKept = KeepOneBySeen(p, n, m_first[c]);
        else
            nKept = KeepOneBySorting(p, n, m_first[c]);
        m_count[c] = nKept;
        m_nDistinct += nKept;
    }
}

// A small cell: each position compared with those kept, as one integer each and
// without a branch per pair; adding +0 makes -0 into +0, which measures alike.
std::int32_t CNearestIndex::KeepOneBySeen(Entry* p, std::int32_t n, std::int32_t nFirst) {
    auto key = [](const Entry& e) {
        return std::uint64_t{Numbers::BitCast<std::uint32_t>(e.x + 0.0f)} << 32 |
               Numbers::BitCast<std::uint32_t>(e.y + 0.0f);
    };
    std::uint64_t keys[kSmallCell];
    std::int32_t nKept = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint64_t nKey = key(p[i]);
        std::int32_t nSeenAt = -1;
        for (std::int32_t j = 0; j < nKept; ++j)
            nSeenAt = keys[j] == nKey ? j : nSeenAt;
        const std::int32_t nSlot = nSeenAt >= 0 ? nSeenAt : nKept;
        m_slotOf[static_cast<std::size_t>(p[i].k)] = static_cast<std::uint32_t>(nFirst + nSlot);
        if (nSeenAt < 0) {
            keys[nKept] = nKey;
            p[nKept++] = p[i];
        }
    }
    return nKept;
}

// A crowded cell: sorted by position, lowest index first at each; -0 and +0 compare
// equal and so sort together, as they measure alike.
std::int32_t CNearestIndex::KeepOneBySorting(Entry* p, std::int32_t n, std::int32_t nFirst) {
    std::sort(p, p + n, [](const Entry& a, const Entry& b) {
        if (a.x < b.x || b.x < a.x)
            return a.x < b.x;
        if (a.y < b.y || b.y < a.y)
            return a.y < b.y;
        return a.k < b.k;
    });
    std::int32_t nKept = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (nKept == 0 || !(p[nKept - 1].x == p[i].x && p[nKept - 1].y == p[i].y))
            p[nKept++] = p[i];
        m_slotOf[static_cast<std::size_t>(p[i].k)] = static_cast<std::uint32_t>(nFirst + nKept - 1);
    }
    return nKept;
}

// The columns' and rows' extents accumulated outward, which bound everything beyond
// a ring of cells.
void CNearestIndex::AccumulateExtents() {
    m_colMinFrom = m_colMin;
    m_colMaxUpTo = m_colMax;
    m_rowMinFrom = m_rowMin;
    m_rowMaxUpTo = m_rowMax;
    for (std::int32_t i = m_nCols - 2; i >= 0; --i)
        m_colMinFrom[i] = std::min(m_colMinFrom[i], m_colMinFrom[i + 1]);
    for (std::int32_t i = 1; i < m_nCols; ++i)
        m_colMaxUpTo[i] = std::max(m_colMaxUpTo[i], m_colMaxUpTo[i - 1]);
    for (std::int32_t i = m_nRows - 2; i >= 0; --i)
        m_rowMinFrom[i] = std::min(m_rowMinFrom[i], m_rowMinFrom[i + 1]);
    for (std::int32_t i = 1; i < m_nRows; ++i)
        m_rowMaxUpTo[i] = std::max(m_rowMaxUpTo[i], m_rowMaxUpTo[i - 1]);
}

template <class Search> void CNearestIndex::ScanCell(std::size_t nCell, Search& search) const {
    const std::int32_t nFirst = m_first[nCell];
    const Entry* p = m_entries.data() + nFirst;
    const std::int32_t n = m_count[nCell];
    for (std::int32_t i = 0; i < n; ++i) {
        if constexpr (Search::kStayedOnly)
            if (!m_stayed[static_cast<std::size_t>(nFirst) + static_cast<std::size_t>(i)])
                continue;
        search.Consider(p[i].x, p[i].y, p[i].k);
    }
}

// With a distance already found, only entries within it can still win: they lie in
// the cells that a square of that half-width around the query touches. Declines
// (false) when the square would cover many cells.
//
// The square must be wider than the radius. An entry c ties the assignment's best
// when fl32(x - cx) is at most best, yet x - cx itself may exceed it by the single
// subtraction's rounding, a relative 2^-24; the error's search (differences exact in
// double, squares and roots correctly rounded) is off by a few 2^-53 at most. The
// corners x - r and x + r are then rounded in double, off by 2^-53 (|x| + r). So
// every entry that can still win has |x - cx| below radius (1 + 2^-23) + 2^-52 (|x| +
// radius), and the half-width below exceeds that by far: an entry outside the square
// is strictly farther than any in it. The banding of coordinates into columns and
// rows is monotone, so the cells touched hold every entry inside the square.
template <class Search>
bool CNearestIndex::ScanAround(float x, float y, double radius, Search& search) const {
    constexpr std::int64_t kMaxCells = 64;
    constexpr double kMargin = 1e-6; // against 2^-23 = 1.2e-7 and 2^-52 = 2.2e-16
    const double r = radius * (1.0 + kMargin) +
                     (std::fabs(static_cast<double>(x)) + std::fabs(static_cast<double>(y))) * kMargin;
    const std::int32_t c0 = ColumnOf(x - r), c1 = ColumnOf(x + r);
    const std::int32_t r0 = RowOf(y - r), r1 = RowOf(y + r);
    if (static_cast<std::int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCells)
        return false;
    for (std::int32_t row = r0; row <= r1; ++row)
        for (std::int32_t col = c0; col <= c1; ++col)
            ScanCell(static_cast<std::size_t>(row) * m_nCols + col, search);
    return true;
}

// Rings of cells around the query's cell, nearest first, until nothing outside the
// rings visited can win any more.
template <class Search> void CNearestIndex::Visit(float x, float y, Search& search) const {
    if (m_nCols == 0)
        return;
    if (search.Found() && ScanAround(x, y, search.Radius(), search))
        return;
    const std::int32_t cx = ColumnOf(x), cy = RowOf(y);
    auto visitCell = [&](std::int32_t col, std::int32_t row) {
        const std::size_t cell = static_cast<std::size_t>(row) * m_nCols + col;
        if (m_count[cell] != 0 &&
            search.BoxMayWin(m_colMin[col], m_colMax[col], m_rowMin[row], m_rowMax[row]))
            ScanCell(cell, search);
    };
    for (std::int32_t r = 0;; ++r) {
        const std::int32_t x0 = cx - r, x1 = cx + r, y0 = cy - r, y1 = cy + r;
        const std::int32_t cFrom = std::max(x0, 0), cTo = std::min(x1, m_nCols - 1);
        if (y0 >= 0)
            for (std::int32_t col = cFrom; col <= cTo; ++col)
                visitCell(col, y0);
        if (r > 0 && y1 < m_nRows)
            for (std::int32_t col = cFrom; col <= cTo; ++col)
                visitCell(col, y1);
        if (r > 0) {
            const std::int32_t rFrom = std::max(y0 + 1, 0), rTo = std::min(y1 - 1, m_nRows - 1);
            if (x0 >= 0)
                for (std::int32_t row = rFrom; row <= rTo; ++row)
                    visitCell(x0, row);
            if (x1 < m_nCols)
                for (std::int32_t row = rFrom; row <= rTo; ++row)
                    visitCell(x1, row);
        }
        // Every entry not yet visited lies in a column or a row beyond the square.
        bool bMore = false;
        if (x1 + 1 < m_nCols)
            bMore = bMore || search.SideMayWin(search.GapX(m_colMinFrom[x1 + 1], kInf));
        if (x0 - 1 >= 0)
            bMore = bMore || search.SideMayWin(search.GapX(-kInf, m_colMaxUpTo[x0 - 1]));
        if (y1 + 1 < m_nRows)
            bMore = bMore || search.SideMayWin(search.GapY(m_rowMinFrom[y1 + 1], kInf));
        if (y0 - 1 >= 0)
            bMore = bMore || search.SideMayWin(search.GapY(-kInf, m_rowMaxUpTo[y0 - 1]));
        if (!bMore)
            return;
    }
}
// The assignment's answer from every entry's sum of squares and their least.
std::int32_t CNearestIndex::FlatNearest(float x, float y) const {
    const std::size_t n = static_cast<std::size_t>(m_nEntries);
    const std::size_t nPadded = (n + kFlatGroup - 1) / kFlatGroup * kFlatGroup;
    alignas(16) double sums[kFlatMax + kFlatGroup];
    double least = std::numeric_limits<double>::infinity();
#if defined(__SSE2__) && !defined(LOBU_SCALAR)
    const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y);
    __m128d leastLo = _mm_set1_pd(least), leastHi = leastLo;
    for (std::size_t k = 0; k < nPadded; k += kFlatGroup) {
        const LaneSquares::CFour sq = LaneSquares::Single(px, py, m_flatX.data() + k, m_flatY.data() + k);
        _mm_store_pd(sums + k, sq.lo);
        _mm_store_pd(sums + k + 2, sq.hi);
        LaneSquares::KeepLeast(sq, leastLo, leastHi);
    }
    least = LaneSquares::LeastLane(leastLo, leastHi);
#else
    for (std::size_t k = 0; k < nPadded; ++k) {
        sums[k] = SingleSquare(x, y, m_flatX[k], m_flatY[k]);
        least = sums[k] < least ? sums[k] : least;
    }
#endif
    return FirstAtLeast(sums, n, least);
}

// The least sum of squares of the error's distance, below bound; its root is the
// least distance.
double CNearestIndex::FlatLeastSquare(float x, float y, double bound) const {
    const std::size_t n = static_cast<std::size_t>(m_nEntries);
    const std::size_t nPadded = (n + kFlatGroup - 1) / kFlatGroup * kFlatGroup;
    double least = bound;
#if defined(__SSE2__) && !defined(LOBU_SCALAR)
    const __m128d px = _mm_set1_pd(x), py = _mm_set1_pd(y);
    __m128d leastLo = _mm_set1_pd(least), leastHi = leastLo;
    for (std::size_t k = 0; k < nPadded; k += kFlatGroup)
        LaneSquares::KeepLeast(LaneSquares::Double(px, py, m_flatX.data() + k, m_flatY.data() + k), leastLo,
                               leastHi);
    least = LaneSquares::LeastLane(leastLo, leastHi);
#else
    for (std::size_t k = 0; k < nPadded; ++k) {
        const double sq = DoubleSquare(x, y, m_flatX[k], m_flatY[k]);
        least = sq < least ? sq : least;
    }
#endif
    return least;
}

std::int32_t CNearestIndex::FindNearest(float x, float y, std::int32_t nHint1, std::int32_t nHint2) const {
    // A query at infinity or NaN is at no finite distance from anything.
    if (!std::isfinite(x) || !std::isfinite(y))
        return -1;
    if (m_bFlat)
        return FlatNearest(x, y);
    SingleSearch search{x, y};
    // A real entry measured first only tightens the bounds: the rule then sees it
    // among the others as the exhaustive search would.
    for (const std::int32_t k : {nHint1, nHint2})
        if (const Entry* pAt = HintPosition(k))
            search.Consider(pAt->x, pAt->y, k);
    Visit(x, y, search);
    return search.nBest;
}

// Where the index keeps entry k's position (its own copy, or that of the lowest
// entry on the same spot, which measures alike); null for an entry left out, which
// no search picks anyway.
const CNearestIndex::Entry* CNearestIndex::HintPosition(std::int32_t k) const {
    if (k < 0 || k >= m_nEntries || m_nCols == 0)
        return nullptr;
    const std::uint32_t nSlot = m_slotOf[static_cast<std::size_t>(k)];
    return nSlot == kNoSlot ? nullptr : &m_entries[nSlot];
}

double CNearestIndex::NearestDistance(float x, float y, std::int32_t nHint) const {
    if (!std::isfinite(x) || !std::isfinite(y))
        return kDoubleSentinel;
    if (m_bFlat) // a root of 100000 or more never counts
        return std::min(std::sqrt(FlatLeastSquare(x, y, kSquareSentinel)), kDoubleSentinel);
    DoubleSearch search{x, y};
    if (const Entry* pAt = HintPosition(nHint))
        search.Consider(pAt->x, pAt->y, nHint);
    // On its entry, as most points are in a large codebook: nothing is nearer.
    if (search.nearestSq == 0.0)
        return 0.0;
    Visit(x, y, search);
    return search.Result();
}

void CNearestIndex::MarkStayed(const std::uint8_t* pGone) {
    // Flat: one flag per entry. Grid: one per slot, set while any entry on it stayed.
    const auto nFlags = static_cast<std::size_t>(m_bFlat ? m_nEntries : m_nSlots);
    m_stayed.Resize(nFlags);
    std::fill(m_stayed.data(), m_stayed.data() + nFlags, std::uint8_t{0});
    for (std::int32_t k = 0; k < m_nEntries; ++k) {
        const std::uint32_t nSlot =
            m_bFlat ? static_cast<std::uint32_t>(k) : m_slotOf[static_cast<std::size_t>(k)];
        if (nSlot != kNoSlot && !pGone[k])
            m_stayed[nSlot] = 1;
    }
}

double CNearestIndex::NearestSquare(float x, float y, double boundSq) const {
    if (!std::isfinite(x) || !std::isfinite(y))
        return boundSq;
    if (m_bFlat)
        return FlatLeastSquare(x, y, boundSq);
    DoubleSearch search{x, y};
    search.nearestSq = boundSq;
    Visit(x, y, search);
    return search.nearestSq;
}

double CNearestIndex::NearestSquareOfStayed(float x, float y, double boundSq) const {
    if (!std::isfinite(x) || !std::isfinite(y))
        return boundSq;
    if (m_bFlat) {
        double least = boundSq;
        for (std::int32_t k = 0; k < m_nEntries; ++k) {
            if (!m_stayed[static_cast<std::size_t>(k)])
                continue;
            const double sq = DoubleSquare(x, y, m_flatX[static_cast<std::size_t>(k)],
                                           m_flatY[static_cast<std::size_t>(k)]);
            least = sq < least ? sq : least;
        }
        return least;
    }
    StayedDoubleSearch search{{x, y}};
    search.nearestSq = boundSq;
    Visit(x, y, search);
    return search.nearestSq;
}
