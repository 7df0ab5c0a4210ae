// Eight rays at a time in double precision, each value carried with a bound
// on its distance from the value the extended-precision code forms.
//
// Included only by the files built with -mavx2 -mfma.  Everything here is
// static: an inline function shared with the other files could be emitted
// with AVX instructions and picked by the linker for a caller that runs on
// any x86-64.
//
// Notation in the comments: u = 2^-53, the unit roundoff of double;
// w = 2^-64, that of the 80-bit extended format.  A value is a pair (v, e):
// v the double, e >= |v - X| where X is what the extended code holds at the
// same step.  Every e is formed from non-negative terms only, so each of its
// own roundings loses at most a factor (1 - u); the slack factors below
// cover those losses.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "core/scenes/vector_cast.h"

namespace VECTOR_NS {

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

struct bounded {
    lanes v, e;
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
static inline lanes vabs(lanes x) { EACH(_mm256_andnot_pd(_mm256_set1_pd(-0.0), half(x, h))); }
static inline lanes add(lanes a, lanes b) { EACH(_mm256_add_pd(half(a, h), half(b, h))); }
static inline lanes sub(lanes a, lanes b) { EACH(_mm256_sub_pd(half(a, h), half(b, h))); }
static inline lanes mul(lanes a, lanes b) { EACH(_mm256_mul_pd(half(a, h), half(b, h))); }
static inline lanes div(lanes a, lanes b) { EACH(_mm256_div_pd(half(a, h), half(b, h))); }
static inline lanes fma(lanes a, lanes b, lanes c) { EACH(_mm256_fmadd_pd(half(a, h), half(b, h), half(c, h))); }
static inline lanes vsqrt(lanes a) { EACH(_mm256_sqrt_pd(half(a, h))); }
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

// The bound of a value rounded once to double (v) whose exact counterpart
// was rounded once to extended, when the operands' errors propagate to at
// most E.  |v - X| <= u|v| + E + w|X| and |X| <= |v| + |v - X|, so
// |v - X| <= ((u + w)|v| + E) / (1 - w).  2^-51 |v| and (1 + 2^-50) E,
// each losing at most (1 - u)^2 to its own rounding, stay above that.
static inline lanes rounded_bound(lanes v, lanes E)
{
    return fma(vabs(v), all(0x1p-51), mul(E, all(1 + 0x1p-50)));
}

// Exact sums and products keep their bound; a product of two floats is
// exact in both formats (48 significant bits), and so is a doubling.
static inline bounded exact(lanes v) { return bounded{v, zero()}; }

static inline bounded add(bounded a, bounded b)
{
    const lanes v = add(a.v, b.v);
    return bounded{v, rounded_bound(v, add(a.e, b.e))};
}

static inline bounded sub(bounded a, bounded b)
{
    const lanes v = sub(a.v, b.v);
    return bounded{v, rounded_bound(v, add(a.e, b.e))};
}

// |ab - AB| <= |a| eb + |b| ea + ea eb.
static inline bounded mul(bounded a, bounded b)
{
    const lanes v = mul(a.v, b.v);
    const lanes E = fma(vabs(a.v), b.e, fma(vabs(b.v), a.e, mul(a.e, b.e)));
    return bounded{v, rounded_bound(v, E)};
}

// An upper bound on 1/x for 0 < x < 2^127, without a division: rcpps is
// within 1.5 * 2^-12 of 1/f (relative) and f = float(x) within 2^-24 of x,
// so 1/x <= rcp(f) (1 + 2^-24) / (1 - 1.5 * 2^-12) < rcp(f) (1 + 2^-10).
// Below the float range f is 0 or subnormal and rcpps gives infinity: an
// infinite bound, which decides nothing.
static inline lanes reciprocal_above(lanes x)
{
    const __m256d lo = _mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(x.h0)));
    const __m256d hi = _mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(x.h1)));
    return mul(lanes{lo, hi}, all(1 + 0x1p-10));
}

