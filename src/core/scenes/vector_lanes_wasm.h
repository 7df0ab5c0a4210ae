// The vector cast's lanes in WebAssembly SIMD128 (clang --target=wasm32-wasi
// -msimd128): four doubles in two 128-bit values.  Each operation gives
// what the AVX2 layer's gives, lane for lane, except that mul_add rounds
// twice: SIMD128 has no fused multiply-add (and the relaxed one may or may
// not fuse).  Built with -ffp-contract=off like the rest of the core.
#pragma once

#include <wasm_simd128.h>

#include <cstdint>

#include "core/scenes/vector_cast.h"

namespace VECTOR_NS {

// The rays of a batch: LANES doubles in PAIRS values of two; the chains
// of one operation are independent.  Four rays to a batch, where AVX2 has
// eight: a batch's values then fit the sixteen registers of an x86-64
// browser better (with eight, 29 % of the cast's instructions as V8
// compiles them moved values to and from the stack, 25 % with four; an
// exact frame took 41 million instructions under Node.js, 34 million with
// four).
enum { LANES = 4, PAIRS = LANES / 2, FOURS = LANES / 4 };
struct lanes {
    v128_t q[PAIRS];
};

// The low 16 bits (and more) of the truncations, four to a value.
struct ints {
    v128_t h[FOURS];
};

// Which lanes are still decided: the comparisons of doubles clear lanes of
// wide, the float and integer decisions (in 32-bit lanes) lanes of narrow.
struct okay {
    lanes wide;
    v128_t narrow[FOURS];
};

#define EACH(expr)                                                                                                     \
    lanes r;                                                                                                           \
    for (int i = 0; i < PAIRS; i++)                                                                                    \
        r.q[i] = (expr);                                                                                               \
    return r

static inline lanes all(double x) { EACH(wasm_f64x2_splat(x)); }
static inline lanes zero() { return all(0.0); }
static inline lanes all_set() { EACH(wasm_i64x2_splat(-1)); }
static inline lanes load(const double *p) { EACH(wasm_v128_load(p + 2 * i)); }
static inline void store(double *p, lanes a)
{
    for (int i = 0; i < PAIRS; i++)
        wasm_v128_store(p + 2 * i, a.q[i]);
}
static inline lanes vabs(lanes x) { EACH(wasm_f64x2_abs(x.q[i])); }
static inline lanes add(lanes a, lanes b) { EACH(wasm_f64x2_add(a.q[i], b.q[i])); }
static inline lanes sub(lanes a, lanes b) { EACH(wasm_f64x2_sub(a.q[i], b.q[i])); }
static inline lanes mul(lanes a, lanes b) { EACH(wasm_f64x2_mul(a.q[i], b.q[i])); }
static inline lanes div(lanes a, lanes b) { EACH(wasm_f64x2_div(a.q[i], b.q[i])); }
// a b + c with the product rounded first: two roundings, which the bounds
// count.
static inline lanes mul_add(lanes a, lanes b, lanes c) { return add(mul(a, b), c); }
static inline lanes vsqrt(lanes a) { EACH(wasm_f64x2_sqrt(a.q[i])); }
// As minpd and maxpd: the second operand where either is NaN or both are
// zeros.  pmin(b, a) is a < b ? a : b, pmax(b, a) a > b ? a : b.
static inline lanes vmin(lanes a, lanes b) { EACH(wasm_f64x2_pmin(b.q[i], a.q[i])); }
static inline lanes vmax(lanes a, lanes b) { EACH(wasm_f64x2_pmax(b.q[i], a.q[i])); }
static inline lanes negate(lanes a) { EACH(wasm_f64x2_neg(a.q[i])); }
static inline lanes sign_of(lanes a) { EACH(wasm_v128_and(a.q[i], wasm_f64x2_splat(-0.0))); }
static inline lanes lanes_or(lanes a, lanes b) { EACH(wasm_v128_or(a.q[i], b.q[i])); }
static inline lanes lanes_and(lanes a, lanes b) { EACH(wasm_v128_and(a.q[i], b.q[i])); }
// Ordered comparisons: a NaN lane compares false, so a test that must
// hold for a decision fails there.
static inline lanes lt(lanes a, lanes b) { EACH(wasm_f64x2_lt(a.q[i], b.q[i])); }
static inline lanes le(lanes a, lanes b) { EACH(wasm_f64x2_le(a.q[i], b.q[i])); }
static inline lanes select(lanes mask, lanes if_set, lanes if_clear)
{
    EACH(wasm_v128_bitselect(if_set.q[i], if_clear.q[i], mask.q[i]));
}
// Each double rounded to float, widened back exactly.
static inline lanes to_float(lanes a) { EACH(wasm_f64x2_promote_low_f32x4(wasm_f32x4_demote_f64x2_zero(a.q[i]))); }
#undef EACH

static inline int mask_bits(lanes m)
{
    int bits = 0;
    for (int i = 0; i < PAIRS; i++)
        bits |= (int)wasm_i64x2_bitmask(m.q[i]) << 2 * i;
    return bits;
}

// The 32-bit lanes 0 and 1 of a and of b, side by side.
static inline v128_t low_pairs(v128_t a, v128_t b) { return wasm_i32x4_shuffle(a, b, 0, 1, 4, 5); }
// A 64-bit mask of each quarter narrowed to 32 bits.
static inline v128_t narrowed(v128_t m0, v128_t m1) { return wasm_i32x4_shuffle(m0, m1, 0, 2, 4, 6); }

static inline void keep(okay &ok, lanes condition) { ok.wide = lanes_and(ok.wide, condition); }
static inline okay all_okay()
{
    okay ok;
    ok.wide = all_set();
    for (int h = 0; h < FOURS; h++)
        ok.narrow[h] = wasm_i32x4_splat(-1);
    return ok;
}
// The lanes decided throughout, one bit each.
static inline int okay_bits(const okay &ok)
{
    int narrow = 0;
    for (int h = 0; h < FOURS; h++)
        narrow |= (int)wasm_i32x4_bitmask(ok.narrow[h]) << 4 * h;
    return mask_bits(ok.wide) & narrow;
}

// Four doubles, two quarters, as the four floats nearest them (lanes 0
// and 1 from a, 2 and 3 from b), and back: the floats' lanes 0 and 1 and 2
// and 3 widened.
static inline v128_t floats_of(v128_t a, v128_t b)
{
    return low_pairs(wasm_f32x4_demote_f64x2_zero(a), wasm_f32x4_demote_f64x2_zero(b));
}
static inline v128_t widened_low(v128_t f) { return wasm_f64x2_promote_low_f32x4(f); }
static inline v128_t widened_high(v128_t f) { return wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(f, f, 2, 3, 0, 1)); }

