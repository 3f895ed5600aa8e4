#include "experiment/search/CellLists.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "experiment/search/LaneSquares.h"
#include "experiment/search/StepThreads.h"
#include "platform/Numbers.h"

namespace {

// Cells per entry, and points per cell at the least: a list costs about what a
// search of the index costs, so it must serve many points.
constexpr std::int32_t kCellsPerEntry = 4;
constexpr std::size_t kPointsPerCell = 32;
// Lists pay only where points outnumber entries by this much.
constexpr std::size_t kPointsPerEntry = 16;
// Index cells looked at for one list, at most.
constexpr std::int64_t kMaxIndexCells = 256;
// Entries considered for one list, at most, before the least far bound is known,
// and after it, before those that others beat are dropped.
constexpr std::size_t kMaxGathered = 256;
constexpr std::size_t kMaxPruned = 64;

// Floats in their order as unsigned integers: consecutive floats, consecutive keys.
std::uint32_t KeyOf(float f) {
    const auto b = Numbers::BitCast<std::uint32_t>(f);
    return (b & 0x80000000u) ? ~b : b | 0x80000000u;
}

float FloatOf(std::uint32_t key) {
    return Numbers::BitCast<float>((key & 0x80000000u) ? key & 0x7FFFFFFFu : ~key);
}

// How near and how far a cell's points can be from an entry, in the rule's own
// measure: the single-precision distance for the assignment, the double sum of
// squares for the error. Every rounding on the way is monotone, so for each point
// p of [x0, x1] x [y0, y1] the measure of p and the entry lies between the two.
struct SingleMeasure {
    using Value = float;
    static float Widen(float v) { return v; }
    static float Gap(float lo, float hi, float e) { return GapSingle(lo, hi, e); }
    static float Far(float lo, float hi, float e) { return std::max(std::fabs(lo - e), std::fabs(hi - e)); }
    static float Of(float gx, float gy) { return SingleDistance(gx, gy, 0.0f, 0.0f); }
    static double Radius(float v) { return v; }
};

// The error's lists also serve its square, which goes to the lowest index among the
// entries whose roots round alike: their squares lie within a relative 2^-50 of
// each other, so an entry is left out only where it is farther by more than that.
struct DoubleMeasure {
    using Value = double;
    static double Widen(double v) { return v * (1.0 + 0x1p-40); }
    static double Gap(float lo, float hi, float e) { return GapDouble(lo, hi, e); }
    static double Far(float lo, float hi, float e) {
        return std::max(std::fabs(static_cast<double>(lo) - static_cast<double>(e)),
                        std::fabs(static_cast<double>(hi) - static_cast<double>(e)));
    }
    static double Of(double gx, double gy) { return gx * gx + gy * gy; }
    static double Radius(double v) { return std::sqrt(v); }
};

// Sums below this have a root that rounds to single well below the sentinel
// (by more than a relative 2^-21, some 6 floats at 100000).
constexpr double kFastBelow = kSquareSentinel * (1.0 - 0x1p-20);
// Sums above this have a root of at least the least normal single (2^-126).
constexpr double kFastAbove = 0x1p-250;

struct CCandidate {
    float x, y;
    std::int32_t k;
};

struct CGathered {
    float x, y;
    std::int32_t k;
    double near, far;
};

// Drops the entries that another beats everywhere in the cell [x0, x1] x [y0, y1].
// With the squared distances of real numbers, e loses to f at p wherever
// |p - e|^2 > (1 + 2^-20) |p - f|^2 + 1e-58: each rounded distance is within a
// relative 2^-22.9 of the real one (two single roundings, three double ones),
// and near zero, where single precision has only absolute steps, the 1e-58 keeps
// e farther than any rounding can bring f (below 1e-30 f rounds within 1e-45).
// So e is strictly farther than f there, by either rule, and never the answer.
// The left side less the right is concave in p (its square term is -2^-20 |p|^2),
// so it is least at a corner of the cell: four corners settle the whole cell.
// Computed in double with 2^-19, which covers the corners' own roundings. Only
// where every coordinate is below 1e37 in size, so that no difference overflows.
void Prune(float x0, float x1, float y0, float y1, std::vector<CCandidate>& list) {
    constexpr float kMaxCoordinate = 1e37f;
    auto small = [](float v) { return std::fabs(v) < kMaxCoordinate; };
    if (list.size() < 2 || !small(x0) || !small(x1) || !small(y0) || !small(y1))
        return;
    for (const CCandidate& c : list)
        if (!small(c.x) || !small(c.y))
            return;
    const double cornersX[4] = {x0, x1, x0, x1}, cornersY[4] = {y0, y0, y1, y1};
    const std::size_t m = list.size();
    double sq[kMaxPruned][4];
    for (std::size_t i = 0; i < m; ++i)
        for (int j = 0; j < 4; ++j) {
            const double dx = cornersX[j] - static_cast<double>(list[i].x);
            const double dy = cornersY[j] - static_cast<double>(list[i].y);
            sq[i][j] = dx * dx + dy * dy;
        }
    constexpr double kRatio = 1.0 + 0x1p-19, kFloor = 1e-58;
    std::size_t nKept = 0;
    for (std::size_t i = 0; i < m; ++i) {
        bool bBeaten = false;
        for (std::size_t f = 0; f < m && !bBeaten; ++f)
            bBeaten = f != i && sq[i][0] > kRatio * sq[f][0] + kFloor &&
                      sq[i][1] > kRatio * sq[f][1] + kFloor && sq[i][2] > kRatio * sq[f][2] + kFloor &&
                      sq[i][3] > kRatio * sq[f][3] + kFloor;
        if (!bBeaten)
            list[nKept++] = list[i];
    }
    list.resize(nKept);
}

// The entries that can be nearest to some point of the cell [x0, x1] x [y0, y1]:
// those no nearer than the least far bound of any entry. Each point's nearest entry
// is at most that far from it, and every other entry is farther. In index order;
// false when the list would be long or the index declines.
template <class M>
bool ListFor(const CNearestIndex& index, const FPoint* pEntries, float x0, float x1, float y0, float y1,
             std::vector<CGathered>& gathered, std::vector<CCandidate>& out) {
    const float cx = static_cast<float>((static_cast<double>(x0) + static_cast<double>(x1)) / 2);
    const float cy = static_cast<float>((static_cast<double>(y0) + static_cast<double>(y1)) / 2);
    const std::int32_t k0 = index.FindNearest(cx, cy);
    if (k0 < 0)
        return false;
    const FPoint& e0 = pEntries[k0];
    const typename M::Value bound = M::Of(M::Far(x0, x1, e0.x), M::Far(y0, y1, e0.y));
    // An entry within the bound has coordinate gaps within it, up to the rounding of
    // the gaps (a relative 2^-24) and of the square's corners in double: the margin
    // covers both, as the index's own scans do.
    constexpr double kMargin = 1e-6;
    const double r = M::Radius(bound) * (1.0 + kMargin) +
                     (std::max(std::fabs(static_cast<double>(x0)), std::fabs(static_cast<double>(x1))) +
                      std::max(std::fabs(static_cast<double>(y0)), std::fabs(static_cast<double>(y1)))) *
                         kMargin;
    if (!(r < std::numeric_limits<double>::infinity()))
        return false;
    gathered.clear();
    bool bLong = false;
    const bool bAnswered = index.ForEachNear(
        static_cast<double>(x0) - r, static_cast<double>(x1) + r, static_cast<double>(y0) - r,
        static_cast<double>(y1) + r, kMaxIndexCells, [&](float x, float y, std::int32_t k) {
            const double near = M::Of(M::Gap(x0, x1, x), M::Gap(y0, y1, y));
            if (!(near <= static_cast<double>(M::Widen(bound))))
                return;
            if (gathered.size() == kMaxGathered) {
                bLong = true;
                return;
            }
            gathered.push_back(
                {x, y, k, near, static_cast<double>(M::Of(M::Far(x0, x1, x), M::Far(y0, y1, y)))});
        });
    if (!bAnswered || bLong)
        return false;
    double least = static_cast<double>(bound);
    for (const CGathered& g : gathered)
        least = std::min(least, g.far);
    out.clear();
    for (const CGathered& g : gathered) {
        if (!(g.near <= M::Widen(least)))
            continue;
        if (out.size() == kMaxPruned)
            return false;
        out.push_back({g.x, g.y, g.k});
    }
    Prune(x0, x1, y0, y1, out);
    if (out.size() > static_cast<std::size_t>(CCellLists::kMaxList))
        return false;
    std::sort(out.begin(), out.end(), [](const CCandidate& a, const CCandidate& b) { return a.k < b.k; });
    return true;
}

// Smallest float of [lo, hi] whose band is at least band, by the bands' order; the
// float after hi where there is none.
template <class BandOf> std::uint32_t FirstKeyOfBand(float lo, float hi, std::int32_t band, BandOf bandOf) {
    std::uint32_t a = KeyOf(lo), b = KeyOf(hi) + 1;
    while (a < b) {
        const std::uint32_t m = a + (b - a) / 2;
        if (bandOf(FloatOf(m)) >= band)
            b = m;
        else
            a = m + 1;
    }
    return a;
}

// Each band's floats as [low, high]; an empty band has low above high.
template <class BandOf>
void BandBounds(float lo, float hi, std::int32_t nBands, BandOf bandOf, std::vector<float>& low,
                std::vector<float>& high) {
    std::vector<std::uint32_t> first(static_cast<std::size_t>(nBands) + 1);
    first[0] = KeyOf(lo);
    for (std::int32_t b = 1; b < nBands; ++b)
        first[static_cast<std::size_t>(b)] = FirstKeyOfBand(lo, hi, b, bandOf);
    first[static_cast<std::size_t>(nBands)] = KeyOf(hi) + 1;
    low.assign(static_cast<std::size_t>(nBands), 0.0f);
    high.assign(static_cast<std::size_t>(nBands), 0.0f);
    for (std::size_t b = 0; b < static_cast<std::size_t>(nBands); ++b) {
        if (first[b] >= first[b + 1]) {
            low[b] = std::numeric_limits<float>::infinity();
            high[b] = -std::numeric_limits<float>::infinity();
            continue;
        }
        low[b] = FloatOf(first[b]);
        high[b] = FloatOf(first[b + 1] - 1);
    }
}

// The kernels of the queries: a list's groups measured with the rules' own
// operations, four lanes at a time (LaneSquares). Padding lanes are NaN, which
// never count.
//
// The assignment's answer is the lowest index among the entries at the least
// rounded root, and the root rounded to single is monotone in the sum: the least
// distance is the least sum's. A sum that rounds alike is below least (1 + 2^-21):
// the root's two roundings and the next float up widen least's root by less than a
// relative 2^-22. So where the first sum up to least (1 + 2^-20) is least itself,
// and least is well below the sentinel's square, that entry is the answer with no
// root taken: QuickSingle gives its place. Not where the root is below the least
// normal single, whose steps are absolute; a sum of 0 is alone at 0, as any other
// is at least the least float squared. Otherwise -1, with every sum and the least.
bool QuickIsSure(double least) {
    return least < kFastBelow && (least > kFastAbove || least == 0.0);
}

#if defined(__SSE2__) && !defined(LOBU_SCALAR)
inline int QuickSingle(const float* pXY, std::size_t n, float x, float y, double* sums, double& least) {
    const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y);
    __m128d leastLo = _mm_set1_pd(std::numeric_limits<double>::infinity()), leastHi = leastLo;
    LaneSquares::CFour sq{leastLo, leastLo};
    for (std::size_t k = 0; k < n; k += CCellLists::kGroup) {
        sq = LaneSquares::Single(px, py, pXY + 2 * k, pXY + 2 * k + CCellLists::kGroup);
        _mm_store_pd(sums + k, sq.lo);
        _mm_store_pd(sums + k + 2, sq.hi);
        LaneSquares::KeepLeast(sq, leastLo, leastHi);
    }
    least = LaneSquares::LeastLane(leastLo, leastHi);
    if (!QuickIsSure(least))
        return -1;
    const __m128d nearV = _mm_set1_pd(least * (1.0 + 0x1p-20));
    if (n == CCellLists::kGroup) {
        // One group, most lists: from the registers.
        const __m128d leastV = _mm_set1_pd(least);
        const int nNear =
            _mm_movemask_pd(_mm_cmple_pd(sq.lo, nearV)) | _mm_movemask_pd(_mm_cmple_pd(sq.hi, nearV)) << 2;
        const int nLeast =
            _mm_movemask_pd(_mm_cmpeq_pd(sq.lo, leastV)) | _mm_movemask_pd(_mm_cmpeq_pd(sq.hi, leastV)) << 2;
        const int k = std::countr_zero(static_cast<unsigned>(nNear));
        return k < 4 && (nLeast >> k & 1) ? k : -1;
    }
    // Which sums are that near, as bits, without a branch on any of them.
    std::uint64_t nNear = 0;
    for (std::size_t k = 0; k < n; k += 2)
        nNear |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmple_pd(_mm_load_pd(sums + k), nearV))) << k;
    const auto k = static_cast<std::size_t>(std::countr_zero(nNear));
    return k < n && sums[k] == least ? static_cast<int>(k) : -1;
}

