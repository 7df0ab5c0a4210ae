// The vector cast's lanes in plain C++: eight doubles in an array, each
// operation a loop over them that the compiler turns into the vector
// instructions of the target (two doubles to a register on ARM64 and on
// x86-64 without AVX).  The layer for machines without AVX2 and FMA; its
// results are those of the AVX2 layer operation for operation, except that
// mul_add rounds twice and that a NaN never decides a float.
//
// Built with -ffp-contract=off (the core target carries it): no product
// here may be fused into a sum, since the bounds count its rounding.  And
// with -fno-math-errno, so that a square root of a negative lane is the
// NaN of the instruction and not a library call.
//
// Written for GCC's vectorizer as much as for the reader: every mask is a
// choice between two doubles made by comparing doubles, and every
// conversion to an integer takes an argument already in range.  GCC 12 at
// -O3 has given wrong cells for other spellings of the same operations
// (a 32-bit mask array beside the doubles' masks, a guarded truncation as
// one choice on a &&); vector_long_portable_tests found each, and the
// cause in the compiler was not pinned down.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/scenes/vector_cast.h"

// mul_add(a, b, c) rounds the product and then the sum: the bounds count
// both roundings.
#define VECTOR_FUSED 0

namespace VECTOR_NS {

enum { LANES = 8 };

// A mask is a lanes value too: all bits set where true, all clear where
// false, as the comparisons give it.
struct lanes {
    double d[LANES];
};

// The low 16 bits (and more) of eight truncations.
struct ints {
    int32_t i[LANES];
};

// Which lanes are still decided, a mask.  Every test that clears lanes of
// it is a comparison of doubles, the float and integer decisions too: GCC
// keeps such code in lanes, and one kind of mask is simpler for it than
// two widths mixed.
struct okay {
    lanes wide;
};

// The bits of x as a value of the type To of its size.
template <typename To, typename From> static inline To same_bits(From x)
{
    static_assert(sizeof(To) == sizeof(From), "a reinterpretation of bits");
    To y;
    std::memcpy(&y, &x, sizeof y);
    return y;
}
static inline uint64_t bits_of(double x) { return same_bits<uint64_t>(x); }
static inline double from_bits(uint64_t b) { return same_bits<double>(b); }
static inline bool is_set(double m) { return bits_of(m) >> 63; }

#define EACH(expr)                                                                                                     \
    lanes r;                                                                                                           \
    for (int l = 0; l < LANES; l++)                                                                                    \
        r.d[l] = (expr);                                                                                               \
    return r

static inline lanes all(double x) { EACH(x); }
static inline lanes zero() { return all(0.0); }
static inline lanes all_set() { return all(from_bits(~(uint64_t)0)); }
static inline lanes load(const double *p) { EACH(p[l]); }
static inline void store(double *p, lanes a) { std::memcpy(p, a.d, sizeof a.d); }
static inline lanes vabs(lanes x) { EACH(std::fabs(x.d[l])); }
static inline lanes add(lanes a, lanes b) { EACH(a.d[l] + b.d[l]); }
static inline lanes sub(lanes a, lanes b) { EACH(a.d[l] - b.d[l]); }
static inline lanes mul(lanes a, lanes b) { EACH(a.d[l] * b.d[l]); }
// A zero divisor gives the IEEE infinity (NaN for 0 / 0) on purpose, as
// the division instructions of the other layers do: every lane where it
// happens is cleared by the test that reads the quotient (a room or a
// length not above 0), so the sanitizer's check is off for the quotients.
#define IEEE_QUOTIENT __attribute__((no_sanitize("float-divide-by-zero")))
IEEE_QUOTIENT static inline lanes div(lanes a, lanes b) { EACH(a.d[l] / b.d[l]); }
static inline lanes mul_add(lanes a, lanes b, lanes c) { return add(mul(a, b), c); }
static inline lanes vsqrt(lanes a) { EACH(std::sqrt(a.d[l])); }
// As minpd and maxpd: the second operand where either is NaN or both are
// zeros.
static inline lanes vmin(lanes a, lanes b) { EACH(a.d[l] < b.d[l] ? a.d[l] : b.d[l]); }
static inline lanes vmax(lanes a, lanes b) { EACH(a.d[l] > b.d[l] ? a.d[l] : b.d[l]); }
static inline lanes negate(lanes a) { EACH(from_bits(bits_of(a.d[l]) ^ (uint64_t)1 << 63)); }
static inline lanes sign_of(lanes a) { EACH(from_bits(bits_of(a.d[l]) & (uint64_t)1 << 63)); }
static inline lanes lanes_or(lanes a, lanes b) { EACH(from_bits(bits_of(a.d[l]) | bits_of(b.d[l]))); }
static inline lanes lanes_and(lanes a, lanes b) { EACH(from_bits(bits_of(a.d[l]) & bits_of(b.d[l]))); }
// Ordered comparisons: a NaN lane compares false, so a test that must
// hold for a decision fails there.  (A choice between two doubles, not a
// bool widened to 64 bits: GCC turns only the first into vector compares
// on x86-64's SSE2.)
static inline lanes lt(lanes a, lanes b)
{
    const double set = from_bits(~(uint64_t)0);
    EACH(a.d[l] < b.d[l] ? set : 0.0);
}
static inline lanes le(lanes a, lanes b)
{
    const double set = from_bits(~(uint64_t)0);
    EACH(a.d[l] <= b.d[l] ? set : 0.0);
}
static inline lanes select(lanes mask, lanes if_set, lanes if_clear)
{
    EACH(from_bits((bits_of(mask.d[l]) & bits_of(if_set.d[l])) | (~bits_of(mask.d[l]) & bits_of(if_clear.d[l]))));
}
// Each double rounded to float (to nearest, an infinity beyond the float
// range), widened back exactly.
static inline lanes to_float(lanes a) { EACH((double)(float)a.d[l]); }
static inline int mask_bits(lanes m)
{
    int bits = 0;
    for (int l = 0; l < LANES; l++)
        bits |= (int)is_set(m.d[l]) << l;
    return bits;
}
static inline void keep(okay &ok, lanes condition) { ok.wide = lanes_and(ok.wide, condition); }
static inline okay all_okay() { return okay{all_set()}; }
// The lanes decided throughout, one bit each.
static inline int okay_bits(const okay &ok) { return mask_bits(ok.wide); }

// A correctly rounded quotient: within u of 1/x (relative) while 1/x is a
// normal double, 0 < x < 2^1022; infinite at 0.
IEEE_QUOTIENT static inline lanes reciprocal_estimate(lanes x) { EACH(1.0 / x.d[l]); }

// Two correct roundings: within 2.1u of 1/sqrt(x) for 0 < x < 2^1022.
IEEE_QUOTIENT static inline lanes inverse_sqrt_estimate(lanes x) { EACH(1.0 / std::sqrt(x.d[l])); }

// float(lo) widened, keeping in ok the lanes where lo and hi round to the
// same float bit for bit: equal and of one sign (a zero's included), and
// not NaN (which the AVX2 layer passes on, to be caught by a later test).
static inline lanes floats_agreeing(lanes lo, lanes hi, okay &ok)
{
    const lanes flo = to_float(lo), fhi = to_float(hi);
    const double set = from_bits(~(uint64_t)0);
    lanes same;
    for (int l = 0; l < LANES; l++) {
        const bool one_sign = std::copysign(1.0, flo.d[l]) == std::copysign(1.0, fhi.d[l]);
        same.d[l] = flo.d[l] == fhi.d[l] ? (one_sign ? set : 0.0) : 0.0;
    }
    keep(ok, same);
    return flo;
}

// f = float(x), widened, and the midpoints between f and the floats just
// below and above it (those whose bit patterns are one less and one more:
// the neighbours where f is positive and finite).
static inline lanes float_and_midpoints(lanes x, lanes &m_lo, lanes &m_hi)
{
    lanes f;
    for (int l = 0; l < LANES; l++) {
        const float r = (float)x.d[l];
        f.d[l] = r;
        m_lo.d[l] = ((double)r + same_bits<float>(same_bits<uint32_t>(r) - 1)) * 0.5;
        m_hi.d[l] = ((double)r + same_bits<float>(same_bits<uint32_t>(r) + 1)) * 0.5;
    }
    return f;
}

// The truncation toward zero of x, INT32_MIN for NaN and for everything
// outside (-2^31 - 1, 2^31): cvttpd2dq's answer, with the conversion
// itself guarded: a value out of range is replaced by -2^31 before it.
static inline int32_t truncate_or_min(double x)
{
    const double above_min = x > -2147483649.0 ? x : -2147483648.0;
    return (int32_t)(above_min < 2147483648.0 ? above_min : -2147483648.0);
}

// The truncations toward zero of lo, keeping in ok the lanes where lo and
// hi truncate alike and in range: two equal truncations count only when
// they are not INT32_MIN.  (Compared widened back to double, exactly.)
static inline ints truncations_agreeing(lanes lo, lanes hi, okay &ok)
{
    ints t;
    lanes same;
    const double set = from_bits(~(uint64_t)0);
    for (int l = 0; l < LANES; l++) {
        const int32_t tlo = truncate_or_min(lo.d[l]), thi = truncate_or_min(hi.d[l]);
        const double dlo = tlo, dhi = thi;
        same.d[l] = dlo == dhi ? (dlo != -2147483648.0 ? set : 0.0) : 0.0;
        t.i[l] = tlo;
    }
    keep(ok, same);
    return t;
}

static inline ints no_ints() { return ints{}; }

// Eight cells packed as the grid holds them, u low, 0 for a miss.
static inline void store_cells(uint32_t *words, lanes hit, ints u, ints v)
{
    for (int l = 0; l < LANES; l++)
        words[l] = is_set(hit.d[l]) ? ((uint32_t)u.i[l] & 0xFFFF) | (uint32_t)v.i[l] << 16 : 0;
}

#undef EACH
#undef IEEE_QUOTIENT

} // namespace VECTOR_NS
