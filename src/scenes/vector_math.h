// Four rays at a time in double precision, each value carried with a bound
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

namespace VECTOR_NS {

typedef __m256d lanes;

struct bounded {
    lanes v, e;
};

static inline lanes all(double x) { return _mm256_set1_pd(x); }
static inline lanes zero() { return _mm256_setzero_pd(); }
static inline lanes vabs(lanes x) { return _mm256_andnot_pd(all(-0.0), x); }
static inline lanes add(lanes a, lanes b) { return _mm256_add_pd(a, b); }
static inline lanes sub(lanes a, lanes b) { return _mm256_sub_pd(a, b); }
static inline lanes mul(lanes a, lanes b) { return _mm256_mul_pd(a, b); }
static inline lanes div(lanes a, lanes b) { return _mm256_div_pd(a, b); }
static inline lanes fma(lanes a, lanes b, lanes c) { return _mm256_fmadd_pd(a, b, c); }
static inline lanes lanes_or(lanes a, lanes b) { return _mm256_or_pd(a, b); }
static inline lanes lanes_and(lanes a, lanes b) { return _mm256_and_pd(a, b); }
static inline lanes lanes_andnot(lanes not_a, lanes b) { return _mm256_andnot_pd(not_a, b); }
static inline lanes gt(lanes a, lanes b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
static inline lanes ge(lanes a, lanes b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
static inline lanes lt(lanes a, lanes b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
static inline lanes le(lanes a, lanes b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
// Lanes that are not ordered-less-than: NaN counts as failing.
static inline lanes not_lt(lanes a, lanes b) { return _mm256_cmp_pd(a, b, _CMP_NLT_UQ); }
static inline lanes select(lanes mask, lanes if_set, lanes if_clear)
{
    return _mm256_blendv_pd(if_clear, if_set, mask);
}
static inline int mask_bits(lanes m) { return _mm256_movemask_pd(m); }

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

// |a/b - A/B| <= (ea + |a/b| eb) / (|b| - eb), valid while |b| > eb; the
// lanes where it is not are returned in bad.  |a/b| <= (1 + u)|v| and the
// three roundings of E are inside the slack of rounded_bound (8u against
// the 5u needed).
static inline bounded div(bounded a, bounded b, lanes &bad)
{
    const lanes v = div(a.v, b.v);
    const lanes room = sub(vabs(b.v), b.e);
    bad = lanes_or(bad, not_lt(zero(), room));
    const lanes E = div(fma(vabs(v), b.e, a.e), room);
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

static inline interval around(int decision, bounded a)
{
    lanes W = fma(vabs(a.v), all(0x1p-50), mul(a.e, all(1 + 0x1p-50)));
#ifdef RAYLATTICE_VECTOR_AUDIT
    W = audit_decision(decision, a.v, a.e, W);
#else
    (void)decision;
#endif
    return interval{sub(a.v, W), add(a.v, W)};
}

// float(X): rounding to float is monotonic, so float(lo) <= float(X) <=
// float(hi), and where the two ends agree bit for bit (the sign of a zero
// included) so does float(X).  Returns float(X) widened to double.
static inline lanes decide_float(int decision, bounded a, lanes &bad)
{
    const interval i = around(decision, a);
    const __m128 flo = _mm256_cvtpd_ps(i.lo), fhi = _mm256_cvtpd_ps(i.hi);
    const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(flo), _mm_castps_si128(fhi));
    bad = lanes_or(bad, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_xor_si128(same, _mm_set1_epi32(-1)))));
    return _mm256_cvtps_pd(flo);
}

// float(sqrt(double(X))) for X > 0: double(X) lies in [lo, hi] since both
// are doubles, sqrt and both roundings are monotonic, and lo > 0 keeps sqrt
// away from negative arguments.
static inline lanes decide_sqrt_float(int decision, bounded a, lanes &bad)
{
    const interval i = around(decision, a);
    const __m128 flo = _mm256_cvtpd_ps(_mm256_sqrt_pd(i.lo));
    const __m128 fhi = _mm256_cvtpd_ps(_mm256_sqrt_pd(i.hi));
    const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(flo), _mm_castps_si128(fhi));
    bad = lanes_or(bad, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_xor_si128(same, _mm_set1_epi32(-1)))));
    bad = lanes_or(bad, not_lt(zero(), i.lo));
    return _mm256_cvtps_pd(flo);
}

// X > 0: true where lo > 0, false where hi <= 0, undecided in between.
static inline lanes decide_positive(int decision, bounded a, lanes &bad)
{
    const interval i = around(decision, a);
    const lanes yes = lt(zero(), i.lo);
    const lanes no = le(i.hi, zero());
    bad = lanes_or(bad, _mm256_xor_pd(lanes_or(yes, no), _mm256_castsi256_pd(_mm256_set1_epi64x(-1))));
    return yes;
}