inline double LeastSquare(const float* pXY, std::size_t n, float x, float y) {
    const __m128d px = _mm_set1_pd(x), py = _mm_set1_pd(y);
    __m128d leastLo = _mm_set1_pd(kSquareSentinel), leastHi = leastLo;
    for (std::size_t k = 0; k < n; k += CCellLists::kGroup)
        LaneSquares::KeepLeast(LaneSquares::Double(px, py, pXY + 2 * k, pXY + 2 * k + CCellLists::kGroup),
                               leastLo, leastHi);
    return LaneSquares::LeastLane(leastLo, leastHi);
}

// The error's sums of a list into sums, and their least (the sentinel's square at
// the most).
inline double DoubleSums(const float* pXY, std::size_t n, float x, float y, double* sums) {
    const __m128d px = _mm_set1_pd(x), py = _mm_set1_pd(y);
    __m128d leastLo = _mm_set1_pd(kSquareSentinel), leastHi = leastLo;
    for (std::size_t k = 0; k < n; k += CCellLists::kGroup) {
        const LaneSquares::CFour sq =
            LaneSquares::Double(px, py, pXY + 2 * k, pXY + 2 * k + CCellLists::kGroup);
        _mm_store_pd(sums + k, sq.lo);
        _mm_store_pd(sums + k + 2, sq.hi);
        LaneSquares::KeepLeast(sq, leastLo, leastHi);
    }
    return LaneSquares::LeastLane(leastLo, leastHi);
}

