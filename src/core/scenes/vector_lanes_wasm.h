// The vector cast's lanes in WebAssembly SIMD128 (clang --target=wasm32-wasi
// -msimd128): eight doubles in four 128-bit values.  Each operation gives
// what the AVX2 layer's gives, lane for lane, except that mul_add rounds
// twice: SIMD128 has no fused multiply-add (and the relaxed one may or may
// not fuse).  Built with -ffp-contract=off like the rest of the core.
#pragma once

#include <wasm_simd128.h>

#include <cstdint>

#include "core/scenes/vector_cast.h"

// mul_add(a, b, c) rounds the product and then the sum: the bounds count
// both roundings.
#define VECTOR_FUSED 0

namespace VECTOR_NS {

// Four quarters of two doubles each; the four chains of one operation are
// independent.
struct lanes {
    v128_t q[4];
};

// The low 16 bits (and more) of eight truncations, four to a half.
struct ints {
    v128_t h[2];
};

// Which lanes are still decided: the comparisons of doubles clear lanes of
// wide, the float and integer decisions (in 32-bit lanes) lanes of narrow.
struct okay {
    lanes wide;
    v128_t narrow[2];
};

#define EACH(expr)                                                                                                     \
    lanes r;                                                                                                           \
    for (int i = 0; i < 4; i++)                                                                                        \
        r.q[i] = (expr);                                                                                               \
    return r

static inline lanes all(double x) { EACH(wasm_f64x2_splat(x)); }
static inline lanes zero() { return all(0.0); }
static inline lanes all_set() { EACH(wasm_i64x2_splat(-1)); }
static inline lanes load(const double *p) { EACH(wasm_v128_load(p + 2 * i)); }
static inline void store(double *p, lanes a)
{
    for (int i = 0; i < 4; i++)
        wasm_v128_store(p + 2 * i, a.q[i]);
}
static inline lanes vabs(lanes x) { EACH(wasm_f64x2_abs(x.q[i])); }
static inline lanes add(lanes a, lanes b) { EACH(wasm_f64x2_add(a.q[i], b.q[i])); }
static inline lanes sub(lanes a, lanes b) { EACH(wasm_f64x2_sub(a.q[i], b.q[i])); }
static inline lanes mul(lanes a, lanes b) { EACH(wasm_f64x2_mul(a.q[i], b.q[i])); }
static inline lanes div(lanes a, lanes b) { EACH(wasm_f64x2_div(a.q[i], b.q[i])); }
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
    for (int i = 0; i < 4; i++)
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
    const v128_t ones = wasm_i32x4_splat(-1);
    return okay{all_set(), {ones, ones}};
}
// The lanes decided throughout, one bit each.
static inline int okay_bits(const okay &ok)
{
    return mask_bits(ok.wide) & ((int)wasm_i32x4_bitmask(ok.narrow[0]) | (int)wasm_i32x4_bitmask(ok.narrow[1]) << 4);
}

// A correctly rounded quotient (SIMD128 has no estimate): within u of 1/x
// (relative) while 1/x is a normal double, 0 < x < 2^1022; infinite at 0.
static inline lanes reciprocal_estimate(lanes x) { return div(all(1.0), x); }

// Two correct roundings: within 2.1u of 1/sqrt(x) for 0 < x < 2^1022.
static inline lanes inverse_sqrt_estimate(lanes x) { return div(all(1.0), vsqrt(x)); }

// float(lo) widened, keeping in ok the lanes where lo and hi round to the
// same float bit for bit (the sign of a zero included).
static inline lanes floats_agreeing(lanes lo, lanes hi, okay &ok)
{
    v128_t flo[4];
    for (int i = 0; i < 4; i++)
        flo[i] = wasm_f32x4_demote_f64x2_zero(lo.q[i]);
    for (int h = 0; h < 2; h++) {
        const v128_t fhi0 = wasm_f32x4_demote_f64x2_zero(hi.q[2 * h]);
        const v128_t fhi1 = wasm_f32x4_demote_f64x2_zero(hi.q[2 * h + 1]);
        const v128_t same = wasm_i32x4_eq(low_pairs(flo[2 * h], flo[2 * h + 1]), low_pairs(fhi0, fhi1));
        ok.narrow[h] = wasm_v128_and(ok.narrow[h], same);
    }
    lanes r;
    for (int i = 0; i < 4; i++)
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
    for (int i = 0; i < 4; i++) {
        const v128_t bits = wasm_f32x4_demote_f64x2_zero(x.q[i]);
        const v128_t below = wasm_f64x2_promote_low_f32x4(wasm_i32x4_sub(bits, one));
        const v128_t above = wasm_f64x2_promote_low_f32x4(wasm_i32x4_add(bits, one));
        f.q[i] = wasm_f64x2_promote_low_f32x4(bits);
        m_lo.q[i] = wasm_f64x2_mul(wasm_f64x2_add(f.q[i], below), half);
        m_hi.q[i] = wasm_f64x2_mul(wasm_f64x2_add(f.q[i], above), half);
    }
    return f;
}

// The truncations toward zero of a quarter in the 32-bit lanes 0 and 1,
// INT32_MIN for NaN and for everything outside (-2^31 - 1, 2^31), as
// cvttpd2dq gives them (trunc_sat alone would give 0 for NaN and saturate).
static inline v128_t truncate_or_min(v128_t x)
{
    const v128_t in_range =
        wasm_v128_and(wasm_f64x2_gt(x, wasm_f64x2_splat(-2147483649.0)), wasm_f64x2_lt(x, wasm_f64x2_splat(2147483648.0)));
    return wasm_v128_bitselect(wasm_i32x4_trunc_sat_f64x2_zero(x), wasm_i32x4_splat(INT32_MIN),
                               narrowed(in_range, wasm_i64x2_splat(0)));
}

// The truncations toward zero of lo, keeping in ok the lanes where lo and
// hi truncate alike and in range: two equal truncations count only when
// they are not INT32_MIN.
static inline ints truncations_agreeing(lanes lo, lanes hi, okay &ok)
{
    ints t;
    for (int h = 0; h < 2; h++) {
        const v128_t tlo = low_pairs(truncate_or_min(lo.q[2 * h]), truncate_or_min(lo.q[2 * h + 1]));
        const v128_t thi = low_pairs(truncate_or_min(hi.q[2 * h]), truncate_or_min(hi.q[2 * h + 1]));
        const v128_t good = wasm_v128_andnot(wasm_i32x4_eq(tlo, thi), wasm_i32x4_eq(tlo, wasm_i32x4_splat(INT32_MIN)));
        ok.narrow[h] = wasm_v128_and(ok.narrow[h], good);
        t.h[h] = tlo;
    }
    return t;
}

static inline ints no_ints() { return ints{{wasm_i32x4_splat(0), wasm_i32x4_splat(0)}}; }

// Eight cells packed as the grid holds them, u low, 0 for a miss.
static inline void store_cells(uint32_t *words, lanes hit, ints u, ints v)
{
    for (int h = 0; h < 2; h++) {
        const v128_t hit32 = narrowed(hit.q[2 * h], hit.q[2 * h + 1]);
        const v128_t packed = wasm_v128_and(
            hit32, wasm_v128_or(wasm_v128_and(u.h[h], wasm_i32x4_splat(0xFFFF)), wasm_i32x4_shl(v.h[h], 16)));
        wasm_v128_store(words + 4 * h, packed);
    }
}

} // namespace VECTOR_NS
