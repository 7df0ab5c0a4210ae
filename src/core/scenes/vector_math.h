// Eight rays at a time in double precision, each value carried with a bound
// on its distance from the value the extended-precision code forms.
//
// The lanes and their operations come from one layer per instruction set,
// chosen by the target: vector_lanes_avx2.h (x86-64 built with -mavx2
// -mfma), vector_lanes_wasm.h (WebAssembly with SIMD128) or
// vector_lanes_portable.h (plain C++: ARM64, or wherever
// RAYLATTICE_VECTOR_PORTABLE is defined).  The bound logic here is one for
// all.  mul_add is one rounding on AVX2 and two elsewhere; each step that
// uses it derives its bound both ways (they come out with the same
// constants).  Everything is static, as the AVX2 layer requires.
//
// Notation in the comments: u = 2^-53, the unit roundoff of double;
// w = 2^-64, that of the 80-bit extended format (a wider format only makes
// it smaller).  A value is a pair (v, e): v the double, e >= |v - X| where
// X is what the extended code holds at the same step.
//
// The bounds' own arithmetic.  Every e is formed from non-negative terms,
// and rounding to nearest keeps at least t / (1 + u) of a non-negative t,
// so a term that passes through k roundings keeps (1 + u)^-k of itself;
// the slack factors below are counted against those k.  A product by a
// power of two is exact (no value or bound here comes near the subnormal
// range: all are formed from floats in a few steps), so a mul_add by one is
// a single rounding with or without FMA.
#pragma once

#if defined(RAYLATTICE_VECTOR_PORTABLE)
#include "core/scenes/vector_lanes_portable.h"
#elif defined(__wasm_simd128__)
#include "core/scenes/vector_lanes_wasm.h"
#elif defined(__AVX2__) && defined(__FMA__)
#include "core/scenes/vector_lanes_avx2.h"
#else
#include "core/scenes/vector_lanes_portable.h"
#endif