// The place of the first of n stored sums up to near (n when there is none), as
// bits, without a branch on any of them.
inline std::size_t FirstUpTo(const double* sums, std::size_t n, double near) {
    const __m128d nearV = _mm_set1_pd(near);
    std::uint64_t nNear = 0;
    for (std::size_t k = 0; k < n; k += 2)
        nNear |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmple_pd(_mm_load_pd(sums + k), nearV))) << k;
    return nNear ? static_cast<std::size_t>(std::countr_zero(nNear)) : n;
}
#else
// Lane k of group g is at pXY[2 g kGroup + k], its y kGroup further.
float ListX(const float* pXY, std::size_t k) {
    return pXY[k / CCellLists::kGroup * 2 * CCellLists::kGroup + k % CCellLists::kGroup];
}
float ListY(const float* pXY, std::size_t k) {
    return pXY[k / CCellLists::kGroup * 2 * CCellLists::kGroup + CCellLists::kGroup + k % CCellLists::kGroup];
}

inline int QuickSingle(const float* pXY, std::size_t n, float x, float y, double* sums, double& least) {
    least = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < n; ++k) {
        sums[k] = SingleSquare(x, y, ListX(pXY, k), ListY(pXY, k));
        least = sums[k] < least ? sums[k] : least;
    }
    if (!QuickIsSure(least))
        return -1;
    const double near = least * (1.0 + 0x1p-20);
    for (std::size_t k = 0; k < n; ++k)
        if (sums[k] <= near)
            return sums[k] == least ? static_cast<int>(k) : -1;
    return -1;
}

