// soft_ext: the x87 80-bit extended format in integer arithmetic, for the
// machines whose long double is something else (binary128 on ARM64, none at
// all in WebAssembly).  The casters' rounding points decide integer texture
// coordinates, so every result here is the one the x87 gives with precision
// control at 64 bits and round to nearest even: the same bits, denormals,
// signed zeros, infinities and NaN payloads included.
//
// Layout: the x87 memory image, 64-bit significand with an explicit integer
// bit, then sign and 15-bit exponent (bias 16383).  Only canonical encodings
// are made here; the unnormals and pseudo-denormals the x87 can load are
// never produced and not looked for.
#pragma once

#include <cfloat>
#include <cstdint>
#include <type_traits>

namespace soft80 {

typedef unsigned __int128 u128;

constexpr int BIAS = 16383;
constexpr int EXP_ALL_ONES = 0x7FFF;
constexpr uint64_t INT_BIT = 1ull << 63;
constexpr uint64_t QUIET_BIT = 1ull << 62;

// A value in working form: sign, biased exponent and a significand whose top
// bit is set, the value being sig / 2^63 * 2^(exp - BIAS).  exp may be below
// 1 (a denormal brought to normal form) or above 0x7FFE before rounding.
struct parts {
    bool sign;
    int exp;
    uint64_t sig;
};

// The 128-bit steps that are not inline everywhere.  x86-64 and ARM64
// multiply 64 by 64 bits into 128 and shift 128-bit values in a few
// instructions; on wasm32 each is a library call, so there they are spelled
// out on 64-bit halves (SOFT80_HALVES asks for the halves anywhere, for the
// tests).  Sums, differences, comparisons and shifts by constants are inline
// everywhere.
#if (defined(__x86_64__) || defined(__aarch64__)) && !defined(SOFT80_HALVES)
#define SOFT80_WIDE_NATIVE 1
#endif

constexpr u128 wide(uint64_t hi, uint64_t lo) { return (u128)hi << 64 | lo; }

constexpr u128 mul_64x64(uint64_t a, uint64_t b)
{
#ifdef SOFT80_WIDE_NATIVE
    return (u128)a * b;
#else
    const uint64_t a0 = (uint32_t)a, a1 = a >> 32, b0 = (uint32_t)b, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // At most 3 (2^32 - 1): no carry lost.
    const uint64_t mid = (p00 >> 32) + (uint32_t)p01 + (uint32_t)p10;
    return wide(p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), mid << 32 | (uint32_t)p00);
#endif
}

// x << n and x >> n for n in 0..127.
constexpr u128 shl(u128 x, int n)
{
#ifdef SOFT80_WIDE_NATIVE
    return x << n;
#else
    const uint64_t hi = (uint64_t)(x >> 64), lo = (uint64_t)x;
    if (n >= 64)
        return wide(lo << (n - 64), 0);
    if (n == 0)
        return x;
    return wide(hi << n | lo >> (64 - n), lo << n);
#endif
}

constexpr u128 shr(u128 x, int n)
{
#ifdef SOFT80_WIDE_NATIVE
    return x >> n;
#else
    const uint64_t hi = (uint64_t)(x >> 64), lo = (uint64_t)x;
    if (n >= 64)
        return hi >> (n - 64);
    if (n == 0)
        return x;
    return wide(hi >> n, lo >> n | hi << (64 - n));
#endif
}

constexpr int clz128(u128 x)
{
    const uint64_t hi = (uint64_t)(x >> 64);
    return hi ? __builtin_clzll(hi) : 64 + __builtin_clzll((uint64_t)x);
}

// x >> n with every bit shifted out kept as a sticky 1 in bit 0, so that a
// later rounding still sees "more than nothing" below the kept bits.
constexpr u128 shift_right_sticky(u128 x, int n)
{
    if (n <= 0)
        return x;
    if (n >= 128)
        return x != 0;
    return shr(x, n) | (shl(x, 128 - n) != 0);
}

}  // namespace soft80

