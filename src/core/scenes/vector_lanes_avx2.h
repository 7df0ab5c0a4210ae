// The vector cast's lanes on x86-64 with AVX2 and FMA: eight doubles in
// two 256-bit registers.  One of three interchangeable layers (this, the
// portable one and the wasm SIMD128 one) under the bound logic of
// vector_math.h, which includes the one the build chooses.
//
// Included only by the files built with -mavx2 -mfma.  Everything here is
// static: an inline function shared with the other files could be emitted
// with AVX instructions and picked by the linker for a caller that runs on
// any x86-64.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "core/scenes/vector_cast.h"

// The cast runs the lattice's batches two side by side in this layer
// (vector_cast.cpp): measured faster here, and checked cell for cell.
#define VECTOR_LANES_BATCHES_SIDE_BY_SIDE 1

namespace VECTOR_NS {

enum { LANES = 8 };

// Eight rays: two AVX registers side by side, so that the long chains of
// divisions and square roots of one half overlap those of the other.
// Two named halves, not an array: the compiler then keeps them in
// registers.
struct lanes {
    __m256d h0, h1;
};

// The low 16 bits (and more) of eight truncations.
struct ints {
    __m128i h0, h1;
};

// Which lanes are still decided: the comparisons of doubles clear lanes of
// wide, the float and integer decisions (compared in 32-bit lanes, which
// saves widening each mask) lanes of narrow.
struct okay {
    lanes wide;
    __m128i narrow0, narrow1;
};

#define EACH(expr)                                                                                                     \
    lanes r;                                                                                                           \
    {                                                                                                                  \
        const int h = 0;                                                                                               \
        r.h0 = (expr);                                                                                                 \
    }                                                                                                                  \
    {                                                                                                                  \
        const int h = 1;                                                                                               \
        r.h1 = (expr);                                                                                                 \
    }                                                                                                                  \
    return r

static inline __m256d half(lanes a, int h) { return h ? a.h1 : a.h0; }
static inline lanes all(double x) { return lanes{_mm256_set1_pd(x), _mm256_set1_pd(x)}; }
static inline lanes zero() { return all(0.0); }
static inline lanes all_set()
{
    const __m256d ones = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return lanes{ones, ones};
}
static inline lanes load(const double *p) { return lanes{_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}; }
static inline void store(double *p, lanes a)
{
    _mm256_storeu_pd(p, a.h0);
    _mm256_storeu_pd(p + 4, a.h1);
}
static inline lanes vabs(lanes x) { EACH(_mm256_andnot_pd(_mm256_set1_pd(-0.0), half(x, h))); }
static inline lanes add(lanes a, lanes b) { EACH(_mm256_add_pd(half(a, h), half(b, h))); }
static inline lanes sub(lanes a, lanes b) { EACH(_mm256_sub_pd(half(a, h), half(b, h))); }
static inline lanes mul(lanes a, lanes b) { EACH(_mm256_mul_pd(half(a, h), half(b, h))); }
static inline lanes div(lanes a, lanes b) { EACH(_mm256_div_pd(half(a, h), half(b, h))); }
// a b + c rounded once.
// a b + c rounded once.
static inline lanes mul_add(lanes a, lanes b, lanes c) { EACH(_mm256_fmadd_pd(half(a, h), half(b, h), half(c, h))); }
static inline lanes vsqrt(lanes a) { EACH(_mm256_sqrt_pd(half(a, h))); }
// minpd and maxpd: the second operand where either is NaN or both are
// zeros.
static inline lanes vmin(lanes a, lanes b) { EACH(_mm256_min_pd(half(a, h), half(b, h))); }
static inline lanes vmax(lanes a, lanes b) { EACH(_mm256_max_pd(half(a, h), half(b, h))); }
static inline lanes negate(lanes a) { EACH(_mm256_xor_pd(half(a, h), _mm256_set1_pd(-0.0))); }
static inline lanes sign_of(lanes a) { EACH(_mm256_and_pd(half(a, h), _mm256_set1_pd(-0.0))); }
static inline lanes lanes_or(lanes a, lanes b) { EACH(_mm256_or_pd(half(a, h), half(b, h))); }
static inline lanes lanes_and(lanes a, lanes b) { EACH(_mm256_and_pd(half(a, h), half(b, h))); }
// Ordered comparisons: a NaN lane compares false, so a test that must
// hold for a decision fails there.
static inline lanes lt(lanes a, lanes b) { EACH(_mm256_cmp_pd(half(a, h), half(b, h), _CMP_LT_OQ)); }
static inline lanes le(lanes a, lanes b) { EACH(_mm256_cmp_pd(half(a, h), half(b, h), _CMP_LE_OQ)); }
static inline lanes select(lanes mask, lanes if_set, lanes if_clear)
{
    EACH(_mm256_blendv_pd(half(if_clear, h), half(if_set, h), half(mask, h)));
}
// Each double rounded to float, widened back exactly.
static inline lanes to_float(lanes a) { EACH(_mm256_cvtps_pd(_mm256_cvtpd_ps(half(a, h)))); }
static inline int mask_bits(lanes m)
{
    return _mm256_movemask_pd(m.h0) | _mm256_movemask_pd(m.h1) << 4;
}
static inline void keep(okay &ok, lanes condition) { ok.wide = lanes_and(ok.wide, condition); }
static inline void keep_narrow(okay &ok, __m128i c0, __m128i c1)
{
    ok.narrow0 = _mm_and_si128(ok.narrow0, c0);
    ok.narrow1 = _mm_and_si128(ok.narrow1, c1);
}
static inline okay all_okay()
{
    const __m128i ones = _mm_set1_epi32(-1);
    return okay{all_set(), ones, ones};
}
// The lanes decided throughout, one bit each.
static inline int okay_bits(const okay &ok)
{
    return mask_bits(ok.wide) & (_mm_movemask_ps(_mm_castsi128_ps(ok.narrow0)) |
                                 _mm_movemask_ps(_mm_castsi128_ps(ok.narrow1)) << 4);
}
#undef EACH

// rcpps of the float nearest x: within 1.5 * 2^-12 of 1/f (relative), f
// within 2^-24 of x, so within 2^-11 of 1/x for 2^-126 <= x < 2^125.
// Below, f is 0 or subnormal and rcpps gives infinity; from 2^125 up its
// result is tiny and flushed to 0.
static inline lanes reciprocal_estimate(lanes x)
{
    return lanes{_mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(x.h0))),
                 _mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(x.h1)))};
}