inline double LeastSquare(const float* pXY, std::size_t n, float x, float y) {
    double least = kSquareSentinel;
    for (std::size_t k = 0; k < n; ++k) {
        const double sq = DoubleSquare(x, y, ListX(pXY, k), ListY(pXY, k));
        least = sq < least ? sq : least;
    }
    return least;
}

inline double DoubleSums(const float* pXY, std::size_t n, float x, float y, double* sums) {
    double least = kSquareSentinel;
    for (std::size_t k = 0; k < n; ++k) {
        sums[k] = DoubleSquare(x, y, ListX(pXY, k), ListY(pXY, k));
        least = sums[k] < least ? sums[k] : least;
    }
    return least;
}

inline std::size_t FirstUpTo(const double* sums, std::size_t n, double near) {
    for (std::size_t k = 0; k < n; ++k)
        if (sums[k] <= near)
            return k;
    return n;
}
#endif

// The error's square from a list's sums (in index order) and their least, whose
// root d is the error's distance: the first sum with that root. Every such sum is
// within a relative 2^-50 of the least, which takes no root to rule out the rest.
constexpr double kSameRoot = 1.0 + 0x1p-48;
// Sums below this have a root well below the sentinel.
constexpr double kSquareBelowSentinel = kSquareSentinel * (1.0 - 0x1p-40);

inline double FirstSquareAtRoot(const double* sums, std::size_t n, double least, double d) {
    if (!(d < kDoubleSentinel))
        return kSquareSentinel;
    const double near = least * kSameRoot;
    for (std::size_t k = 0; k < n; ++k)
        if (sums[k] <= near && (sums[k] == least || std::sqrt(sums[k]) == d))
            return sums[k];
    return least; // not reached: the least sum is among them
}

#if defined(__x86_64__) && !defined(LOBU_SCALAR)
// The same four lanes at a time, on processors that have AVX2.
#define LOBU_WIDE_LANES 1
#define LOBU_WIDE __attribute__((target("avx2")))
LOBU_WIDE inline int QuickSingleWide(const float* pXY, std::size_t n, float x, float y, double* sums,
                                     double& least) {
    const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y);
    __m256d least4 = _mm256_set1_pd(std::numeric_limits<double>::infinity()), sq = least4;
    for (std::size_t k = 0; k < n; k += CCellLists::kGroup) {
        sq = LaneSquares::SingleWide(px, py, pXY + 2 * k, pXY + 2 * k + CCellLists::kGroup);
        _mm256_store_pd(sums + k, sq);
        least4 = _mm256_min_pd(sq, least4);
    }
    least = LaneSquares::LeastLaneWide(least4);
    if (!QuickIsSure(least))
        return -1;
    const __m256d nearV = _mm256_set1_pd(least * (1.0 + 0x1p-20));
    if (n == CCellLists::kGroup) {
        const int nNear = _mm256_movemask_pd(_mm256_cmp_pd(sq, nearV, _CMP_LE_OQ));
        const int nLeast = _mm256_movemask_pd(_mm256_cmp_pd(sq, _mm256_set1_pd(least), _CMP_EQ_OQ));
        const int k = std::countr_zero(static_cast<unsigned>(nNear));
        return k < 4 && (nLeast >> k & 1) ? k : -1;
    }
    std::uint64_t nNear = 0;
    for (std::size_t k = 0; k < n; k += CCellLists::kGroup)
        nNear |= static_cast<std::uint64_t>(
                     _mm256_movemask_pd(_mm256_cmp_pd(_mm256_load_pd(sums + k), nearV, _CMP_LE_OQ)))
                 << k;
    const auto k = static_cast<std::size_t>(std::countr_zero(nNear));
    return k < n && sums[k] == least ? static_cast<int>(k) : -1;
}

LOBU_WIDE inline double LeastSquareWide(const float* pXY, std::size_t n, float x, float y) {
    const __m256d px = _mm256_set1_pd(x), py = _mm256_set1_pd(y);
    __m256d least4 = _mm256_set1_pd(kSquareSentinel);
    for (std::size_t k = 0; k < n; k += CCellLists::kGroup)
        least4 = _mm256_min_pd(LaneSquares::DoubleWide(px, py, pXY + 2 * k, pXY + 2 * k + CCellLists::kGroup),
                               least4);
    return LaneSquares::LeastLaneWide(least4);
}

LOBU_WIDE inline double DoubleSumsWide(const float* pXY, std::size_t n, float x, float y, double* sums) {
    const __m256d px = _mm256_set1_pd(x), py = _mm256_set1_pd(y);
    __m256d least4 = _mm256_set1_pd(kSquareSentinel);
    for (std::size_t k = 0; k < n; k += CCellLists::kGroup) {
        const __m256d sq = LaneSquares::DoubleWide(px, py, pXY + 2 * k, pXY + 2 * k + CCellLists::kGroup);
        _mm256_store_pd(sums + k, sq);
        least4 = _mm256_min_pd(sq, least4);
    }
    return LaneSquares::LeastLaneWide(least4);
}

