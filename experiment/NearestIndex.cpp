#include "experiment/NearestIndex.h"

#include <algorithm>
#include <limits>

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

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Cells per entry: about two entries a cell keeps both the build and a query short.
constexpr std::int32_t kEntriesPerCell = 2;
constexpr std::int32_t kMaxSide = 1 << 14;
// Cells small enough to deduplicate by comparing with every kept position.
constexpr std::int32_t kSmallCell = 16;

// The least |p - c| over c in [lo, hi], rounded as the distances round the difference:
// rounding is monotone, so no c in the range gives a smaller rounded difference.
inline float GapSingle(float lo, float hi, float p) {
    if (p < lo)
        return lo - p;
    if (p > hi)
        return p - hi;
    return 0.0f;
}

inline double GapDouble(float lo, float hi, float p) {
    if (p < lo)
        return static_cast<double>(lo) - static_cast<double>(p);
    if (p > hi)
        return static_cast<double>(p) - static_cast<double>(hi);
    return 0.0;
}

// The assignment's rule: the least single-precision distance below the sentinel,
// the lowest index among equals. Bounds are distances computed from gaps with the
// same operations, so they never exceed the distance of any entry they cover.
struct SingleSearch {
    float px, py;
    float best = kSingleSentinel;
    std::int32_t nBest = -1;

    // Could something at least this far, with an index of at least nMinIndex, win?
    bool MayWin(float bound, std::int32_t nMinIndex) const {
        return bound < best || (bound == best && nBest >= 0 && nMinIndex < nBest);
    }
    bool BoxMayWin(float minX, float maxX, float minY, float maxY, std::int32_t nMinIndex) const {
        const float gx = GapSingle(minX, maxX, px);
        const float gy = GapSingle(minY, maxY, py);
        return MayWin(SingleDistance(gx, gy, 0.0f, 0.0f), nMinIndex);
    }
    bool SideMayWin(float gap) const { return MayWin(SingleDistance(gap, 0.0f, 0.0f, 0.0f), 0); }
    float GapX(float lo, float hi) const { return GapSingle(lo, hi, px); }
    float GapY(float lo, float hi) const { return GapSingle(lo, hi, py); }
    void Consider(float x, float y, std::int32_t k) {
        const float d = SingleDistance(px, py, x, y);
        if (d < best || (d == best && nBest >= 0 && k < nBest)) {
            best = d;
            nBest = k;
        }
    }
};

// The error's rule: the least double-precision distance below the sentinel.
struct DoubleSearch {
    float px, py;
    double nearest = kDoubleSentinel;

    static double Bound(double gx, double gy) { return std::sqrt(gx * gx + gy * gy); }
    bool BoxMayWin(float minX, float maxX, float minY, float maxY, std::int32_t) const {
        return Bound(GapDouble(minX, maxX, px), GapDouble(minY, maxY, py)) < nearest;
    }
    bool SideMayWin(double gap) const { return Bound(gap, 0.0) < nearest; }
    double GapX(float lo, float hi) const { return GapDouble(lo, hi, px); }
    double GapY(float lo, float hi) const { return GapDouble(lo, hi, py); }
    void Consider(float x, float y, std::int32_t) {
        const double d = DoubleDistance(px, py, x, y);
        if (d < nearest)
            nearest = d;
    }
};

} // namespace

void CNearestIndex::GridShape(std::int32_t nEntries, double w, double h, std::int32_t& nCols, std::int32_t& nRows) {
    const std::int32_t nTarget = std::max<std::int32_t>(1, nEntries / kEntriesPerCell);
    if (!(w > 0.0) && !(h > 0.0)) {
        nCols = nRows = 1;
        return;
    }
    if (!(h > 0.0)) {
        nCols = std::min(nTarget, kMaxSide);
        nRows = 1;
        return;
    }
    if (!(w > 0.0)) {
        nCols = 1;
        nRows = std::min(nTarget, kMaxSide);
        return;
    }
    const double cols = std::sqrt(static_cast<double>(nTarget) * (w / h));
    nCols = static_cast<std::int32_t>(std::clamp(std::round(cols), 1.0, static_cast<double>(kMaxSide)));
    nRows = std::clamp<std::int32_t>(nTarget / nCols, 1, kMaxSide);
}