// A divisor b (within eb of B), its reciprocal, and an upper bound on
// 1 / (|b| - eb), valid while |b| > eb; the lanes where it is not are
// cleared in ok.
struct divisor {
    bounded b;
    lanes inverse, room_inverse;
};

static inline divisor make_divisor(bounded b, okay &ok)
{
    const lanes room = sub(vabs(b.v), b.e);
    keep(ok, lt(zero(), room));
    return divisor{b, div(all(1.0), b.v), reciprocal_above(room)};
}

// a / b as a * (1/b): two roundings, |v - a/b| <= 2u(1 + u)|a/b|, inside
// the 4u of rounded_bound together with the extended rounding of A/B.
// |a/b - A/B| <= (ea + |a/b| eb) / (|b| - eb), and |a/b| <= (1 + 3u)|v|:
// the factor 1 + 2^-10 of room_inverse covers that and E's roundings.
static inline bounded quotient(bounded a, const divisor &d)
{
    const lanes v = mul(a.v, d.inverse);
    const lanes E = mul(fma(vabs(v), d.b.e, a.e), d.room_inverse);
    return bounded{v, rounded_bound(v, E)};
}

// An extended value passed to a double argument is rounded once more:
// |v - double(X)| <= e + u(|v| + e).
static inline lanes to_double_bound(bounded a)
{
    return fma(vabs(a.v), all(0x1p-52), mul(a.e, all(1 + 0x1p-50)));
}

// The test-only audit build records each decision's value and bound and
// may scale the widened bound of each kind of decision (a mutation check:
// too small a bound must show as a wrong cell); the cast itself has neither.
#ifdef RAYLATTICE_VECTOR_AUDIT
lanes audit_decision(int decision, lanes v, lanes e, lanes W);
#endif

// The interval [lo, hi] around X that the decisions read.  The widened
// bound W = (1 + 2^-50) e + 2^-50 |v| covers the rounding of v - W and
// v + W themselves: fl(v - W) <= v - W + u(|v| + W) <= v - e.
struct interval {
    lanes lo, hi;
};

// Where a closed form gives W directly, e is only the audit's (compiled
// away otherwise).
static inline interval around_widened(int decision, lanes v, lanes e, lanes W)
{
#ifdef RAYLATTICE_VECTOR_AUDIT
    W = audit_decision(decision, v, e, W);
#else
    (void)decision;
    (void)e;
#endif
    return interval{sub(v, W), add(v, W)};
}

static inline interval around(int decision, bounded a)
{
    return around_widened(decision, a.v, a.e, fma(vabs(a.v), all(0x1p-50), mul(a.e, all(1 + 0x1p-50))));
}

// Each decision below clears the lanes of ok where the interval cannot
// decide.

// float(X): rounding to float is monotonic, so float(lo) <= float(X) <=
// float(hi), and where the two ends agree bit for bit (the sign of a zero
// included) so does float(X).  Returns float(X) widened to double.
static inline lanes decide_float(interval i, okay &ok)
{
    const __m128 lo0 = _mm256_cvtpd_ps(i.lo.h0), lo1 = _mm256_cvtpd_ps(i.lo.h1);
    const __m128 hi0 = _mm256_cvtpd_ps(i.hi.h0), hi1 = _mm256_cvtpd_ps(i.hi.h1);
    keep_narrow(ok, _mm_cmpeq_epi32(_mm_castps_si128(lo0), _mm_castps_si128(hi0)),
                _mm_cmpeq_epi32(_mm_castps_si128(lo1), _mm_castps_si128(hi1)));
    return lanes{_mm256_cvtps_pd(lo0), _mm256_cvtps_pd(lo1)};
}

static inline lanes decide_float(int decision, bounded a, okay &ok)
{
    return decide_float(around(decision, a), ok);
}