// SIMD128 has no estimates; a float quotient takes half the time of the
// double one and does four lanes at once.  1 / float(x), two roundings of
// float: within 2^-22 of 1/x (relative) for 2^-126 <= x < 2^125, and for
// smaller x as well while float(x) keeps 22 bits (x >= 2^-128), below
// which the quotient is infinite (past the float range) or float(x) is 0.
static inline lanes reciprocal_estimate(lanes x)
{
    lanes r;
    for (int h = 0; h < FOURS; h++) {
        const v128_t q = wasm_f32x4_div(wasm_f32x4_splat(1.0f), floats_of(x.q[2 * h], x.q[2 * h + 1]));
        r.q[2 * h] = widened_low(q);
        r.q[2 * h + 1] = widened_high(q);
    }
    return r;
}

// 1 / sqrt(float(x)) in float, three roundings: within 2^-22 of
// 1/sqrt(x) for 2^-126 <= x < 2^127; infinite below, where float(x) loses
// bits, as the AVX2 layer's estimate is.
static inline lanes inverse_sqrt_estimate(lanes x)
{
    lanes r;
    for (int h = 0; h < FOURS; h++) {
        const v128_t f = floats_of(x.q[2 * h], x.q[2 * h + 1]);
        const v128_t q = wasm_f32x4_div(wasm_f32x4_splat(1.0f), wasm_f32x4_sqrt(f));
        const v128_t e = wasm_v128_bitselect(q, wasm_f32x4_splat(__builtin_inff()),
                                             wasm_f32x4_ge(f, wasm_f32x4_splat(0x1p-126f)));
        r.q[2 * h] = widened_low(e);
        r.q[2 * h + 1] = widened_high(e);
    }
    return r;
}

