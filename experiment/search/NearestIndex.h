// Nearest codebook entry, fast and exact: answers what the exhaustive searches of
// the step would answer, bit for bit, without comparing every point with every entry.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "experiment/FPoint.h"
#include "experiment/memory/StepMemory.h"
#include "platform/Numbers.h"

// The sums of squares under the distances' roots. The assignment's: coordinates
// subtracted in single precision, squares and sum in double.
inline double SingleSquare(float px, float py, float cx, float cy) {
    const float dx = px - cx;
    const float dy = py - cy;
    return static_cast<double>(dx) * static_cast<double>(dx) +
           static_cast<double>(dy) * static_cast<double>(dy);
}

// The error measure's: everything in double.
inline double DoubleSquare(float px, float py, float cx, float cy) {
    const double dx = static_cast<double>(px) - static_cast<double>(cx);
    const double dy = static_cast<double>(py) - static_cast<double>(cy);
    return dx * dx + dy * dy;
}

// The distance of the assignment: its root rounded to single.
inline float SingleDistance(float px, float py, float cx, float cy) {
    return static_cast<float>(std::sqrt(SingleSquare(px, py, cx, cy)));
}

// The distance of the error measure: its root in double.
inline double DoubleDistance(float px, float py, float cx, float cy) {
    return std::sqrt(DoubleSquare(px, py, cx, cy));
}

// The sum of squares above which a single-precision distance rounds above d (a
// distance: finite, not negative, at most the sentinel). With next the float after
// d, next * next is exact in double (a 24-bit significand squared, at most 1e10, at
// least 2^-298), and the double root is correctly rounded, hence monotone: a sum
// above next * next has a root of at least next, which rounds to single as at least
// next > d. No margin is needed.
inline double SquareAbove(float d) {
    const double next = Numbers::BitCast<float>(Numbers::BitCast<std::uint32_t>(d) + 1u);
    return next * next;
}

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

// The columns and rows of a grid of about nCells cells (at least one) over a box
// w wide and h high, its cells as near square as whole numbers allow; a box without
// width or height has one column or one row.
void GridShape(std::int32_t nCells, double w, double h, std::int32_t& nCols, std::int32_t& nRows);

// Sentinels of the searches: nothing at this distance or beyond is ever picked.
constexpr float kSingleSentinel = 100000.0f;
constexpr double kDoubleSentinel = 100000.0;
// The double sentinel squared (exact): searches in squared distances stop here.
constexpr double kSquareSentinel = kDoubleSentinel * kDoubleSentinel;

// The assignment's answer among n sums of squares dx * dx + dy * dy, given their
// least (NaN sums left out): the place of the first sum whose root rounds to single
// as the least's does, the lowest index at the least distance; -1 when that distance
// is not below the sentinel. The root rounded to single is monotone in the sum, so
// the least distance is the least sum's.
inline std::int32_t FirstAtLeast(const double* sums, std::size_t n, double least) {
    const float best = static_cast<float>(std::sqrt(least));
    if (!(best < kSingleSentinel))
        return -1;
    const double rejectSq = SquareAbove(best);
    for (std::size_t k = 0; k < n; ++k)
        // Callers store all n sums first; the analyzer takes their padded count to wrap.
        // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
        if (sums[k] <= rejectSq && (sums[k] == least || static_cast<float>(std::sqrt(sums[k])) == best))
            return static_cast<std::int32_t>(k);
    return -1; // not reached: the least sum's entry rounds to best
}

// The searches as written, for one query: the reference the index is proven against.
// The entry the assignment picks: the lowest index among the entries at the least
// single-precision distance below the sentinel; -1 when no entry comes that near.
std::int32_t ExhaustiveNearest(const FPoint* pEntries, std::int32_t nEntries, float x, float y);
// The least double-precision distance below the sentinel, or the sentinel.
double ExhaustiveNearestDistance(const FPoint* pEntries, std::int32_t nEntries, float x, float y);
// The squared distance dx * dx + dy * dy to the entry that search picks, the lowest
// index at the least distance; the sentinel squared when none comes that near.
double ExhaustiveNearestSquare(const FPoint* pEntries, std::int32_t nEntries, float x, float y);

class CNearestIndex;