// float(sqrt(double(X))) for X > 0, with one square root: f, the float
// nearest sqrt(v), is the answer for every double d with
// m_lo^2 (1 + 2^-49) < d < m_hi^2 (1 - 2^-49), m_lo and m_hi the midpoints
// between f and its neighbours (exact in double, and so are their squares:
// 50 bits).  Such a d has sqrt(d) more than an ulp of double inside
// (m_lo, m_hi), so the double square root stays strictly inside too and
// rounds to f.  double(X) lies in [lo, hi], so lo and hi inside those
// limits decide.  The roundings of the two limits are inside 2^-49.
static inline lanes decide_sqrt_float(interval i, lanes v, okay &ok)
{
    lanes f, m_lo, m_hi;
    __m256d *fs[2] = {&f.h0, &f.h1}, *los[2] = {&m_lo.h0, &m_lo.h1}, *his[2] = {&m_hi.h0, &m_hi.h1};
    for (int h = 0; h < 2; h++) {
        const __m128 r = _mm256_cvtpd_ps(_mm256_sqrt_pd(half(v, h)));
        const __m128i bits = _mm_castps_si128(r);
        const __m256d below = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_sub_epi32(bits, _mm_set1_epi32(1))));
        const __m256d above = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_add_epi32(bits, _mm_set1_epi32(1))));
        *fs[h] = _mm256_cvtps_pd(r);
        *los[h] = _mm256_mul_pd(_mm256_add_pd(*fs[h], below), _mm256_set1_pd(0.5));
        *his[h] = _mm256_mul_pd(_mm256_add_pd(*fs[h], above), _mm256_set1_pd(0.5));
    }
    // f > 0 and finite: its neighbours are then the floats beside it.
    keep(ok, lanes_and(lt(zero(), f), lt(f, all(0x1p127))));
    keep(ok, lt(mul(mul(m_lo, m_lo), all(1 + 0x1p-49)), i.lo));
    keep(ok, lt(i.hi, mul(mul(m_hi, m_hi), all(1 - 0x1p-49))));
    return f;
}

static inline lanes decide_sqrt_float(int decision, bounded a, okay &ok)
{
    return decide_sqrt_float(around(decision, a), a.v, ok);
}

// X > 0: true where lo > 0, false where hi <= 0, undecided in between.
static inline lanes decide_positive(int decision, bounded a, okay &ok)
{
    const interval i = around(decision, a);
    const lanes yes = lt(zero(), i.lo);
    keep(ok, lanes_or(yes, le(i.hi, zero())));
    return yes;
}

// The truncation toward zero of X, kept where lo and hi truncate alike.
// cvttpd2dq gives the same 0x80000000 for NaN and for everything beyond
// 2^31 at both ends, so two equal truncations count only when they are
// not that value: then lo and hi are both in range.
static inline __m128i truncate_half(__m256d lo, __m256d hi, __m128i &ok)
{
    const __m128i tlo = _mm256_cvttpd_epi32(lo), thi = _mm256_cvttpd_epi32(hi);
    const __m128i good = _mm_andnot_si128(_mm_cmpeq_epi32(tlo, _mm_set1_epi32(INT32_MIN)), _mm_cmpeq_epi32(tlo, thi));
    ok = _mm_and_si128(ok, good);
    return tlo;
}

static inline ints truncate_interval(lanes lo, lanes hi, okay &ok)
{
    return ints{truncate_half(lo.h0, hi.h0, ok.narrow0), truncate_half(lo.h1, hi.h1, ok.narrow1)};
}

static inline ints decide_truncate(int decision, bounded a, okay &ok)
{
    const interval i = around(decision, a);
    return truncate_interval(i.lo, i.hi, ok);
}

// The truncation of |X|: |X| lies in [max(lo, -hi, 0), max(hi, -lo)].
static inline ints decide_truncate_abs(int decision, bounded a, okay &ok)
{
    const interval i = around(decision, a);
    const lanes alo = vmax(vmax(i.lo, negate(i.hi)), zero());
    const lanes ahi = vmax(i.hi, negate(i.lo));
    return truncate_interval(alo, ahi, ok);
}