class soft_ext {
public:
    uint64_t mant;
    uint16_t sign_exp;

private:
    // The member templates come first: clang evaluates a call of one in a
    // constant expression only if its definition precedes the caller's.
    template <typename Bits, int MANT, int EXPB>
    static constexpr soft_ext from_ieee(Bits bits)
    {
        const int max_exp = (1 << EXPB) - 1;
        const int ieee_bias = (1 << (EXPB - 1)) - 1;
        const bool s = bits >> (MANT + EXPB);
        const int e = (int)(bits >> MANT) & max_exp;
        const uint64_t frac = (uint64_t)bits & ((1ull << MANT) - 1);
        const uint16_t sign_bit = (uint16_t)(s << 15);
        if (e == max_exp) {
            if (frac == 0)
                return infinity(s);
            const uint64_t payload = frac << (63 - MANT);
            return from_bits(sign_bit | soft80::EXP_ALL_ONES, soft80::INT_BIT | soft80::QUIET_BIT | payload);
        }
        if (e == 0) {
            if (frac == 0)
                return from_bits(sign_bit, 0);
            // frac * 2^(1 - ieee_bias - MANT), normalised.
            const int shift = __builtin_clzll(frac);
            return from_bits(sign_bit | (uint16_t)(soft80::BIAS - ieee_bias + 1 + 63 - MANT - shift), frac << shift);
        }
        return from_bits(sign_bit | (uint16_t)(e - ieee_bias + soft80::BIAS), soft80::INT_BIT | frac << (63 - MANT));
    }

    template <typename T>
    static constexpr bool is_negative(T v)
    {
        if constexpr (std::is_signed<T>::value)
            return v < 0;
        else
            return false;
    }
    template <typename T>
    static constexpr uint64_t magnitude(T v)
    {
        return is_negative(v) ? 0 - (uint64_t)v : (uint64_t)v;
    }

    // The bits of the IEEE format with MANT fraction and EXPB exponent bits.
    template <int MANT, int EXPB>
    constexpr uint64_t to_ieee() const
    {
        const int max_exp = (1 << EXPB) - 1;
        const int ieee_bias = (1 << (EXPB - 1)) - 1;
        const uint64_t sign_bit = (uint64_t)sign() << (MANT + EXPB);
        if (exp_field() == soft80::EXP_ALL_ONES) {
            if (!is_nan())
                return sign_bit | (uint64_t)max_exp << MANT;
            // The x87 keeps the payload's top bits and quiets the NaN.
            const uint64_t frac = (mant & ~soft80::INT_BIT) >> (63 - MANT);
            return sign_bit | (uint64_t)max_exp << MANT | frac | 1ull << (MANT - 1);
        }
        if (is_zero())
            return sign_bit;
        const soft80::parts p = unpack();
        const int e = p.exp - soft80::BIAS + ieee_bias;
        if (e >= max_exp)
            return sign_bit | (uint64_t)max_exp << MANT;
        // Keep MANT + 1 bits (fewer for a denormal result) and round once.  The
        // integer bit lands on the exponent field's lowest bit, so a carry out
        // of the fraction steps the exponent, up to infinity, by itself.
        const int shift = 63 - MANT + (e < 1 ? 1 - e : 0);
        const uint64_t base = e < 1 ? 0 : (uint64_t)(e - 1) << MANT;
        if (shift > 64)
            return sign_bit;
        const uint64_t kept = shift < 64 ? p.sig >> shift : 0;
        const uint64_t rest = shift < 64 ? p.sig & ((1ull << shift) - 1) : p.sig;
        const uint64_t half = 1ull << (shift - 1);
        const bool up = rest > half || (rest == half && (kept & 1));
        return sign_bit | (base + kept + up);
    }

public:
    soft_ext() = default;

    // Exact, as the x87 loads them: a float or double denormal becomes an
    // extended normal, a signalling NaN is quieted.
    constexpr soft_ext(float f) : soft_ext(from_ieee<uint32_t, 23, 8>(__builtin_bit_cast(uint32_t, f))) {}
    constexpr soft_ext(double d) : soft_ext(from_ieee<uint64_t, 52, 11>(__builtin_bit_cast(uint64_t, d))) {}
    // Every integer of up to 64 bits is exact.
    template <typename T, typename std::enable_if<std::is_integral<T>::value, int>::type = 0>
    constexpr soft_ext(T v) : soft_ext(from_integer(is_negative(v), magnitude(v)))
    {
    }
    // A long double literal: exact where long double is the x87 format or
    // double, rounded to nearest even from binary128.
    constexpr soft_ext(long double v) : soft_ext(from_long_double(v)) {}

