// The sums of squares dx * dx + dy * dy of one point against four entries at once,
// lane by lane with the operations of the distances themselves: for the assignment
// the differences in single precision, widened exactly to double; for the error the
// coordinates widened, then subtracted. Squares and sums in double, never fused.
// Only for the searches' own sources: the paths depend on how they are compiled.
#pragma once

#include <cstddef>

#if defined(__SSE2__) && !defined(LOBU_SCALAR)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && !defined(LOBU_SCALAR)
#include <immintrin.h>
#endif

namespace LaneSquares {

#if defined(__SSE2__) && !defined(LOBU_SCALAR)
// Four sums, entries 0 and 1 in lo, 2 and 3 in hi.
struct CFour {
    __m128d lo, hi;
};

inline __m128d SumOfSquares(__m128d dx, __m128d dy) {
    return _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
}

// The assignment's sums of (px, py) against pX[0..3], pY[0..3].
inline CFour Single(__m128 px, __m128 py, const float* pX, const float* pY) {
    const __m128 dx = _mm_sub_ps(px, _mm_loadu_ps(pX));
    const __m128 dy = _mm_sub_ps(py, _mm_loadu_ps(pY));
    return {SumOfSquares(_mm_cvtps_pd(dx), _mm_cvtps_pd(dy)),
            SumOfSquares(_mm_cvtps_pd(_mm_movehl_ps(dx, dx)), _mm_cvtps_pd(_mm_movehl_ps(dy, dy)))};
}

// The error's, with the point's coordinates already widened.
inline CFour Double(__m128d px, __m128d py, const float* pX, const float* pY) {
    const __m128 cx = _mm_loadu_ps(pX), cy = _mm_loadu_ps(pY);
    return {SumOfSquares(_mm_sub_pd(px, _mm_cvtps_pd(cx)), _mm_sub_pd(py, _mm_cvtps_pd(cy))),
            SumOfSquares(_mm_sub_pd(px, _mm_cvtps_pd(_mm_movehl_ps(cx, cx))),
                         _mm_sub_pd(py, _mm_cvtps_pd(_mm_movehl_ps(cy, cy))))};
}

// Lane by lane the lesser of sums and least; minpd keeps its second operand against
// a NaN, so NaN sums (padding, entries not finite) never count.
inline void KeepLeast(const CFour& sums, __m128d& leastLo, __m128d& leastHi) {
    leastLo = _mm_min_pd(sums.lo, leastLo);
    leastHi = _mm_min_pd(sums.hi, leastHi);
}

// The least of four lanes, none of them NaN.
inline double LeastLane(__m128d lo, __m128d hi) {
    const __m128d m = _mm_min_pd(lo, hi);
    return _mm_cvtsd_f64(_mm_min_sd(m, _mm_unpackhi_pd(m, m)));
}
#endif

#if defined(__x86_64__) && !defined(LOBU_SCALAR)
// The same in one register, on processors with AVX2 (no FMA is asked for, so none
// can be made).
#define LOBU_LANES_AVX2 __attribute__((target("avx2")))

LOBU_LANES_AVX2 inline __m256d SumOfSquaresWide(__m256d dx, __m256d dy) {
    return _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
}

LOBU_LANES_AVX2 inline __m256d SingleWide(__m128 px, __m128 py, const float* pX, const float* pY) {
    return SumOfSquaresWide(_mm256_cvtps_pd(_mm_sub_ps(px, _mm_loadu_ps(pX))),
                            _mm256_cvtps_pd(_mm_sub_ps(py, _mm_loadu_ps(pY))));
}

LOBU_LANES_AVX2 inline __m256d DoubleWide(__m256d px, __m256d py, const float* pX, const float* pY) {
    return SumOfSquaresWide(_mm256_sub_pd(px, _mm256_cvtps_pd(_mm_loadu_ps(pX))),
                            _mm256_sub_pd(py, _mm256_cvtps_pd(_mm_loadu_ps(pY))));
}

LOBU_LANES_AVX2 inline double LeastLaneWide(__m256d least4) {
    const __m128d m = _mm_min_pd(_mm256_castpd256_pd128(least4), _mm256_extractf128_pd(least4, 1));
    return _mm_cvtsd_f64(_mm_min_sd(m, _mm_unpackhi_pd(m, m)));
}
#undef LOBU_LANES_AVX2
#endif

} // namespace LaneSquares