// A float value already decided exactly (hz, for instance): its
// truncation is exact once it is in range.
static inline ints truncate_exact_abs(lanes x, okay &ok)
{
    const lanes ax = vabs(x);
    return truncate_interval(ax, ax, ok);
}

} // namespace VECTOR_NS

namespace VECTOR_NS {

// The approximations of the angles stay within ANGLE_ERROR of the exact
// functions, and the library's within LIBRARY_MARGIN (vector_cast.h).
// Only the truncation of angle * 256 / pi reads these values, so generous
// margins cost almost nothing.
static const double ANGLE_ERROR = 0x1p-31;

// |atan2(y, x)| for y >= 0 and (x, y) != (0, 0); the casters keep only
// the absolute value of an angle.  z = min / max in [0, 1]; above
// tan(pi/12), atan z = pi/6 + atan w with w = (z sqrt3 - 1) / (z + sqrt3),
// so |w| <= 2 - sqrt3 = 0.26795 in both branches (w is formed from min and
// max directly, one division).  atan w is its alternating series up to
// w^13: the first term left out bounds the error, 0.26795^15 / 15 < 2^-32.
// The truncation of angle * 256 / pi needs no more: an error of 2^-31
// leaves about one ray in 10^7 to the exact code.  The roundings: w
// carries at most 8u (dw/dz = 4 / (z + sqrt3)^2 <= 1), the coefficients
// 0.3u, Horner in w^2 1.2u (partial sums below 1.03), pi/6 + w p 1.4u, the
// sums with pi/2 and pi (constants included) 2.6u and 4u: about 18u <
// 2^-48 in all.  2^-32 + 2^-48 < ANGLE_ERROR.
static inline lanes abs_angle(lanes y, lanes x)
{
    const lanes ax = vabs(x);
    const lanes mn = vmin(ax, y), mx = vmax(ax, y);
    const lanes sqrt3 = all(1.7320508075688772);
    // One division for both branches: w = (mn sqrt3 - mx) / (mn + mx sqrt3)
    // is the reduced quotient.  Where the test and z = mn / mx disagree by
    // a rounding, |w| exceeds 2 - sqrt3 by far less than the series' slack.
    const lanes reduced = lt(mul(mx, all(0.2679491924311227)), mn);
    const lanes w = div(select(reduced, sub(mul(mn, sqrt3), mx), mn), select(reduced, fma(mx, sqrt3, mn), mx));
    const lanes w2 = mul(w, w);
    lanes p = all(1.0 / 13);
    p = fma(p, w2, all(-1.0 / 11));
    p = fma(p, w2, all(1.0 / 9));
    p = fma(p, w2, all(-1.0 / 7));
    p = fma(p, w2, all(1.0 / 5));
    p = fma(p, w2, all(-1.0 / 3));
    p = fma(p, w2, all(1.0));
    lanes phi = fma(w, p, select(reduced, all(0.5235987755982988), zero()));
    phi = select(lt(ax, y), sub(all(1.5707963267948966), phi), phi);
    return select(lt(x, zero()), sub(all(3.141592653589793), phi), phi);
}

// asin q for |q| < 1, as the angle of the point (sqrt(1 - q^2), |q|) with
// the sign of q.  1 - |q| is exact from |q| = 1/2 up (Sterbenz) and the
// other three roundings leave the cosine within 4u of its own value, a
// displacement of at most 4u of a point at distance 1: an angle of at most
// 4u / (1 - 4u) < 5u more.  Error: ANGLE_ERROR + 5u.
static inline lanes approx_asin(lanes q)
{
    const lanes aq = vabs(q);
    const lanes c = vsqrt(mul(sub(all(1.0), aq), add(all(1.0), aq)));
    return lanes_or(abs_angle(aq, c), sign_of(q));
}

} // namespace VECTOR_NS