LOBU_WIDE inline std::size_t FirstUpToWide(const double* sums, std::size_t n, double near) {
    const __m256d nearV = _mm256_set1_pd(near);
    std::uint64_t nNear = 0;
    for (std::size_t k = 0; k < n; k += CCellLists::kGroup)
        nNear |= static_cast<std::uint64_t>(
                     _mm256_movemask_pd(_mm256_cmp_pd(_mm256_load_pd(sums + k), nearV, _CMP_LE_OQ)))
                 << k;
    return nNear ? static_cast<std::size_t>(std::countr_zero(nNear)) : n;
}
#else
inline int QuickSingleWide(const float* pXY, std::size_t n, float x, float y, double* sums, double& least) {
    return QuickSingle(pXY, n, x, y, sums, least);
}
inline double LeastSquareWide(const float* pXY, std::size_t n, float x, float y) {
    return LeastSquare(pXY, n, x, y);
}
inline double DoubleSumsWide(const float* pXY, std::size_t n, float x, float y, double* sums) {
    return DoubleSums(pXY, n, x, y, sums);
}
inline std::size_t FirstUpToWide(const double* sums, std::size_t n, double near) {
    return FirstUpTo(sums, n, near);
}
#define LOBU_WIDE
#endif

// -1: as the processor allows; 0: never; 1: where the processor allows.
std::atomic<int> g_nWideLanes{-1};

bool WideLanes() {
#ifdef LOBU_WIDE_LANES
    static const bool bHas = __builtin_cpu_supports("avx2");
    return bHas && g_nWideLanes.load() != 0;
#else
    return false;
#endif
}

} // namespace

struct CCellLists::CBounds {
    std::vector<float> colLo, colHi, rowLo, rowHi;
};

struct CCellLists::CRowLists {
    std::vector<CCandidate> list;
    std::int32_t nUnlisted = 0;
};

bool CCellLists::BoxOf(const FPoint* pPoints, std::size_t nPoints, int nThreads, CBox& box) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr std::size_t kChunk = std::size_t(1) << 16;
    const std::size_t nChunks = (nPoints + kChunk - 1) / kChunk;
    std::vector<CBox> boxes(nChunks, CBox{kInf, -kInf, kInf, -kInf});
    CStepThreads::Shared().For(nChunks, nThreads, [&](std::size_t b, std::size_t e) {
        for (; b < e; ++b) {
            const std::size_t begin = b * kChunk, end = std::min(nPoints, (b + 1) * kChunk);
            // Most data is finite: then a pass without a branch per point (NaN or
            // infinity anywhere makes the bits' test fail, and the careful pass runs).
            CBox c = boxes[b];
            std::uint32_t nAllFinite = 1;
            for (std::size_t i = begin; i < end; ++i) {
                const float x = pPoints[i].x, y = pPoints[i].y;
                c.minX = x < c.minX ? x : c.minX;
                c.maxX = x > c.maxX ? x : c.maxX;
                c.minY = y < c.minY ? y : c.minY;
                c.maxY = y > c.maxY ? y : c.maxY;
                nAllFinite &= static_cast<std::uint32_t>((Numbers::BitCast<std::uint32_t>(x) & 0x7F800000u) !=
                                                         0x7F800000u) &
                              static_cast<std::uint32_t>((Numbers::BitCast<std::uint32_t>(y) & 0x7F800000u) !=
                                                         0x7F800000u);
            }
            if (!nAllFinite) {
                c = boxes[b];
                for (std::size_t i = begin; i < end; ++i) {
                    const float x = pPoints[i].x, y = pPoints[i].y;
                    if (!std::isfinite(x) || !std::isfinite(y))
                        continue;
                    c.minX = std::min(c.minX, x);
                    c.maxX = std::max(c.maxX, x);
                    c.minY = std::min(c.minY, y);
                    c.maxY = std::max(c.maxY, y);
                }
            }
            boxes[b] = c;
        }
    });
    box = CBox{kInf, -kInf, kInf, -kInf};
    for (const CBox& c : boxes) {
        box.minX = std::min(box.minX, c.minX);
        box.maxX = std::max(box.maxX, c.maxX);
        box.minY = std::min(box.minY, c.minY);
        box.maxY = std::max(box.maxY, c.maxY);
    }
    return box.minX <= box.maxX;
}

std::int32_t CCellLists::CellsFor(std::size_t nPoints, std::int32_t nEntries) {
    if (nPoints < CStepThreads::kMinPoints || nEntries < 1 ||
        static_cast<std::size_t>(nEntries) > nPoints / kPointsPerEntry)
        return 0;
    const std::size_t nCells =
        std::min(static_cast<std::size_t>(nEntries) * kCellsPerEntry, nPoints / kPointsPerCell);
    return static_cast<std::int32_t>(std::max<std::size_t>(nCells, 1));
}

// Any banding that never puts a greater coordinate in a lesser band will do: the
// cells' bounds are found through this very function. In single precision: the
// difference is never below 0 inside the box, and it is capped, as it may overflow.
inline std::int32_t CCellLists::ColumnOf(float x) const {
    return static_cast<std::int32_t>(std::min((x - m_box.minX) * m_scaleX, m_lastCol));
}