std::int32_t CNearestIndex::ColumnOf(float x) const {
    const double t = (static_cast<double>(x) - static_cast<double>(m_minX)) * m_scaleX;
    if (!(t >= 0.0))
        return 0;
    if (t >= static_cast<double>(m_nCols))
        return m_nCols - 1;
    return static_cast<std::int32_t>(t);
}

std::int32_t CNearestIndex::RowOf(float y) const {
    const double t = (static_cast<double>(y) - static_cast<double>(m_minY)) * m_scaleY;
    if (!(t >= 0.0))
        return 0;
    if (t >= static_cast<double>(m_nRows))
        return m_nRows - 1;
    return static_cast<std::int32_t>(t);
}

void CNearestIndex::Release() {
    m_nEntries = m_nDistinct = 0;
    m_nCols = m_nRows = 0;
    std::vector<Entry>().swap(m_entries);
    std::vector<Cell>().swap(m_cells);
    std::vector<float>().swap(m_colMinFrom);
    std::vector<float>().swap(m_colMaxUpTo);
    std::vector<float>().swap(m_rowMinFrom);
    std::vector<float>().swap(m_rowMaxUpTo);
}

void CNearestIndex::Build(const FPoint* pEntries, std::int32_t nEntries) {
    m_nEntries = std::max<std::int32_t>(nEntries, 0);
    m_nDistinct = 0;
    m_nCols = m_nRows = 0;
    m_cells.clear();
    m_entries.clear();

    std::int32_t nFinite = 0;
    float minX = kInf, maxX = -kInf, minY = kInf, maxY = -kInf;
    for (std::int32_t k = 0; k < m_nEntries; ++k) {
        const float x = pEntries[k].x, y = pEntries[k].y;
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        ++nFinite;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (nFinite == 0)
        return;

    const double w = static_cast<double>(maxX) - static_cast<double>(minX);
    const double h = static_cast<double>(maxY) - static_cast<double>(minY);
    GridShape(nFinite, w, h, m_nCols, m_nRows);
    m_minX = minX;
    m_minY = minY;
    m_scaleX = w > 0.0 ? m_nCols / w : 0.0;
    m_scaleY = h > 0.0 ? m_nRows / h : 0.0;

    // Counting sort by cell; within a cell the entries stay in index order.
    m_cells.assign(static_cast<std::size_t>(m_nCols) * static_cast<std::size_t>(m_nRows),
                   Cell{0, 0, 0, kInf, -kInf, kInf, -kInf});
    auto cellOf = [&](const FPoint& e) {
        return static_cast<std::size_t>(RowOf(e.y)) * static_cast<std::size_t>(m_nCols) +
               static_cast<std::size_t>(ColumnOf(e.x));
    };
    for (std::int32_t k = 0; k < m_nEntries; ++k) {
        const FPoint& e = pEntries[k];
        if (std::isfinite(e.x) && std::isfinite(e.y))
            ++m_cells[cellOf(e)].nCount;
    }
    std::int32_t nNext = 0;
    for (Cell& c : m_cells) {
        c.nFirst = nNext;
        nNext += c.nCount;
        c.nCount = 0;
    }
    m_entries.resize(static_cast<std::size_t>(nFinite));
    for (std::int32_t k = 0; k < m_nEntries; ++k) {
        const FPoint& e = pEntries[k];
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            continue;
        Cell& c = m_cells[cellOf(e)];
        m_entries[static_cast<std::size_t>(c.nFirst + c.nCount++)] = Entry{e.x, e.y, k};
    }

    // Entries at one position are at one distance from anything: only the lowest
    // index among them can win, so the rest are dropped. This is what keeps the many
    // coincident entries of a large codebook from turning a cell into a scan.
    for (Cell& c : m_cells) {
        if (c.nCount == 0)
            continue;
        Entry* p = m_entries.data() + c.nFirst;
        const std::int32_t n = c.nCount;
        c.nMinIndex = p[0].k;
        std::int32_t nKept = 0;
        if (n <= kSmallCell) {
            for (std::int32_t i = 0; i < n; ++i) {
                bool bSeen = false;
                for (std::int32_t j = 0; j < nKept && !bSeen; ++j)
                    bSeen = p[j].x == p[i].x && p[j].y == p[i].y;
                if (!bSeen)
                    p[nKept++] = p[i];
            }
        } else {
            // -0 and +0 compare equal and so sort together, as they measure alike.
            std::sort(p, p + n, [](const Entry& a, const Entry& b) {
                if (a.x < b.x || b.x < a.x)
                    return a.x < b.x;
                if (a.y < b.y || b.y < a.y)
                    return a.y < b.y;
                return a.k < b.k;
            });
            for (std::int32_t i = 0; i < n; ++i)
                if (nKept == 0 || !(p[nKept - 1].x == p[i].x && p[nKept - 1].y == p[i].y))
                    p[nKept++] = p[i];
        }
        c.nCount = nKept;
        m_nDistinct += nKept;
        for (std::int32_t i = 0; i < nKept; ++i) {
            c.minX = std::min(c.minX, p[i].x);
            c.maxX = std::max(c.maxX, p[i].x);
            c.minY = std::min(c.minY, p[i].y);
            c.maxY = std::max(c.maxY, p[i].y);
        }
    }

    // Extremes by column and row, accumulated outward, for the bound on everything
    // beyond a ring of cells.
    m_colMinFrom.assign(static_cast<std::size_t>(m_nCols), kInf);
    m_colMaxUpTo.assign(static_cast<std::size_t>(m_nCols), -kInf);
    m_rowMinFrom.assign(static_cast<std::size_t>(m_nRows), kInf);
    m_rowMaxUpTo.assign(static_cast<std::size_t>(m_nRows), -kInf);
    for (std::int32_t r = 0; r < m_nRows; ++r) {
        for (std::int32_t col = 0; col < m_nCols; ++col) {
            const Cell& c = m_cells[static_cast<std::size_t>(r) * m_nCols + col];
            if (c.nCount == 0)
                continue;
            m_colMinFrom[col] = std::min(m_colMinFrom[col], c.minX);
            m_colMaxUpTo[col] = std::max(m_colMaxUpTo[col], c.maxX);
            m_rowMinFrom[r] = std::min(m_rowMinFrom[r], c.minY);
            m_rowMaxUpTo[r] = std::max(m_rowMaxUpTo[r], c.maxY);
        }
    }
    for (std::int32_t i = m_nCols - 2; i >= 0; --i)
        m_colMinFrom[i] = std::min(m_colMinFrom[i], m_colMinFrom[i + 1]);
    for (std::int32_t i = 1; i < m_nCols; ++i)
        m_colMaxUpTo[i] = std::max(m_colMaxUpTo[i], m_colMaxUpTo[i - 1]);
    for (std::int32_t i = m_nRows - 2; i >= 0; --i)
        m_rowMinFrom[i] = std::min(m_rowMinFrom[i], m_rowMinFrom[i + 1]);
    for (std::int32_t i = 1; i < m_nRows; ++i)
        m_rowMaxUpTo[i] = std::max(m_rowMaxUpTo[i], m_rowMaxUpTo[i - 1]);
}

// Rings of cells around the query's cell, nearest first, until nothing outside the
// rings visited can win any more.
template <class Search>
void CNearestIndex::Visit(float x, float y, Search& search) const {
    if (m_nCols == 0)
        return;
    const std::int32_t cx = ColumnOf(x), cy = RowOf(y);
    auto visitCell = [&](std::int32_t col, std::int32_t row) {
        const Cell& c = m_cells[static_cast<std::size_t>(row) * m_nCols + col];
        if (c.nCount == 0 || !search.BoxMayWin(c.minX, c.maxX, c.minY, c.maxY, c.nMinIndex))
            return;
        const Entry* p = m_entries.data() + c.nFirst;
        for (std::int32_t i = 0; i < c.nCount; ++i)
            search.Consider(p[i].x, p[i].y, p[i].k);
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

std::int32_t CNearestIndex::FindNearest(float x, float y) const {
    // A query at infinity or NaN is at no finite distance from anything.
    if (!std::isfinite(x) || !std::isfinite(y))
        return -1;
    SingleSearch search{x, y};
    Visit(x, y, search);
    return search.nBest;
}

double CNearestIndex::NearestDistance(float x, float y) const {
    if (!std::isfinite(x) || !std::isfinite(y))
        return kDoubleSentinel;
    DoubleSearch search{x, y};
    Visit(x, y, search);
    return search.nearest;
}