namespace VECTOR_NS {

struct bounded {
    lanes v, e;
};

// The bound of a value rounded once to double (v) whose exact counterpart
// was rounded once to extended, when the operands' errors propagate to at
// most E.  |v - X| <= u|v| + E + w|X| and |X| <= |v| + |v - X|, so
// |v - X| <= ((u + w)|v| + E) / (1 - w).  After the two roundings here
// 2^-51 |v| / (1 + u) is left, 2.9u|v| more than the |v| part needs, and
// of each term of E that passed through k roundings before (1 + 4u) (1 +
// u)^-(k+2) of itself, against the 1 + w it needs:
// - k = 1 (the sums of add and sub): 1 + u - 6u^2, u to spare;
// - k = 2: short by w + 6u^2 at most (relative);
// - k = 3, the deepest terms of a product of two uncertain values (mul):
//   short by u + w + 5u^2.
// The 2.9u|v| makes up either shortfall while the short terms stay below
// 2.9|v| (relative errors below 1).  Beyond, the decisions' widening does:
// W covers e (1 + u - 7u^2) (around), so a chain of steps whose shortfalls
// add up to less than that u decides correctly.  The one product here of
// two uncertain values, b^2 of the quadric, enters a sum (D) at once,
// which gives the u back.
static inline lanes rounded_bound(lanes v, lanes E)
{
    return mul_add(vabs(v), all(0x1p-51), mul(E, all(1 + 0x1p-50)));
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

// |ab - AB| <= |a| eb + |b| ea + ea eb.  Its three terms pass through
// 1, 2 and 3 roundings fused, 2, 3 and 3 separate (k of rounded_bound).
// Where b is exact (eb = 0) the terms with eb are exact zeros and |b| ea
// is rounded once either way.
static inline bounded mul(bounded a, bounded b)
{
    const lanes v = mul(a.v, b.v);
    const lanes E = mul_add(vabs(a.v), b.e, mul_add(vabs(b.v), a.e, mul(a.e, b.e)));
    return bounded{v, rounded_bound(v, E)};
}

// An upper bound on 1/x for 0 < x < 2^125, from the layer's estimate
// within 2^-11 of 1/x (relative): 1/x <= est / (1 - 2^-11), and
// (1 + 2^-10)(1 - 2^-11) / (1 + u) > 1 with its own rounding.  Where the
// estimate is infinite (AVX2, below the float range) the bound is too,
// which decides nothing.
static inline lanes reciprocal_above(lanes x) { return mul(reciprocal_estimate(x), all(1 + 0x1p-10)); }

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
// the factor 1 + 2^-10 of room_inverse covers that and E's roundings (at
// most three fused, four separate, and the two of rounded_bound).
static inline bounded quotient(bounded a, const divisor &d)
{
    const lanes v = mul(a.v, d.inverse);
    const lanes E = mul(mul_add(vabs(v), d.b.e, a.e), d.room_inverse);
    return bounded{v, rounded_bound(v, E)};
}

// A divisor known exactly (a float), b != 0, with its reciprocal and an
// upper bound on 1/|b|; the lanes where b is 0 are cleared in ok.
// |1/b| <= (1 + u) |fl(1/b)|, and the product by 1 + 2^-40, rounded, keeps
// (1 + 2^-40) / (1 + u) of itself: 1/|b| (1 + 2^-41) at least, where
// make_divisor's estimate leaves 1 + 2^-11.
struct exact_divisor {
    lanes b, inverse, abs_inverse_above;
};

static inline exact_divisor make_exact_divisor(lanes b, okay &ok)
{
    keep(ok, lt(zero(), vabs(b)));
    const lanes inverse = div(all(1.0), b);
    return exact_divisor{b, inverse, mul(vabs(inverse), all(1 + 0x1p-40))};
}

// a / b as a * (1/b) for an exact b: |v - a/b| <= 2u(1 + u)|a/b| as in
// quotient(), and |a/b - A/b| <= ea / |b|, which E = ea abs_inverse_above
// covers with 2^-41 to spare after its own rounding: more than the
// 1 + 2^-50 rounded_bound asks of it.
static inline bounded quotient(bounded a, const exact_divisor &d)
{
    const lanes v = mul(a.v, d.inverse);
    return bounded{v, rounded_bound(v, mul(a.e, d.abs_inverse_above))};
}

// An extended value passed to a double argument is rounded once more:
// |v - double(X)| <= e + u(|v| + e).  2^-52 |v| / (1 + u) and
// (1 + 2^-50) e / (1 + u)^2 stay above u|v| and (1 + u) e.
static inline lanes to_double_bound(bounded a)
{
    return mul_add(vabs(a.v), all(0x1p-52), mul(a.e, all(1 + 0x1p-50)));
}

// The test-only audit build records each decision's value and bound and
// may scale the widened bound of each kind of decision (a mutation check:
// too small a bound must show as a wrong cell); the cast itself has neither.
#ifdef RAYLATTICE_VECTOR_AUDIT
lanes audit_decision(int decision, lanes v, lanes e, lanes W);
#endif

// The interval [lo, hi] around X that the decisions read.  The widened
// bound W = (1 + 2^-50) e + 2^-50 |v| covers the rounding of v - W and
// v + W themselves: fl(v - W) <= v - W + u(|v| + W) <= v - e, and with its
// own two roundings W still has e u to spare (the e (1 + u) of
// rounded_bound).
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
    return around_widened(decision, a.v, a.e, mul_add(vabs(a.v), all(0x1p-50), mul(a.e, all(1 + 0x1p-50))));
}

// Each decision below clears the lanes of ok where the interval cannot
// decide.

// float(X): rounding to float is monotonic, so float(lo) <= float(X) <=
// float(hi), and where the two ends agree bit for bit (the sign of a zero
// included) so does float(X).  Returns float(X) widened to double.
static inline lanes decide_float(interval i, okay &ok) { return floats_agreeing(i.lo, i.hi, ok); }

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
    lanes m_lo, m_hi;
    const lanes f = float_and_midpoints(vsqrt(v), m_lo, m_hi);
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

// The truncation toward zero of X, kept where lo and hi truncate alike and
// in range (the layer's truncations_agreeing).
static inline ints decide_truncate(int decision, bounded a, okay &ok)
{
    const interval i = around(decision, a);
    return truncations_agreeing(i.lo, i.hi, ok);
}

// The truncation of |X|: |X| lies in [max(lo, -hi, 0), max(hi, -lo)].
static inline ints decide_truncate_abs(int decision, bounded a, okay &ok)
{
    const interval i = around(decision, a);
    const lanes alo = vmax(vmax(i.lo, negate(i.hi)), zero());
    const lanes ahi = vmax(i.hi, negate(i.lo));
    return truncations_agreeing(alo, ahi, ok);
}

// A float value already decided exactly (hz, for instance): its
// truncation is exact once it is in range.
static inline ints truncate_exact_abs(lanes x, okay &ok)
{
    const lanes ax = vabs(x);
    return truncations_agreeing(ax, ax, ok);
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
// leaves about one ray in 10^7 to the exact code.
//
// The roundings, in units of u, fused / separate where mul_add differs
// (separate, each product adds its own |p| u); numerator and denominator
// scaled by max, which leaves their quotient alone.  The numerator
// z sqrt3 - 1: the constant sqrt3 within 1, the product 1.74, the
// difference 0.74; 3.48.  The denominator z + sqrt3 >= 2: the constant 1,
// the sum 2.74, the product mx sqrt3 (separate) 1.74; 3.74 / 5.48.  w:
// (3.48 + 0.268 * 3.74 / 5.48) / 2 and the division's 0.27, so within
// 2.6 / 2.8, and atan w with it (slope <= 1).  The coefficients 0.01;
// w^2 rounded, 0.01.  Horner in w^2: each step's sum within u of a partial
// sum (1 for the last, 1/3 for the one before), weighted by the powers of
// w^2 <= 0.0718 after it, and separate each product |p w^2| u more: p
// within 1.03 / 1.05, times |w| <= 0.268: 0.28 / 0.29.  pi/6 + w p: the
// constant 0.5, the sum 0.8, the product (separate) |w p| <= 0.27.  The
// sums with pi/2 and pi (constants included) 2 and 4.  About 11u either
// way, < 2^-48; 2^-32 + 2^-48 < ANGLE_ERROR.
static inline lanes abs_angle(lanes y, lanes x)
{
    const lanes ax = vabs(x);
    const lanes mn = vmin(ax, y), mx = vmax(ax, y);
    const lanes sqrt3 = all(1.7320508075688772);
    // One division for both branches: w = (mn sqrt3 - mx) / (mn + mx sqrt3)
    // is the reduced quotient.  Where the test and z = mn / mx disagree by
    // a rounding, |w| exceeds 2 - sqrt3 by far less than the series' slack.
    const lanes reduced = lt(mul(mx, all(0.2679491924311227)), mn);
    const lanes w = div(select(reduced, sub(mul(mn, sqrt3), mx), mn), select(reduced, mul_add(mx, sqrt3, mn), mx));
    const lanes w2 = mul(w, w);
    lanes p = all(1.0 / 13);
    p = mul_add(p, w2, all(-1.0 / 11));
    p = mul_add(p, w2, all(1.0 / 9));
    p = mul_add(p, w2, all(-1.0 / 7));
    p = mul_add(p, w2, all(1.0 / 5));
    p = mul_add(p, w2, all(-1.0 / 3));
    p = mul_add(p, w2, all(1.0));
    lanes phi = mul_add(w, p, select(reduced, all(0.5235987755982988), zero()));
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