inline std::int32_t CCellLists::RowOf(float y) const {
    return static_cast<std::int32_t>(std::min((y - m_box.minY) * m_scaleY, m_lastRow));
}

// -1 outside the box (and for NaN): there the index answers.
inline std::int32_t CCellLists::CellOf(float x, float y) const {
    if (!(x >= m_box.minX && x <= m_box.maxX && y >= m_box.minY && y <= m_box.maxY))
        return -1;
    return RowOf(y) * m_nCols + ColumnOf(x);
}

void CCellLists::Build(const CNearestIndex& index, const FPoint* pEntries, Rule rule, const CBox& box,
                       std::int32_t nCells, int nThreads) {
    m_pIndex = &index;
    m_pEntries = pEntries;
    m_nEntries = index.GetEntryCount();
    m_rule = rule;
    m_box = box;
    ShapeCells(nCells);
    m_bWide = WideLanes();
    const CBounds bounds = CellBounds();
    const std::vector<CRowLists> rows = ListRows(index, pEntries, bounds, nThreads);
    JoinRows(rows);
}

// The grid's shape follows the box's.
void CCellLists::ShapeCells(std::int32_t nCells) {
    const double w = static_cast<double>(m_box.maxX) - static_cast<double>(m_box.minX);
    const double h = static_cast<double>(m_box.maxY) - static_cast<double>(m_box.minY);
    GridShape(nCells, w, h, m_nCols, m_nRows);
    // A box a few subnormal steps wide has a scale beyond single precision: the
    // largest float still bands monotonically (its products stay below the side),
    // where infinity would make 0 * inf a NaN band.
    constexpr double kMaxScale = std::numeric_limits<float>::max();
    m_scaleX = w > 0.0 ? static_cast<float>(std::min(m_nCols / w, kMaxScale)) : 0.0f;
    m_scaleY = h > 0.0 ? static_cast<float>(std::min(m_nRows / h, kMaxScale)) : 0.0f;
    m_lastCol = static_cast<float>(m_nCols - 1);
    m_lastRow = static_cast<float>(m_nRows - 1);
}

// Each column's and row's floats, found through the very banding the queries use:
// a cell's bounds hold every point that lands in it, whatever the rounding.
CCellLists::CBounds CCellLists::CellBounds() const {
    CBounds b;
    BandBounds(
        m_box.minX, m_box.maxX, m_nCols, [this](float x) { return ColumnOf(x); }, b.colLo, b.colHi);
    BandBounds(
        m_box.minY, m_box.maxY, m_nRows, [this](float y) { return RowOf(y); }, b.rowLo, b.rowHi);
    return b;
}

// Each row's cells listed on the threads, apart: every listed cell's place counted
// from the start of its row's lists.
std::vector<CCellLists::CRowLists> CCellLists::ListRows(const CNearestIndex& index, const FPoint* pEntries,
                                                        const CBounds& bounds, int nThreads) {
    m_cells.resize(static_cast<std::size_t>(m_nCols) * static_cast<std::size_t>(m_nRows));
    std::vector<CRowLists> rows(static_cast<std::size_t>(m_nRows));
    CStepThreads::Shared().For(
        static_cast<std::size_t>(m_nRows), nThreads, [&](std::size_t b, std::size_t e) {
            std::vector<CGathered> gathered;
            std::vector<CCandidate> one;
            for (; b < e; ++b) {
                CRowLists& row = rows[b];
                for (std::size_t col = 0; col < static_cast<std::size_t>(m_nCols); ++col) {
                    CCell& cell = m_cells[b * static_cast<std::size_t>(m_nCols) + col];
                    const float x0 = bounds.colLo[col], x1 = bounds.colHi[col];
                    const float y0 = bounds.rowLo[b], y1 = bounds.rowHi[b];
                    const bool bListed =
                        x0 <= x1 && y0 <= y1 &&
                        (m_rule == Rule::Single
                             ? ListFor<SingleMeasure>(index, pEntries, x0, x1, y0, y1, gathered, one)
                             : ListFor<DoubleMeasure>(index, pEntries, x0, x1, y0, y1, gathered, one));
                    if (!bListed) {
                        cell = CCell{-1, -1};
                        ++row.nUnlisted;
                        continue;
                    }
                    // Padded: a NaN position never measures below anything.
                    const std::size_t nPadded = (one.size() + kGroup - 1) / kGroup * kGroup;
                    cell =
                        CCell{static_cast<std::int32_t>(row.list.size()), static_cast<std::int32_t>(nPadded)};
                    row.list.insert(row.list.end(), one.begin(), one.end());
                    row.list.resize(row.list.size() + (nPadded - one.size()),
                                    CCandidate{std::numeric_limits<float>::quiet_NaN(),
                                               std::numeric_limits<float>::quiet_NaN(),
                                               std::numeric_limits<std::int32_t>::max()});
                }
            }
        });
    return rows;
}