// The error's square for one point, as ExhaustiveNearestSquare answers it, through
// an index built over pEntries: least is the least square below the sentinel's (or
// that square), whose root is the error's distance. The point's entry nHint, when
// in range, bounds the search.
double NearestErrorSquare(const CNearestIndex& index, const FPoint* pEntries, std::int32_t nEntries, float x,
                          float y, std::int32_t nHint, double& least);

// A uniform grid over the codebook's distinct positions. Pruning uses bounds computed
// with the same roundings as the distances themselves (each rounding is monotone), so
// a pruned entry can never be the one the exhaustive search picks.
class CNearestIndex {
public:
    // Its large arrays in pMemory, when given; it must outlive the index.
    explicit CNearestIndex(CStepMemory* pMemory = nullptr)
        : m_pMemory(pMemory), m_flatX(pMemory), m_flatY(pMemory), m_entries(pMemory), m_slotOf(pMemory),
          m_stayed(pMemory), m_first(CStepAllocator<std::int32_t>(pMemory)), m_count(pMemory) {}
    // Indexes entries 0 to nEntries - 1. Their x and y are copied: the array may
    // change afterwards, and hints are measured at the positions the index keeps.
    void Build(const FPoint* pEntries, std::int32_t nEntries);
    // Gives the memory back; the index is empty afterwards.
    void Release();
    // Same answers as ExhaustiveNearest and ExhaustiveNearestDistance over the built
    // entries. Hints are entries likely to be near (out of range: ignored); they only
    // make the search shorter, never change its answer.
    std::int32_t FindNearest(float x, float y, std::int32_t nHint1 = -1, std::int32_t nHint2 = -1) const;
    double NearestDistance(float x, float y, std::int32_t nHint = -1) const;

    // The error's search after the entries have moved, in squared distances (the
    // least distance is the root of the least square): once the entries flagged in
    // pGone (one flag per entry) have left their indexed positions, the positions
    // that still hold an entry are searched alone, while the moved entries are
    // searched in an index of their own. Both give the least square below boundSq,
    // or boundSq.
    void MarkStayed(const std::uint8_t* pGone);
    double NearestSquareOfStayed(float x, float y, double boundSq) const;
    double NearestSquare(float x, float y, double boundSq) const;

    // Calls f(x, y, k) for every entry kept whose position lies in [x0, x1] x [y0, y1],
    // and for some others near it; declines (false, calling nothing) where that
    // would take more than nMaxCells cells. Entries no search picks (not finite, or
    // on the position of a lower entry in a crowded cell) may be left out.
    template <class F>
    bool ForEachNear(double x0, double x1, double y0, double y1, std::int64_t nMaxCells, F&& f) const {
        if (m_bFlat) {
            for (std::int32_t k = 0; k < m_nEntries; ++k) {
                const float x = m_flatX[static_cast<std::size_t>(k)],
                            y = m_flatY[static_cast<std::size_t>(k)];
                if (std::isfinite(x) && std::isfinite(y))
                    f(x, y, k);
            }
            return true;
        }
        if (m_nCols == 0)
            return true;
        const std::int32_t c0 = ColumnOf(x0), c1 = ColumnOf(x1), r0 = RowOf(y0), r1 = RowOf(y1);
        if (static_cast<std::int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > nMaxCells)
            return false;
        for (std::int32_t row = r0; row <= r1; ++row)
            for (std::int32_t col = c0; col <= c1; ++col) {
                const std::size_t cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_nCols) +
                                         static_cast<std::size_t>(col);
                const Entry* p = m_entries.data() + m_first[cell];
                for (std::int32_t i = 0, n = m_count[cell]; i < n; ++i)
                    f(p[i].x, p[i].y, p[i].k);
            }
        return true;
    }

    std::int32_t GetEntryCount() const { return m_nEntries; }
    // Entries kept: coincident entries in crowded cells are kept once, with their
    // lowest index.
    std::int32_t GetKeptCount() const { return m_nDistinct; }