    // binary128 shares the x87's exponent range and bias, so only the
    // significand is rounded, from 113 bits to 64.
    static constexpr soft_ext from_binary128(soft80::u128 bits);

    static constexpr soft_ext from_bits(uint16_t sign_exp, uint64_t mant)
    {
        soft_ext r{};
        r.mant = mant;
        r.sign_exp = sign_exp;
        return r;
    }
    static constexpr soft_ext infinity(bool sign)
    {
        return from_bits((uint16_t)(sign << 15 | soft80::EXP_ALL_ONES), soft80::INT_BIT);
    }
    // The x87's "real indefinite", the result of every invalid operation.
    static constexpr soft_ext default_nan() { return from_bits(0xFFFF, soft80::INT_BIT | soft80::QUIET_BIT); }

    constexpr bool sign() const { return sign_exp >> 15; }
    constexpr int exp_field() const { return sign_exp & 0x7FFF; }
    constexpr bool is_nan() const { return exp_field() == soft80::EXP_ALL_ONES && (mant << 1) != 0; }
    constexpr bool is_inf() const { return exp_field() == soft80::EXP_ALL_ONES && (mant << 1) == 0; }
    constexpr bool is_zero() const { return mant == 0 && exp_field() == 0; }
    // Normal and finite: exponent field in 1..0x7FFE.
    constexpr bool is_normal() const { return (uint16_t)(exp_field() - 1) < soft80::EXP_ALL_ONES - 1; }

    // A normal value in working form, as it is.
    constexpr soft80::parts normal_parts() const { return soft80::parts{sign(), exp_field(), mant}; }

    // Finite and nonzero, in working form (a denormal is normalised).
    constexpr soft80::parts unpack() const
    {
        if (exp_field() != 0)
            return normal_parts();
        const int shift = __builtin_clzll(mant);
        return soft80::parts{sign(), 1 - shift, mant << shift};
    }

    // Round to nearest even, as the x87 stores to float or double.
    explicit constexpr operator float() const { return __builtin_bit_cast(float, (uint32_t)to_ieee<23, 8>()); }
    explicit constexpr operator double() const { return __builtin_bit_cast(double, to_ieee<52, 11>()); }
    // Truncation toward zero as fisttp does it: NaN, infinities and values
    // out of range give the "integer indefinite", the most negative integer.
    explicit constexpr operator int64_t() const { return truncate(63); }
    explicit constexpr operator int() const { return (int)truncate(31); }

    constexpr soft_ext &operator+=(soft_ext b);
    constexpr soft_ext &operator-=(soft_ext b);
    constexpr soft_ext &operator*=(soft_ext b);
    constexpr soft_ext &operator/=(soft_ext b);

private:
    static constexpr soft_ext from_integer(bool negative, uint64_t magnitude)
    {
        if (magnitude == 0)
            return from_bits(0, 0);
        const int shift = __builtin_clzll(magnitude);
        return from_bits((uint16_t)(negative << 15 | (soft80::BIAS + 63 - shift)), magnitude << shift);
    }

    static constexpr soft_ext from_long_double(long double v)
    {
#if LDBL_MANT_DIG == 64
        // The same image; the 6 bytes of padding land in soft_ext's padding.
        return __builtin_bit_cast(soft_ext, v);
#elif LDBL_MANT_DIG == 53
        return soft_ext((double)v);
#elif LDBL_MANT_DIG == 113
        return from_binary128(__builtin_bit_cast(soft80::u128, v));
#else
#error "no conversion from this long double format"
#endif
    }

    constexpr int64_t truncate(int magnitude_bits) const
    {
        const int64_t indefinite = (int64_t)(~0ull << magnitude_bits);
        if (exp_field() == soft80::EXP_ALL_ONES)
            return indefinite;
        if (is_zero())
            return 0;
        const soft80::parts p = unpack();
        const int k = p.exp - soft80::BIAS;
        if (k < 0)
            return 0;
        if (k >= magnitude_bits)
            // -2^magnitude_bits itself is representable and is the same bits.
            return indefinite;
        const uint64_t magnitude = p.sig >> (63 - k);
        return p.sign ? (int64_t)(0 - magnitude) : (int64_t)magnitude;
    }
};