// The rows' lists joined in order, by groups: the group's x, then its y.
void CCellLists::JoinRows(const std::vector<CRowLists>& rows) {
    std::size_t nTotal = 0;
    m_nUnlisted = 0;
    for (const CRowLists& row : rows) {
        nTotal += row.list.size();
        m_nUnlisted += row.nUnlisted;
    }
    m_xy.resize(2 * nTotal);
    m_k.resize(nTotal);
    std::size_t nAt = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t col = 0; col < static_cast<std::size_t>(m_nCols); ++col) {
            CCell& cell = m_cells[r * static_cast<std::size_t>(m_nCols) + col];
            if (cell.nCount >= 0)
                cell.nFirst += static_cast<std::int32_t>(nAt);
        }
        for (const CCandidate& c : rows[r].list) {
            const std::size_t nGroupAt = nAt / kGroup * 2 * kGroup, nLane = nAt % kGroup;
            m_xy[nGroupAt + nLane] = c.x;
            m_xy[nGroupAt + kGroup + nLane] = c.y;
            m_k[nAt] = c.k;
            ++nAt;
        }
    }
}

// The queries' bodies, with the kernel they are given: inlined into loops compiled
// for the lanes they use.
template <class Quick>
__attribute__((always_inline)) inline std::int32_t
CCellLists::FindWith(Quick quick, float x, float y, std::int32_t nHint1, std::int32_t nHint2) const {
    const std::int32_t nCell = CellOf(x, y);
    if (nCell < 0 || m_cells[static_cast<std::size_t>(nCell)].nCount < 0)
        return m_pIndex->FindNearest(x, y, nHint1, nHint2);
    const CCell cell = m_cells[static_cast<std::size_t>(nCell)];
    const float* const pXY = m_xy.data() + 2 * static_cast<std::size_t>(cell.nFirst);
    const auto n = static_cast<std::size_t>(cell.nCount);
    alignas(32) double sums[kMaxList + kGroup];
    double least = 0;
    const int nAt = quick(pXY, n, x, y, sums, least);
    if (nAt >= 0)
        return m_k[static_cast<std::size_t>(cell.nFirst) + static_cast<std::size_t>(nAt)];
    return Settle(sums, n, least, cell.nFirst);
}

// The exact rule where the quick answer is not sure: the least sum's distance, and
// the first sum that rounds to it.
std::int32_t CCellLists::Settle(const double* sums, std::size_t n, double least, std::int32_t nFirst) const {
    const std::int32_t nAt = FirstAtLeast(sums, n, least);
    return nAt < 0 ? -1 : m_k[static_cast<std::size_t>(nFirst) + static_cast<std::size_t>(nAt)];
}

template <class Least>
__attribute__((always_inline)) inline double CCellLists::DistanceWith(Least leastSquare, float x, float y,
                                                                      std::int32_t nHint) const {
    const std::int32_t nCell = CellOf(x, y);
    if (nCell < 0 || m_cells[static_cast<std::size_t>(nCell)].nCount < 0)
        return m_pIndex->NearestDistance(x, y, nHint);
    const CCell cell = m_cells[static_cast<std::size_t>(nCell)];
    const float* const pXY = m_xy.data() + 2 * static_cast<std::size_t>(cell.nFirst);
    // A root of 100000 or more never counts.
    return std::min(std::sqrt(leastSquare(pXY, static_cast<std::size_t>(cell.nCount), x, y)),
                    kDoubleSentinel);
}

template <class Sums>
__attribute__((always_inline)) inline double
CCellLists::SquareWith(Sums sumsOf, float x, float y, std::int32_t nHint, double& dDistance) const {
    const std::int32_t nCell = CellOf(x, y);
    double least = 0;
    if (nCell < 0 || m_cells[static_cast<std::size_t>(nCell)].nCount < 0) {
        const double square = NearestErrorSquare(*m_pIndex, m_pEntries, m_nEntries, x, y, nHint, least);
        dDistance = std::min(std::sqrt(least), kDoubleSentinel);
        return square;
    }
    const CCell cell = m_cells[static_cast<std::size_t>(nCell)];
    const float* const pXY = m_xy.data() + 2 * static_cast<std::size_t>(cell.nFirst);
    const auto n = static_cast<std::size_t>(cell.nCount);
    alignas(32) double sums[kMaxList + kGroup];
    least = sumsOf(pXY, n, x, y, sums);
    const double d = std::sqrt(least);
    dDistance = std::min(d, kDoubleSentinel);
    // Mostly the first sum that near is the least itself: the answer, with no root.
    const std::size_t k = sumsOf.FirstUpTo(sums, n, least * kSameRoot);
    if (least < kSquareBelowSentinel && k < n && sums[k] == least)
        return least;
    return FirstSquareAtRoot(sums, n, least, d);
}

namespace {
// The kernels as objects the bodies can be given.
struct Narrow {
    int operator()(const float* pXY, std::size_t n, float x, float y, double* sums, double& least) const {
        return QuickSingle(pXY, n, x, y, sums, least);
    }
    double operator()(const float* pXY, std::size_t n, float x, float y) const {
        return LeastSquare(pXY, n, x, y);
    }
    double operator()(const float* pXY, std::size_t n, float x, float y, double* sums) const {
        return DoubleSums(pXY, n, x, y, sums);
    }
    std::size_t FirstUpTo(const double* sums, std::size_t n, double near) const {
        return ::FirstUpTo(sums, n, near);
    }
};
struct Wide {
    LOBU_WIDE int operator()(const float* pXY, std::size_t n, float x, float y, double* sums,
                             double& least) const {
        return QuickSingleWide(pXY, n, x, y, sums, least);
    }
    LOBU_WIDE double operator()(const float* pXY, std::size_t n, float x, float y) const {
        return LeastSquareWide(pXY, n, x, y);
    }
    LOBU_WIDE double operator()(const float* pXY, std::size_t n, float x, float y, double* sums) const {
        return DoubleSumsWide(pXY, n, x, y, sums);
    }
    LOBU_WIDE std::size_t FirstUpTo(const double* sums, std::size_t n, double near) const {
        return FirstUpToWide(sums, n, near);
    }
};
} // namespace