// rsqrtps likewise: within 2^-11 of 1/sqrt(x) for 2^-126 <= x < 2^127,
// infinite below.
static inline lanes inverse_sqrt_estimate(lanes x)
{
    return lanes{_mm256_cvtps_pd(_mm_rsqrt_ps(_mm256_cvtpd_ps(x.h0))),
                 _mm256_cvtps_pd(_mm_rsqrt_ps(_mm256_cvtpd_ps(x.h1)))};
}

// float(lo) widened, keeping in ok the lanes where lo and hi round to the
// same float bit for bit (the sign of a zero included).
static inline lanes floats_agreeing(lanes lo, lanes hi, okay &ok)
{
    const __m128 lo0 = _mm256_cvtpd_ps(lo.h0), lo1 = _mm256_cvtpd_ps(lo.h1);
    const __m128 hi0 = _mm256_cvtpd_ps(hi.h0), hi1 = _mm256_cvtpd_ps(hi.h1);
    keep_narrow(ok, _mm_cmpeq_epi32(_mm_castps_si128(lo0), _mm_castps_si128(hi0)),
                _mm_cmpeq_epi32(_mm_castps_si128(lo1), _mm_castps_si128(hi1)));
    return lanes{_mm256_cvtps_pd(lo0), _mm256_cvtps_pd(lo1)};
}

// f = float(x), widened, and the midpoints between f and the floats just
// below and above it (those whose bit patterns are one less and one more:
// the neighbours where f is positive and finite).
static inline lanes float_and_midpoints(lanes x, lanes &m_lo, lanes &m_hi)
{
    lanes f;
    __m256d *fs[2] = {&f.h0, &f.h1}, *los[2] = {&m_lo.h0, &m_lo.h1}, *his[2] = {&m_hi.h0, &m_hi.h1};
    for (int h = 0; h < 2; h++) {
        const __m128 r = _mm256_cvtpd_ps(half(x, h));
        const __m128i bits = _mm_castps_si128(r);
        const __m256d below = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_sub_epi32(bits, _mm_set1_epi32(1))));
        const __m256d above = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_add_epi32(bits, _mm_set1_epi32(1))));
        *fs[h] = _mm256_cvtps_pd(r);
        *los[h] = _mm256_mul_pd(_mm256_add_pd(*fs[h], below), _mm256_set1_pd(0.5));
        *his[h] = _mm256_mul_pd(_mm256_add_pd(*fs[h], above), _mm256_set1_pd(0.5));
    }
    return f;
}

// The truncations toward zero of lo, keeping in ok the lanes where lo and
// hi truncate alike and in range.  cvttpd2dq gives the same 0x80000000 for
// NaN and for everything beyond 2^31 at both ends, so two equal
// truncations count only when they are not that value.
static inline __m128i truncate_half(__m256d lo, __m256d hi, __m128i &ok)
{
    const __m128i tlo = _mm256_cvttpd_epi32(lo), thi = _mm256_cvttpd_epi32(hi);
    const __m128i good = _mm_andnot_si128(_mm_cmpeq_epi32(tlo, _mm_set1_epi32(INT32_MIN)), _mm_cmpeq_epi32(tlo, thi));
    ok = _mm_and_si128(ok, good);
    return tlo;
}

static inline ints truncations_agreeing(lanes lo, lanes hi, okay &ok)
{
    return ints{truncate_half(lo.h0, hi.h0, ok.narrow0), truncate_half(lo.h1, hi.h1, ok.narrow1)};
}

static inline ints no_ints() { return ints{_mm_setzero_si128(), _mm_setzero_si128()}; }

// Four cells packed as the grid holds them, u low, 0 for a miss.
static inline void store_words(uint32_t *words, __m256d hit, __m128i u, __m128i v)
{
    const __m128i hit32 = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(hit), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i packed =
        _mm_and_si128(hit32, _mm_or_si128(_mm_and_si128(u, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(v, 16)));
    _mm_store_si128(reinterpret_cast<__m128i *>(words), packed);
}

// Eight cells into words (16-byte aligned).
static inline void store_cells(uint32_t *words, lanes hit, ints u, ints v)
{
    store_words(words, hit.h0, u.h0, v.h0);
    store_words(words + 4, hit.h1, u.h1, v.h1);
}

} // namespace VECTOR_NS