static_assert(sizeof(soft_ext) == 16, "soft_ext is the x87 memory image with its padding");
static_assert(std::is_trivially_copyable<soft_ext>::value, "soft_ext is plain data");

namespace soft80 {

inline constexpr soft_ext pack(bool sign, int exp_field, uint64_t mant)
{
    return soft_ext::from_bits((uint16_t)(sign << 15 | exp_field), mant);
}

// Round sig (top bit set, value sig / 2^127 * 2^(exp - BIAS)) to 64 bits,
// nearest even.  A result below the normal range is shifted into the
// denormal form first and rounded once there, as the x87 does with underflow
// masked; one that reaches exponent 0x7FFF becomes infinity.
[[gnu::cold, gnu::noinline]] constexpr soft_ext round_pack_outside(bool sign, int exp, u128 sig)
{
    if (exp >= EXP_ALL_ONES)
        return soft_ext::infinity(sign);
    sig = shift_right_sticky(sig, 1 - exp);
    uint64_t hi = (uint64_t)(sig >> 64);
    const uint64_t lo = (uint64_t)sig;
    if (lo > INT_BIT || (lo == INT_BIT && (hi & 1)))
        hi++;  // cannot wrap: the top bit was shifted out
    // A denormal that rounds up into bit 63 is the smallest normal.
    return pack(sign, (int)(hi >> 63), hi);
}

constexpr soft_ext round_pack(bool sign, int exp, u128 sig)
{
    if (__builtin_expect(exp < 1 || exp >= EXP_ALL_ONES, 0))
        return round_pack_outside(sign, exp, sig);
    uint64_t hi = (uint64_t)(sig >> 64);
    const uint64_t lo = (uint64_t)sig;
    if (lo > INT_BIT || (lo == INT_BIT && (hi & 1))) {
        hi++;
        if (hi == 0) {
            // Carry out of the significand: 1.111...1 rounded up is 2.
            hi = INT_BIT;
            if (++exp == EXP_ALL_ONES)
                return soft_ext::infinity(sign);
        }
    }
    return pack(sign, exp, hi);
}

// The hot paths take two normal operands; the rest goes to the slow paths.
constexpr bool both_normal(soft_ext a, soft_ext b)
{
    return __builtin_expect(a.is_normal() && b.is_normal(), 1);
}

// The NaN result of an operation with a NaN operand, by the x87's rule: a
// NaN operand is returned quieted; of two, a quiet one before a signalling
// one, then the larger significand, then the positive sign.
constexpr soft_ext propagate_nan(soft_ext a, soft_ext b)
{
    const soft_ext qa = soft_ext::from_bits(a.sign_exp, a.mant | QUIET_BIT);
    const soft_ext qb = soft_ext::from_bits(b.sign_exp, b.mant | QUIET_BIT);
    if (!a.is_nan())
        return qb;
    if (!b.is_nan())
        return qa;
    const bool quiet_a = a.mant & QUIET_BIT, quiet_b = b.mant & QUIET_BIT;
    if (quiet_a != quiet_b)
        return quiet_a ? qa : qb;
    if (a.mant != b.mant)
        return a.mant > b.mant ? qa : qb;
    return a.sign() ? qb : qa;
}

constexpr soft_ext add_parts(parts a, parts b)
{
    // a takes the larger magnitude; its sign is the result's unless the
    // difference is exactly zero.
    if (a.exp < b.exp || (a.exp == b.exp && a.sig < b.sig)) {
        const parts t = a;
        a = b;
        b = t;
    }
    // Both at bits 126..63: bit 127 takes the carry of a sum, the 63 bits
    // below keep an aligned b exact up to a shift of 63 and the rest sticky.
    // For a difference, a shift of 2 or more leaves at most 2 bits to
    // renormalise, so the sticky bit stays far below the rounding point;
    // a shift of 0 or 1 is exact however far the result renormalises.
    const u128 A = (u128)a.sig << 63;
    const u128 B = shift_right_sticky((u128)b.sig << 63, a.exp - b.exp);
    const u128 S = a.sign == b.sign ? A + B : A - B;
    if (S == 0)
        return soft_ext::from_bits(0, 0);  // x - x is +0 in round to nearest
    const int lz = clz128(S);
    return round_pack(a.sign, a.exp + 1 - lz, shl(S, lz));
}

[[gnu::noinline]] constexpr soft_ext add_special(soft_ext a, soft_ext b, bool b_sign)
{
    if (a.is_nan() || b.is_nan())
        return propagate_nan(a, b);
    if (a.is_inf()) {
        if (b.is_inf() && a.sign() != b_sign)
            return soft_ext::default_nan();
        return a;
    }
    if (b.is_inf())
        return soft_ext::infinity(b_sign);
    if (b.is_zero()) {
        if (a.is_zero())
            return soft_ext::from_bits((uint16_t)((a.sign() & b_sign) << 15), 0);
        return a;
    }
    if (a.is_zero())
        return soft_ext::from_bits((uint16_t)(b_sign << 15 | b.exp_field()), b.mant);
    parts pb = b.unpack();
    pb.sign = b_sign;
    return add_parts(a.unpack(), pb);
}

// a + b with b's sign taken as b_sign: the one body of + and -.
constexpr soft_ext add_signed(soft_ext a, soft_ext b, bool b_sign)
{
    if (both_normal(a, b))
        return add_parts(a.normal_parts(), parts{b_sign, b.exp_field(), b.mant});
    return add_special(a, b, b_sign);
}

constexpr soft_ext mul_parts(parts a, parts b)
{
    // [2^126, 2^128): at most one bit to renormalise, and exact.
    u128 P = mul_64x64(a.sig, b.sig);
    int exp = a.exp + b.exp - BIAS + 1;
    if (!(P >> 127)) {
        P <<= 1;
        exp--;
    }
    return round_pack(a.sign != b.sign, exp, P);
}

[[gnu::noinline]] constexpr soft_ext mul_special(soft_ext a, soft_ext b)
{
    const bool sign = a.sign() != b.sign();
    if (a.is_nan() || b.is_nan())
        return propagate_nan(a, b);
    if (a.is_inf() || b.is_inf()) {
        if (a.is_zero() || b.is_zero())
            return soft_ext::default_nan();
        return soft_ext::infinity(sign);
    }
    if (a.is_zero() || b.is_zero())
        return pack(sign, 0, 0);
    return mul_parts(a.unpack(), b.unpack());
}

constexpr soft_ext mul(soft_ext a, soft_ext b)
{
    if (both_normal(a, b))
        return mul_parts(a.normal_parts(), b.normal_parts());
    return mul_special(a, b);
}

#if defined(__x86_64__)
// One divq, where the portable 128-bit division would be a library call.
inline uint64_t divq(uint64_t hi, uint64_t lo, uint64_t d, uint64_t &rem)
{
    uint64_t q;
    __asm__("divq %4" : "=a"(q), "=d"(rem) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    return q;
}
#endif

// (hi:lo) / d for hi < d and d's top bit set: the quotient fits 64 bits.
// Without divq, two steps of 32-bit digits (long division as in Knuth's
// algorithm D), each digit estimated from the divisor's top half and
// corrected at most twice: the library's 128-bit division is far slower.
constexpr uint64_t div_128_by_64(uint64_t hi, uint64_t lo, uint64_t d, uint64_t &rem)
{
#if defined(__x86_64__) && !defined(SOFT80_HALVES)
    if (!__builtin_is_constant_evaluated())
        return divq(hi, lo, d, rem);
#endif
    const uint64_t base = 1ull << 32;
    const uint64_t d1 = d >> 32, d0 = (uint32_t)d;
    const uint64_t n1 = lo >> 32, n0 = (uint32_t)lo;
    uint64_t q1 = hi / d1, r = hi - q1 * d1;
    while (q1 >= base || q1 * d0 > (r << 32 | n1)) {
        q1--;
        r += d1;
        if (r >= base)
            break;
    }
    const uint64_t mid = (hi << 32 | n1) - q1 * d;  // the partial remainder, below d
    uint64_t q0 = mid / d1;
    r = mid - q0 * d1;
    while (q0 >= base || q0 * d0 > (r << 32 | n0)) {
        q0--;
        r += d1;
        if (r >= base)
            break;
    }
    rem = (mid << 32 | n0) - q0 * d;
    return q1 << 32 | q0;
}

// Below the 64 kept bits a rounding needs to know only whether the rest is
// zero and whether it is above half, even after a further shift into the
// denormal range.  Neither a quotient nor a square root can fall exactly
// half way between 64-bit significands, so these 64 bits stand for the rest.
constexpr uint64_t tail_of(bool nonzero, bool above_half)
{
    if (!nonzero)
        return 0;
    return above_half ? INT_BIT | QUIET_BIT : QUIET_BIT;
}

constexpr soft_ext div_parts(parts a, parts b)
{
    // The quotient of the significands is in (1/2, 2); a numerator shifted
    // by 63 or 64 puts it in [2^63, 2^64).
    const bool small = a.sig < b.sig;
    const int exp = a.exp - b.exp + BIAS - small;
    const uint64_t hi = small ? a.sig : a.sig >> 1;
    const uint64_t lo = small ? 0 : a.sig << 63;
    uint64_t r = 0;
    const uint64_t q = div_128_by_64(hi, lo, b.sig, r);
    // q + 1/2 would need b.sig (2q + 1) = a.sig 2^64 or 2^65: an odd factor
    // times b.sig's at most 63 factors of two cannot give that.  r < b.sig,
    // so 2r fits 65 bits.
    const uint64_t tail = tail_of(r != 0, (u128)r << 1 > b.sig);
    return round_pack(a.sign != b.sign, exp, (u128)q << 64 | tail);
}

[[gnu::noinline]] constexpr soft_ext div_special(soft_ext a, soft_ext b)
{
    const bool sign = a.sign() != b.sign();
    if (a.is_nan() || b.is_nan())
        return propagate_nan(a, b);
    if (a.is_inf())
        return b.is_inf() ? soft_ext::default_nan() : soft_ext::infinity(sign);
    if (b.is_inf())
        return pack(sign, 0, 0);
    if (b.is_zero())
        return a.is_zero() ? soft_ext::default_nan() : soft_ext::infinity(sign);
    if (a.is_zero())
        return pack(sign, 0, 0);
    return div_parts(a.unpack(), b.unpack());
}

constexpr soft_ext div(soft_ext a, soft_ext b)
{
    if (both_normal(a, b))
        return div_parts(a.normal_parts(), b.normal_parts());
    return div_special(a, b);
}

// floor(sqrt(M)) for M in [2^126, 2^128).  A double square root of M's top
// bits is within about 2^13 of it; one Newton step taken in double from the
// exact integer residue lands within 1 (the step overshoots by less than
// 2^-30 and its truncation toward zero costs at most 1), and one exact step
// either way ends it.  Only signed conversions: the unsigned ones branch.
inline uint64_t isqrt_128(u128 M)
{
    // sqrt(M) / 2 < 2^63, and kept below it when the double rounds up.
    const double half = __builtin_fmin(__builtin_sqrt((double)(int64_t)(M >> 66)) * 4294967296.0,
                                       9223372036854774784.0);
    uint64_t q = (uint64_t)(int64_t)half << 1;
    // |M - q^2| < 2^79: its top converts to double closely enough.
    const __int128 residue = (__int128)(M - mul_64x64(q, q));
    q += (uint64_t)(int64_t)((double)(int64_t)(residue >> 32) * 1073741824.0 / half);
    const __int128 r = (__int128)(M - mul_64x64(q, q));
    return q - (r < 0) + (r > (__int128)2 * q);
}

inline soft_ext sqrt_parts(parts a)
{
    // value = sig * 2^(k - 63); an even power goes out of the square root,
    // the odd remainder stays in M, which fills 127 or 128 bits.
    const int k = a.exp - BIAS;
    const u128 M = shl(a.sig, 63 + (k & 1));
    const uint64_t q = isqrt_128(M);
    const u128 r = M - mul_64x64(q, q);
    // sqrt(M) is never exactly q + 1/2 (its square is no integer), and it
    // is above iff M > q^2 + q, that is r > q.
    const uint64_t tail = tail_of(r != 0, r > q);
    return round_pack(false, (k >> 1) + BIAS, (u128)q << 64 | tail);
}

[[gnu::noinline]] inline soft_ext sqrt_special(soft_ext a)
{
    if (a.is_nan())
        return propagate_nan(a, a);
    if (a.is_zero())
        return a;  // sqrt(-0) is -0
    if (a.sign())
        return soft_ext::default_nan();
    if (a.is_inf())
        return a;
    return sqrt_parts(a.unpack());
}

inline soft_ext sqrt(soft_ext a)
{
    if (__builtin_expect(a.is_normal() && !a.sign(), 1))
        return sqrt_parts(a.normal_parts());
    return sqrt_special(a);
}

// The magnitude's order is the order of (exponent field, significand) for
// canonical encodings, denormals below normals.
inline constexpr u128 magnitude_key(soft_ext a)
{
    return (u128)(a.sign_exp & 0x7FFF) << 64 | a.mant;
}

// -1, 0, 1 for a < b, a == b, a > b; 2 if unordered.
inline constexpr int compare(soft_ext a, soft_ext b)
{
    if (a.is_nan() || b.is_nan())
        return 2;
    if (a.is_zero() && b.is_zero())
        return 0;
    const u128 ka = magnitude_key(a), kb = magnitude_key(b);
    if (a.sign() != b.sign())
        return a.sign() ? -1 : 1;
    if (ka == kb)
        return 0;
    return (ka < kb) != a.sign() ? -1 : 1;
}

}  // namespace soft80

constexpr soft_ext soft_ext::from_binary128(soft80::u128 bits)
{
    const bool s = (bool)(bits >> 127);
    const int e = (int)(bits >> 112) & 0x7FFF;
    const soft80::u128 frac = bits & (((soft80::u128)1 << 112) - 1);
    if (e == soft80::EXP_ALL_ONES) {
        if (frac == 0)
            return infinity(s);
        return soft80::pack(s, e, soft80::INT_BIT | soft80::QUIET_BIT | (uint64_t)(frac >> 49));
    }
    if (e == 0 && frac == 0)
        return soft80::pack(s, 0, 0);
    // A denormal's value is frac * 2^(1 - BIAS - 112): the same as exponent 1
    // without the integer bit, which the x87's denormals share.
    const soft80::u128 sig = e == 0 ? frac : frac | (soft80::u128)1 << 112;
    const int exp = e == 0 ? 1 : e;
    // The integer bit at 112 goes to 127; exp drops by each further place.
    const int lz = soft80::clz128(sig);
    return soft80::round_pack(s, exp - (lz - 15), soft80::shl(sig, lz));
}


constexpr soft_ext operator+(soft_ext a, soft_ext b) { return soft80::add_signed(a, b, b.sign()); }
constexpr soft_ext operator-(soft_ext a, soft_ext b) { return soft80::add_signed(a, b, !b.sign()); }
constexpr soft_ext operator*(soft_ext a, soft_ext b) { return soft80::mul(a, b); }
constexpr soft_ext operator/(soft_ext a, soft_ext b) { return soft80::div(a, b); }
// The x87's fchs and fabs: the sign bit alone, NaNs included.
inline constexpr soft_ext operator-(soft_ext a) { return soft_ext::from_bits(a.sign_exp ^ 0x8000, a.mant); }
inline constexpr soft_ext soft_abs(soft_ext a) { return soft_ext::from_bits(a.sign_exp & 0x7FFF, a.mant); }
inline soft_ext soft_sqrt(soft_ext a) { return soft80::sqrt(a); }

constexpr soft_ext &soft_ext::operator+=(soft_ext b) { return *this = *this + b; }
constexpr soft_ext &soft_ext::operator-=(soft_ext b) { return *this = *this - b; }
constexpr soft_ext &soft_ext::operator*=(soft_ext b) { return *this = *this * b; }
constexpr soft_ext &soft_ext::operator/=(soft_ext b) { return *this = *this / b; }

inline constexpr bool operator<(soft_ext a, soft_ext b) { return soft80::compare(a, b) == -1; }
inline constexpr bool operator>(soft_ext a, soft_ext b) { return soft80::compare(a, b) == 1; }
inline constexpr bool operator<=(soft_ext a, soft_ext b) { return (unsigned)(soft80::compare(a, b) + 1) <= 1; }
inline constexpr bool operator>=(soft_ext a, soft_ext b) { return (unsigned)soft80::compare(a, b) <= 1; }
inline constexpr bool operator==(soft_ext a, soft_ext b) { return soft80::compare(a, b) == 0; }
inline constexpr bool operator!=(soft_ext a, soft_ext b) { return soft80::compare(a, b) != 0; }