std::int32_t CCellLists::FindNearest(float x, float y, std::int32_t nHint1, std::int32_t nHint2) const {
    return m_bWide ? FindWide(x, y, nHint1, nHint2) : FindWith(Narrow(), x, y, nHint1, nHint2);
}

double CCellLists::NearestDistance(float x, float y, std::int32_t nHint) const {
    return m_bWide ? DistanceWide(x, y, nHint) : DistanceWith(Narrow(), x, y, nHint);
}

LOBU_WIDE std::int32_t CCellLists::FindWide(float x, float y, std::int32_t nHint1,
                                            std::int32_t nHint2) const {
    return FindWith(Wide(), x, y, nHint1, nHint2);
}

LOBU_WIDE double CCellLists::DistanceWide(float x, float y, std::int32_t nHint) const {
    return DistanceWith(Wide(), x, y, nHint);
}

void CCellLists::Assign(FPoint* pPoints, std::size_t n, std::int32_t nHalf) const {
    if (m_bWide) {
        AssignWide(pPoints, n, nHalf);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        FPoint& p = pPoints[i];
        const std::int32_t k = FindWith(Narrow(), p.x, p.y, p.nCentroid, p.nCentroid + nHalf);
        if (k >= 0)
            p.nCentroid = k;
    }
}

LOBU_WIDE void CCellLists::AssignWide(FPoint* pPoints, std::size_t n, std::int32_t nHalf) const {
    for (std::size_t i = 0; i < n; ++i) {
        FPoint& p = pPoints[i];
        const std::int32_t k = FindWith(Wide(), p.x, p.y, p.nCentroid, p.nCentroid + nHalf);
        if (k >= 0)
            p.nCentroid = k;
    }
}

void CCellLists::Distances(const FPoint* pPoints, std::size_t n, double* pOut) const {
    if (m_bWide) {
        DistancesWide(pPoints, n, pOut);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        pOut[i] = DistanceWith(Narrow(), pPoints[i].x, pPoints[i].y, pPoints[i].nCentroid);
}

LOBU_WIDE void CCellLists::DistancesWide(const FPoint* pPoints, std::size_t n, double* pOut) const {
    for (std::size_t i = 0; i < n; ++i)
        pOut[i] = DistanceWith(Wide(), pPoints[i].x, pPoints[i].y, pPoints[i].nCentroid);
}

double CCellLists::AddDistances(const FPoint* pPoints, std::size_t n, double dTotal) const {
    if (m_bWide)
        return AddDistancesWide(pPoints, n, dTotal);
    for (std::size_t i = 0; i < n; ++i)
        dTotal += DistanceWith(Narrow(), pPoints[i].x, pPoints[i].y, pPoints[i].nCentroid);
    return dTotal;
}

LOBU_WIDE double CCellLists::AddDistancesWide(const FPoint* pPoints, std::size_t n, double dTotal) const {
    for (std::size_t i = 0; i < n; ++i)
        dTotal += DistanceWith(Wide(), pPoints[i].x, pPoints[i].y, pPoints[i].nCentroid);
    return dTotal;
}

void CCellLists::DistancesAndSquares(const FPoint* pPoints, std::size_t n, double* pOut) const {
    if (m_bWide) {
        DistancesAndSquaresWide(pPoints, n, pOut);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        pOut[2 * i + 1] = SquareWith(Narrow(), pPoints[i].x, pPoints[i].y, pPoints[i].nCentroid, pOut[2 * i]);
}

LOBU_WIDE void CCellLists::DistancesAndSquaresWide(const FPoint* pPoints, std::size_t n, double* pOut) const {
    for (std::size_t i = 0; i < n; ++i)
        pOut[2 * i + 1] = SquareWith(Wide(), pPoints[i].x, pPoints[i].y, pPoints[i].nCentroid, pOut[2 * i]);
}

void CCellLists::AddDistancesAndSquares(const FPoint* pPoints, std::size_t n, double& dTotal,
                                        double& dSquares) const {
    if (m_bWide) {
        AddDistancesAndSquaresWide(pPoints, n, dTotal, dSquares);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        double d = 0;
        dSquares += SquareWith(Narrow(), pPoints[i].x, pPoints[i].y, pPoints[i].nCentroid, d);
        dTotal += d;
    }
}

LOBU_WIDE void CCellLists::AddDistancesAndSquaresWide(const FPoint* pPoints, std::size_t n, double& dTotal,
                                                      double& dSquares) const {
    for (std::size_t i = 0; i < n; ++i) {
        double d = 0;
        dSquares += SquareWith(Wide(), pPoints[i].x, pPoints[i].y, pPoints[i].nCentroid, d);
        dTotal += d;
    }
}

void CCellLists::SetWideLanes(bool bWide) {
    g_nWideLanes = bWide ? -1 : 0;
}

bool CCellLists::HasWideLanes() {
#ifdef LOBU_WIDE_LANES
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