// The truncation toward zero of X, kept where lo and hi truncate alike.
// cvttpd2dq gives the same 0x80000000 for everything out of its range at
// both ends, so the range is tested first: |lo|, |hi| < 2^31.
static inline __m128i truncate_interval(lanes lo, lanes hi, lanes &bad)
{
    const lanes limit = all(2147483648.0);
    bad = lanes_or(bad, not_lt(lo, limit));
    bad = lanes_or(bad, not_lt(hi, limit));
    bad = lanes_or(bad, not_lt(all(-2147483648.0), lo));
    const __m128i tlo = _mm256_cvttpd_epi32(lo), thi = _mm256_cvttpd_epi32(hi);
    const __m128i same = _mm_cmpeq_epi32(tlo, thi);
    bad = lanes_or(bad, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_xor_si128(same, _mm_set1_epi32(-1)))));
    return tlo;
}

static inline __m128i decide_truncate(int decision, bounded a, lanes &bad)
{
    const interval i = around(decision, a);
    return truncate_interval(i.lo, i.hi, bad);
}

// The truncation of |X|: |X| lies in [max(lo, -hi, 0), max(hi, -lo)].
static inline __m128i decide_truncate_abs(int decision, bounded a, lanes &bad)
{
    const interval i = around(decision, a);
    const lanes alo = _mm256_max_pd(_mm256_max_pd(i.lo, sub(zero(), i.hi)), zero());
    const lanes ahi = _mm256_max_pd(i.hi, sub(zero(), i.lo));
    return truncate_interval(alo, ahi, bad);
}

// A float value already decided exactly (hz of the planes, for instance):
// its truncation is exact once it is in range.
static inline __m128i truncate_exact_abs(lanes x, lanes &bad)
{
    const lanes ax = vabs(x);
    bad = lanes_or(bad, not_lt(ax, all(2147483648.0)));
    return _mm256_cvttpd_epi32(ax);
}

} // namespace VECTOR_NS

namespace VECTOR_NS {

// The approximations of the angles stay within ANGLE_ERROR of the exact
// functions, and the library's atan2 and asin (whose results the extended
// code uses) are assumed within LIBRARY_MARGIN of them: a few hundred ulp
// of pi, far more than the few ulp the library documents.  The tests check
// that margin on this machine.  Only the truncation of angle * 256 / pi
// reads these values, so a generous margin costs almost nothing.
static const double ANGLE_ERROR = 0x1p-43;
static const double LIBRARY_MARGIN = 0x1p-42;

// |atan2(y, x)| for y >= 0 and (x, y) != (0, 0); the casters keep only
// the absolute value of an angle.  z = min / max in [0, 1]; above
// tan(pi/12), atan z = pi/6 + atan w with w = (z sqrt3 - 1) / (z + sqrt3),
// so |w| <= 2 - sqrt3 = 0.26795 in both branches.  atan w is its
// alternating series up to w^19: the first term left out bounds the error,
// 0.26795^21 / 21 < 2^-44.  The roundings: z and w carry at most 8u
// (dw/dz = 4 / (z + sqrt3)^2 <= 1), the coefficients 0.3u, Horner in w^2
// 1.2u (partial sums below 1.03), w * p 0.6u, the sums with pi/6, pi/2 and
// pi (constants included) 1.4u, 2.6u and 4u: about 18u < 2^-48 in all.
// 2^-44 + 2^-48 < ANGLE_ERROR.
static inline lanes abs_angle(lanes y, lanes x)
{
    const lanes ax = vabs(x);
    const lanes z = div(_mm256_min_pd(ax, y), _mm256_max_pd(ax, y));
    const lanes sqrt3 = all(1.7320508075688772);
    const lanes reduced = lt(all(0.2679491924311227), z);
    const lanes w = select(reduced, div(sub(mul(z, sqrt3), all(1.0)), add(z, sqrt3)), z);
    const lanes w2 = mul(w, w);
    lanes p = all(-1.0 / 19);
    p = fma(p, w2, all(1.0 / 17));
    p = fma(p, w2, all(-1.0 / 15));
    p = fma(p, w2, all(1.0 / 13));
    p = fma(p, w2, all(-1.0 / 11));
    p = fma(p, w2, all(1.0 / 9));
    p = fma(p, w2, all(-1.0 / 7));
    p = fma(p, w2, all(1.0 / 5));
    p = fma(p, w2, all(-1.0 / 3));
    p = fma(p, w2, all(1.0));
    lanes phi = add(select(reduced, all(0.5235987755982988), zero()), mul(w, p));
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
    const lanes c = _mm256_sqrt_pd(mul(sub(all(1.0), aq), add(all(1.0), aq)));
    const lanes a = abs_angle(aq, c);
    return _mm256_or_pd(a, _mm256_and_pd(q, all(-0.0)));
}

} // namespace VECTOR_NS