private:
    struct Entry {
        float x, y;
        std::int32_t k;
    };
    // Storage that a rebuild reuses when it is large enough, left uninitialised:
    // every element is written before it is read.
    template <class T> class Scratch {
    public:
        explicit Scratch(CStepMemory* pMemory = nullptr) : m_alloc(pMemory) {}
        Scratch(const Scratch&) = delete;
        Scratch& operator=(Scratch&& o) noexcept {
            Free();
            m_p = std::exchange(o.m_p, nullptr);
            m_nCapacity = std::exchange(o.m_nCapacity, 0);
            m_alloc = o.m_alloc;
            return *this;
        }
        ~Scratch() { Free(); }
        void Resize(std::size_t n) {
            if (n > m_nCapacity) {
                Free();
                m_p = m_alloc.allocate(n);
                m_nCapacity = n;
            }
        }
        T* data() { return m_p; }
        const T* data() const { return m_p; }
        T& operator[](std::size_t i) { return m_p[i]; }
        const T& operator[](std::size_t i) const { return m_p[i]; }

    private:
        void Free() noexcept {
            if (m_p)
                m_alloc.deallocate(m_p, m_nCapacity);
            m_p = nullptr;
            m_nCapacity = 0;
        }
        T* m_p = nullptr;
        std::size_t m_nCapacity = 0;
        CStepAllocator<T> m_alloc;
    };
    // The finite entries' count and bounding box.
    struct CExtent {
        std::int32_t nFinite = 0;
        float minX = std::numeric_limits<float>::infinity(), maxX = -std::numeric_limits<float>::infinity();
        float minY = std::numeric_limits<float>::infinity(), maxY = -std::numeric_limits<float>::infinity();
    };
    // The stages of Build, in order.
    void BuildFlat(const FPoint* pEntries);
    CExtent MeasureExtent(const FPoint* pEntries) const;
    void ShapeGrid(const CExtent& extent);
    void SortIntoCells(const FPoint* pEntries, std::int32_t nFinite);
    void KeepOnePerPosition();
    std::int32_t KeepOneBySeen(Entry* p, std::int32_t n, std::int32_t nFirst);
    std::int32_t KeepOneBySorting(Entry* p, std::int32_t n, std::int32_t nFirst);
    void AccumulateExtents();
    std::int32_t ColumnOf(double x) const;
    std::int32_t RowOf(double y) const;
    template <class Search> void ScanCell(std::size_t nCell, Search& search) const;
    template <class Search> bool ScanAround(float x, float y, double radius, Search& search) const;
    template <class Search> void Visit(float x, float y, Search& search) const;
    std::int32_t FlatNearest(float x, float y) const;
    const Entry* HintPosition(std::int32_t k) const;
    double FlatLeastSquare(float x, float y, double bound) const;

    CStepMemory* m_pMemory = nullptr;
    std::int32_t m_nEntries = 0;
    std::int32_t m_nDistinct = 0;
    // A small codebook is searched whole, several entries at a time: cheaper than
    // the grid's bookkeeping. Its coordinates, padded with NaN to whole groups.
    bool m_bFlat = false;
    Scratch<float> m_flatX, m_flatY;
    // Entries with a coordinate that is NaN or infinite are never picked by either
    // search (their distance never compares below a sentinel) and are left out.
    // Grouped by cell; within a cell in no particular order (crowded cells are sorted
    // by position): ties are settled by each entry's index, never by its place here.
    Scratch<Entry> m_entries;
    // Each entry's cell while building, then its slot: where its position is kept
    // (its own, or that of the lowest entry on the same position).
    Scratch<std::uint32_t> m_slotOf;
    std::int32_t m_nSlots = 0;
    Scratch<std::uint8_t> m_stayed;   // per slot, after MarkStayed
    CStepArray<std::int32_t> m_first; // per cell, into m_entries
    Scratch<std::int32_t> m_count;    // per cell: entries kept
    std::int32_t m_nCols = 0, m_nRows = 0;
    float m_minX = 0, m_minY = 0;
    double m_scaleX = 0, m_scaleY = 0;
    // The extent of each column's entries in x and each row's in y, which bounds every
    // cell; and the same accumulated outward, which bounds everything beyond a ring:
    // the least x in columns c and beyond, the greatest x in columns up to c.
    std::vector<float> m_colMin, m_colMax, m_rowMin, m_rowMax;
    std::vector<float> m_colMinFrom, m_colMaxUpTo, m_rowMinFrom, m_rowMaxUpTo;
};