// float(lo) widened, keeping in ok the lanes where lo and hi round to the
// same float bit for bit (the sign of a zero included).
static inline lanes floats_agreeing(lanes lo, lanes hi, okay &ok)
{
    v128_t flo[PAIRS];
    for (int i = 0; i < PAIRS; i++)
        flo[i] = wasm_f32x4_demote_f64x2_zero(lo.q[i]);
    for (int h = 0; h < FOURS; h++) {
        const v128_t fhi0 = wasm_f32x4_demote_f64x2_zero(hi.q[2 * h]);
        const v128_t fhi1 = wasm_f32x4_demote_f64x2_zero(hi.q[2 * h + 1]);
        const v128_t same = wasm_i32x4_eq(low_pairs(flo[2 * h], flo[2 * h + 1]), low_pairs(fhi0, fhi1));
        ok.narrow[h] = wasm_v128_and(ok.narrow[h], same);
    }
    lanes r;
    for (int i = 0; i < PAIRS; i++)
        r.q[i] = wasm_f64x2_promote_low_f32x4(flo[i]);
    return r;
}

// f = float(x), widened, and the midpoints between f and the floats just
// below and above it (those whose bit patterns are one less and one more:
// the neighbours where f is positive and finite).
static inline lanes float_and_midpoints(lanes x, lanes &m_lo, lanes &m_hi)
{
    lanes f;
    const v128_t one = wasm_i32x4_splat(1), half = wasm_f64x2_splat(0.5);
    for (int i = 0; i < PAIRS; i++) {
        const v128_t bits = wasm_f32x4_demote_f64x2_zero(x.q[i]);
        const v128_t below = wasm_f64x2_promote_low_f32x4(wasm_i32x4_sub(bits, one));
        const v128_t above = wasm_f64x2_promote_low_f32x4(wasm_i32x4_add(bits, one));
        f.q[i] = wasm_f64x2_promote_low_f32x4(bits);
        m_lo.q[i] = wasm_f64x2_mul(wasm_f64x2_add(f.q[i], below), half);
        m_hi.q[i] = wasm_f64x2_mul(wasm_f64x2_add(f.q[i], above), half);
    }
    return f;
}

// The truncations toward zero of lo, keeping in ok the lanes where lo and
// hi truncate alike and in range, as cvttpd2dq decides it: its two
// results count where they are equal and not INT32_MIN, the value it
// gives for NaN and for everything outside (-2^31 - 1, 2^31).  That is,
// where trunc(lo) = trunc(hi) and -2^31 < trunc(lo) < 2^31, decided in
// doubles (NaN fails each test).  Such a whole number t is exact in
// t + 1.5 * 2^52, whose low 32 bits are t modulo 2^32: one addition
// instead of a saturating conversion.  The other lanes' values are never
// stored.
static inline ints truncations_agreeing(lanes lo, lanes hi, okay &ok)
{
    const v128_t above = wasm_f64x2_splat(-2147483648.0), below = wasm_f64x2_splat(2147483648.0);
    const v128_t magic = wasm_f64x2_splat(0x1.8p52);
    ints t;
    for (int h = 0; h < FOURS; h++) {
        v128_t good[2], whole[2];
        for (int k = 0; k < 2; k++) {
            const v128_t tlo = wasm_f64x2_trunc(lo.q[2 * h + k]), thi = wasm_f64x2_trunc(hi.q[2 * h + k]);
            const v128_t in_range = wasm_v128_and(wasm_f64x2_gt(tlo, above), wasm_f64x2_lt(tlo, below));
            good[k] = wasm_v128_and(wasm_f64x2_eq(tlo, thi), in_range);
            whole[k] = wasm_f64x2_add(tlo, magic);
        }
        ok.narrow[h] = wasm_v128_and(ok.narrow[h], narrowed(good[0], good[1]));
        t.h[h] = narrowed(whole[0], whole[1]);
    }
    return t;
}

static inline ints no_ints()
{
    ints t;
    for (int h = 0; h < FOURS; h++)
        t.h[h] = wasm_i32x4_splat(0);
    return t;
}

// The batch's cells packed as the grid holds them, u low, 0 for a miss.
static inline void store_cells(uint32_t *words, lanes hit, ints u, ints v)
{
    for (int h = 0; h < FOURS; h++) {
        const v128_t hit32 = narrowed(hit.q[2 * h], hit.q[2 * h + 1]);
        const v128_t packed = wasm_v128_and(
            hit32, wasm_v128_or(wasm_v128_and(u.h[h], wasm_i32x4_splat(0xFFFF)), wasm_i32x4_shl(v.h[h], 16)));
        wasm_v128_store(words + 4 * h, packed);
    }
}

} // namespace VECTOR_NS
