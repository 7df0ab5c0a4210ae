// soft_ext against the machine's own x87 long double, bit for bit: random
// operands drawn where faults hide (rounding ties, powers of two, the ends
// of the exponent range, denormals, signed zeros, infinities and NaNs), and
// tables of cases that each show one fault.  Only an x87 machine has the
// reference; elsewhere the tests skip.
#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/ext/soft_ext.h"

namespace {

#if LDBL_MANT_DIG == 64

soft_ext from_native(long double x)
{
    soft_ext r{};
    std::memcpy(&r.mant, &x, 8);
    std::memcpy(&r.sign_exp, reinterpret_cast<const char *>(&x) + 8, 2);
    return r;
}

long double to_native(soft_ext a)
{
    long double x = 0;
    std::memcpy(&x, &a.mant, 8);
    std::memcpy(reinterpret_cast<char *>(&x) + 8, &a.sign_exp, 2);
    return x;
}

// The x87's own truncations, defined for every input (C++'s casts are not
// outside the range): the "integer indefinite" for NaN and out of range.
int64_t fisttp64(long double x)
{
    int64_t r;
    __asm__("fisttpll %0" : "=m"(r) : "t"(x) : "st");
    return r;
}

int32_t fisttp32(long double x)
{
    int32_t r;
    __asm__("fisttpl %0" : "=m"(r) : "t"(x) : "st");
    return r;
}

using soft80::BIAS;
using soft80::INT_BIT;
using soft80::pack;
using soft80::QUIET_BIT;

std::string hex(soft_ext a)
{
    char s[40];
    std::snprintf(s, sizeof s, "%04x:%016" PRIx64, a.sign_exp, a.mant);
    return s;
}

std::string hex_float(double d)
{
    char s[40];
    std::snprintf(s, sizeof s, "%a", d);
    return s;
}

bool same(soft_ext a, soft_ext b)
{
    return a.mant == b.mant && a.sign_exp == b.sign_exp;
}

// Stops a random test after a few reported mismatches.
struct mismatches {
    int count = 0;
    bool full() const { return count >= 8; }
    void report(const std::string &what, const std::string &got, const std::string &want)
    {
        ADD_FAILURE() << what << ": got " << got << ", want " << want;
        count++;
    }
};

// Operands for the random tests.  Each draw picks one kind of value; the
// significands are biased toward the bit patterns that put a result on or
// next to a rounding tie, or one step from a power of two.
struct operands {
    std::mt19937_64 rng;

    explicit operands(uint64_t seed) : rng(seed) {}

    uint64_t bits() { return rng(); }
    int below(int n) { return (int)(rng() % (uint64_t)n); }

    uint64_t significand()
    {
        const int k = below(64);
        switch (below(6)) {
        case 0:
            return INT_BIT | bits();
        case 1:
            return INT_BIT | (bits() >> k << k);  // trailing zeros
        case 2:
            return INT_BIT | bits() | ((1ull << k) - 1);  // trailing ones
        case 3:
            return INT_BIT | 1ull << below(63) | 1ull << below(63);  // sparse
        case 4:
            return INT_BIT + (uint64_t)below(4);
        default:
            return ~0ull - (uint64_t)below(4);
        }
    }

    soft_ext value()
    {
        const bool s = bits() & 1;
        switch (below(16)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            return pack(s, 1 + below(0x7FFE), significand());
        case 5:
        case 6:
        case 7:
            return pack(s, BIAS - 70 + below(140), significand());
        case 8:
            return pack(s, 0x7FFE - below(70), significand());
        case 9:
            return pack(s, 1 + below(70), significand());
        case 10: {
            const uint64_t m = significand() >> (1 + below(63));
            return pack(s, 0, m ? m : 1);
        }
        case 11:
            return pack(s, 0, 0);
        case 12:
            switch (below(3)) {
            case 0:
                return soft_ext::infinity(s);
            case 1:
                return pack(s, 0x7FFF, INT_BIT | QUIET_BIT | bits() >> 2);
            default:
                return pack(s, 0x7FFF, INT_BIT | (bits() >> 2 | 1));  // signalling
            }
        case 13:
            return soft_ext((int64_t)below(2001) - 1000);
        case 14:
            return soft_ext(random_float());
        default:
            return soft_ext(random_double());
        }
    }

    // A second operand near the first in exponent and often in significand,
    // so that sums cancel, carry and tie; otherwise an independent one.
    soft_ext partner(soft_ext a)
    {
        if (below(2) || !a.is_normal())
            return value();
        const int e = a.exp_field() - below(70) + below(3);
        const uint64_t m = below(2) ? a.mant + (uint64_t)below(5) - 2 : significand();
        return pack(bits() & 1, e < 1 ? 1 : e > 0x7FFE ? 0x7FFE : e, m | INT_BIT);
    }

    float random_float()
    {
        uint32_t b = (uint32_t)bits();
        if (below(4) == 0)
            b &= 0x807FFFFF;  // denormal or zero
        else if (below(8) == 0)
            b |= 0x7F800000;  // infinity or NaN
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }

    double random_double()
    {
        uint64_t b = bits();
        if (below(4) == 0)
            b &= 0x800FFFFFFFFFFFFFull;
        else if (below(8) == 0)
            b |= 0x7FF0000000000000ull;
        double d;
        std::memcpy(&d, &b, 8);
        return d;
    }

    // A value whose bits below a float's or double's last kept bit sit on,
    // just above or just below the half, in the normal and denormal ranges
    // of both and around their overflow.
    soft_ext near_narrow_tie()
    {
        static const int centres[] = {0, -126, -149, 127, 128, -1022, -1074, 1023, 1024};
        const int e = BIAS + centres[below(9)] - 30 + below(60);
        const int cut = 63 - (below(2) ? 23 : 52) - below(40);
        uint64_t m = INT_BIT | bits();
        if (cut > 0) {
            const uint64_t half = 1ull << (cut - 1);
            m = (m >> cut << cut) | half;
            const int nudge = below(3);
            if (nudge == 1)
                m += 1;
            else if (nudge == 2)
                m -= 1;
        }
        return pack(bits() & 1, e, m | INT_BIT);
    }
};

struct binary_op {
    const char *name;
    soft_ext (*soft)(soft_ext, soft_ext);
    long double (*native)(long double, long double);
};

// Division by zero is one of the cases, answered by the x87 with infinity
// or NaN; the sanitized build must let the reference do it.
__attribute__((no_sanitize("float-divide-by-zero"))) long double native_divide(long double a, long double b)
{
    return a / b;
}

const binary_op BINARY_OPS[] = {
    {"+", [](soft_ext a, soft_ext b) { return a + b; }, [](long double a, long double b) { return a + b; }},
    {"-", [](soft_ext a, soft_ext b) { return a - b; }, [](long double a, long double b) { return a - b; }},
    {"*", [](soft_ext a, soft_ext b) { return a * b; }, [](long double a, long double b) { return a * b; }},
    {"/", [](soft_ext a, soft_ext b) { return a / b; }, native_divide},
};

// describe() names the case; it is called only for a mismatch.
template <typename Describe>
void check_result(mismatches &bad, Describe describe, soft_ext got, long double want)
{
    if (!same(got, from_native(want)))
        bad.report(describe(), hex(got), hex(from_native(want)));
}

TEST(SoftExtRandom, ArithmeticMatchesX87)
{
    for (const binary_op &op : BINARY_OPS) {
        operands gen(1234 + op.name[0]);
        mismatches bad;
        for (int i = 0; i < 500000 && !bad.full(); i++) {
            const soft_ext a = gen.value();
            const soft_ext b = gen.partner(a);
            check_result(bad, [&] { return hex(a) + " " + op.name + " " + hex(b); }, op.soft(a, b),
                         op.native(to_native(a), to_native(b)));
        }
    }
}

TEST(SoftExtRandom, SquareRootMatchesX87)
{
    operands gen(77);
    mismatches bad;
    for (int i = 0; i < 500000 && !bad.full(); i++) {
        soft_ext a = gen.value();
        if (i % 3 == 1) {
            // A square of 32 bits: the root is exact.
            a = soft_ext((uint64_t)(uint32_t)gen.bits() * (uint32_t)gen.bits() | 1);
        } else if (i % 3 == 2) {
            // q^2 + q: the root is just below q + 1/2, the nearest a
            // square root comes to a tie.
            const uint64_t q = (uint32_t)gen.bits() | 1;
            a = pack(false, BIAS - 16000 + gen.below(32000), INT_BIT);
            a = a * soft_ext(q * q + q);
        }
        check_result(bad, [&] { return "sqrt " + hex(a); }, soft_sqrt(a), __builtin_sqrtl(to_native(a)));
    }
}

TEST(SoftExtRandom, SignOperationsAndComparisonsMatchX87)
{
    operands gen(5);
    mismatches bad;
    for (int i = 0; i < 400000 && !bad.full(); i++) {
        const soft_ext a = gen.value();
        // Equal operands, and zeros against zeros, come often enough this way.
        const soft_ext b = i % 4 == 0 ? a : i % 4 == 1 ? -a : gen.partner(a);
        const long double x = to_native(a), y = to_native(b);
        check_result(bad, [&] { return "-" + hex(a); }, -a, -x);
        check_result(bad, [&] { return "abs " + hex(a); }, soft_abs(a), __builtin_fabsl(x));
        const bool got[6] = {a < b, a <= b, a == b, a != b, a > b, a >= b};
        const bool want[6] = {x < y, x <= y, x == y, x != y, x > y, x >= y};
        for (int k = 0; k < 6; k++) {
            if (got[k] != want[k])
                bad.report(hex(a) + " comparison " + std::to_string(k) + " with " + hex(b), std::to_string(got[k]),
                           std::to_string(want[k]));
        }
    }
}

std::string float_hex(uint64_t bits)
{
    char s[24];
    std::snprintf(s, sizeof s, "%" PRIx64, bits);
    return s;
}

TEST(SoftExtRandom, ConversionsToFloatAndDoubleMatchX87)
{
    operands gen(99);
    mismatches bad;
    for (int i = 0; i < 600000 && !bad.full(); i++) {
        const soft_ext a = i % 2 ? gen.value() : gen.near_narrow_tie();
        const long double x = to_native(a);
        const float fg = (float)a, fw = (float)x;
        const double dg = (double)a, dw = (double)x;
        uint32_t fgb, fwb;
        uint64_t dgb, dwb;
        std::memcpy(&fgb, &fg, 4);
        std::memcpy(&fwb, &fw, 4);
        std::memcpy(&dgb, &dg, 8);
        std::memcpy(&dwb, &dw, 8);
        if (fgb != fwb)
            bad.report("(float)" + hex(a), float_hex(fgb), float_hex(fwb));
        if (dgb != dwb)
            bad.report("(double)" + hex(a), float_hex(dgb), float_hex(dwb));
    }
}

TEST(SoftExtRandom, ExactConversionsInMatchX87)
{
    operands gen(3);
    mismatches bad;
    for (int i = 0; i < 300000 && !bad.full(); i++) {
        const float f = gen.random_float();
        const double d = gen.random_double();
        const int shift = gen.below(64);
        const int64_t s = (int64_t)gen.bits() >> shift;
        const uint64_t u = gen.bits() >> shift;
        const int n = (int)(s >> 32);
        check_result(bad, [&] { return "float " + hex_float(f); }, soft_ext(f), (long double)f);
        check_result(bad, [&] { return "double " + hex_float(d); }, soft_ext(d), (long double)d);
        check_result(bad, [&] { return "int64 " + std::to_string(s); }, soft_ext(s), (long double)s);
        check_result(bad, [&] { return "uint64 " + std::to_string(u); }, soft_ext(u), (long double)u);
        check_result(bad, [&] { return "int " + std::to_string(n); }, soft_ext(n), (long double)n);
    }
}

TEST(SoftExtRandom, TruncationMatchesFisttp)
{
    operands gen(11);
    mismatches bad;
    for (int i = 0; i < 300000 && !bad.full(); i++) {
        // Mostly within and around the 64-bit and 32-bit ranges.
        soft_ext a = gen.value();
        if (i % 4 != 0)
            a = pack(gen.bits() & 1, BIAS - 2 + gen.below(68), gen.significand());
        const long double x = to_native(a);
        if ((int64_t)a != fisttp64(x))
            bad.report("(int64_t)" + hex(a), std::to_string((int64_t)a), std::to_string(fisttp64(x)));
        if ((int)a != fisttp32(x))
            bad.report("(int)" + hex(a), std::to_string((int)a), std::to_string(fisttp32(x)));
    }
}

// Where long double is binary128 the literals come through from_binary128;
// the compiler's __float128 is that format, and its conversion to the x87
// format (rounding to nearest even) is the reference.
TEST(SoftExtRandom, Binary128LiteralsRoundAsTheCompilerDoes)
{
    operands gen(8);
    mismatches bad;
    for (int i = 0; i < 200000 && !bad.full(); i++) {
        soft80::u128 b;
        if (i % 2) {
            b = (soft80::u128)gen.bits() << 64 | gen.bits();
        } else {
            // An x87 value widened exactly, then bits below its last place
            // on, above or below the half.
            soft_ext a = gen.value();
            if (a.is_nan())
                a = soft_ext(1.0);
            const __float128 q = (__float128)to_native(a);
            std::memcpy(&b, &q, 16);
            if (a.exp_field() > 0 && !a.is_inf()) {
                const soft80::u128 half = (soft80::u128)1 << 48;
                b |= half;
                b += (soft80::u128)gen.below(3) - 1;
            }
        }
        __float128 q;
        std::memcpy(&q, &b, 16);
        if (__builtin_isnan(q))
            continue;  // no x87 operation is involved; payloads are a free choice
        check_result(bad, [&] { return "binary128 " + float_hex((uint64_t)(b >> 64)) + float_hex((uint64_t)b); },
                     soft_ext::from_binary128(b), (long double)q);
    }
}

// Cases that each show one fault, checked against the x87 too so that a
// wrong row cannot pass.  Hex literals: 0x1p-64L is 2^-64.
struct arithmetic_case {
    const char *what;
    char op;
    long double a, b, want;
};

const long double MAX = LDBL_MAX;  // 0x1.fffffffffffffffep16383L
const long double DEN_MIN = 0x1p-16445L;
const long double NORMAL_MIN = 0x1p-16382L;

const arithmetic_case ARITHMETIC_CASES[] = {
    {"tie goes to the even neighbour below", '+', 1.0L, 0x1p-64L, 1.0L},
    {"tie goes to the even neighbour above", '+', 1.0L + 0x1p-63L, 0x1p-64L, 1.0L + 0x1p-62L},
    {"sticky bit far below breaks the tie", '+', 1.0L, 0x1p-64L + 0x1p-127L, 1.0L + 0x1p-63L},
    {"borrow into a tie", '-', 1.0L, 0x1p-65L, 1.0L},
    {"carry out of the significand", '+', 2.0L - 0x1p-63L, 0x1p-64L, 2.0L},
    {"product carries out of the significand", '*', 8589934593.0L, 8589934591.0L, 0x1p66L},
    {"exact cancellation is +0", '-', 1.5L, 1.5L, 0.0L},
    {"exact cancellation of negatives is +0", '+', -1.5L, 1.5L, 0.0L},
    {"-0 + -0 is -0", '+', -0.0L, -0.0L, -0.0L},
    {"-0 - +0 is -0", '-', -0.0L, 0.0L, -0.0L},
    {"+0 + -0 is +0", '+', 0.0L, -0.0L, 0.0L},
    {"x + 0 keeps a denormal", '+', 3 * DEN_MIN, 0.0L, 3 * DEN_MIN},
    {"two denormals make the smallest normal", '+', NORMAL_MIN / 2, NORMAL_MIN / 2, NORMAL_MIN},
    {"normal minus normal falls into the denormals", '-', NORMAL_MIN * 1.5L, NORMAL_MIN, NORMAL_MIN / 2},
    {"half the smallest denormal ties to 0", '*', DEN_MIN, 0.5L, 0.0L},
    {"three quarters of it round up to it", '*', DEN_MIN, 0.75L, DEN_MIN},
    {"a denormal tie goes to the even count", '/', 3 * DEN_MIN, 2.0L, 2 * DEN_MIN},
    {"a denormal rounds up to the smallest normal", '*', NORMAL_MIN - DEN_MIN, 1.0L + 0x1p-63L, NORMAL_MIN},
    {"a negative product underflows to -0", '*', -DEN_MIN, 0x1p-2L, -0.0L},
    {"overflow rounds to infinity", '*', MAX, 2.0L, INFINITY},
    {"a tie at the top rounds to infinity", '+', MAX, 0x1p16319L, INFINITY},
    {"just below that tie stays finite", '+', MAX, 0x1.fffffffffffffffep16318L, MAX},
    {"division rounds: 1/3", '/', 1.0L, 3.0L, 0x1.5555555555555556p-2L},
    {"division rounds: 2/3", '/', 2.0L, 3.0L, 0x1.5555555555555556p-1L},
    {"quotient of equal significands", '/', 0x1.8p3L, 0x1.8p1L, 4.0L},
    {"division by zero is infinity", '/', -1.0L, 0.0L, -INFINITY},
    {"0 / 0 is the default NaN", '/', 0.0L, 0.0L, -NAN},
    {"infinity minus infinity is the default NaN", '-', INFINITY, INFINITY, -NAN},
    {"zero times infinity is the default NaN", '*', -0.0L, INFINITY, -NAN},
    {"a signalling NaN comes through quieted", '+', 1.0L, -__builtin_nansl("0x1234"), -__builtin_nanl("0x1234")},
    {"a quiet NaN before a signalling one", '*', __builtin_nanl("0x5"), -__builtin_nansl("0x7"), __builtin_nanl("0x5")},
    {"of two quiet NaNs the larger significand", '/', __builtin_nanl("0x5"), -__builtin_nanl("0x7"),
     -__builtin_nanl("0x7")},
    {"of two equal NaNs the positive one", '-', -__builtin_nanl("0x5"), __builtin_nanl("0x5"), __builtin_nanl("0x5")},
    {"sqrt rounds", 's', 2.0L, 0, 0x1.6a09e667f3bcc908p0L},
    {"sqrt of a square is exact", 's', 0x1.44p-16000L, 0, 0x1.2p-8000L},
    {"sqrt of the smallest denormal", 's', DEN_MIN, 0, 0x1.6a09e667f3bcc908p-8223L},
    {"sqrt of -0 is -0", 's', -0.0L, 0, -0.0L},
    {"sqrt of a negative is the default NaN", 's', -DEN_MIN, 0, -NAN},
    {"sqrt just below a tie under 2^8192", 's', MAX, 0, 0x1.fffffffffffffffep8191L},
};

soft_ext apply(const arithmetic_case &c, soft_ext a, soft_ext b)
{
    switch (c.op) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '*':
        return a * b;
    case '/':
        return a / b;
    default:
        return soft_sqrt(a);
    }
}

TEST(SoftExtEdges, ArithmeticCases)
{
    for (const arithmetic_case &c : ARITHMETIC_CASES) {
        const soft_ext want = from_native(c.want);
        const soft_ext got = apply(c, from_native(c.a), from_native(c.b));
        EXPECT_TRUE(same(got, want)) << c.what << ": got " << hex(got) << ", want " << hex(want);
        long double x87 = 0;
        switch (c.op) {
        case '+':
            x87 = c.a + c.b;
            break;
        case '-':
            x87 = c.a - c.b;
            break;
        case '*':
            x87 = c.a * c.b;
            break;
        case '/':
            x87 = native_divide(c.a, c.b);
            break;
        default:
            x87 = __builtin_sqrtl(c.a);
        }
        EXPECT_TRUE(same(from_native(x87), want))
            << c.what << ": the row is wrong, the x87 gives " << hex(from_native(x87));
    }
}

// Conversions to float and double.  The first three rows are double-rounding
// traps: rounding to double first, then to float, gives another float.
struct narrowing_case {
    const char *what;
    long double x;
    float to_float;
    double to_double;
};

const narrowing_case NARROWING_CASES[] = {
    {"above a float tie by less than a double's last place", 1.0L + 0x1p-24L + 0x1p-60L, 1.0f + 0x1p-23f,
     1.0 + 0x1p-24},
    {"above a denormal float tie by as little", 0x1p-150L + 0x1p-210L, 0x1p-149f, 0x1p-150},
    {"just below the float tie above FLT_MAX, by less than a double's last place",
     (long double)FLT_MAX + 0x1p103L - 0x1p70L, FLT_MAX, (double)FLT_MAX + 0x1p103},
    {"float tie to even", 1.0L + 0x1p-24L, 1.0f, 1.0 + 0x1p-24},
    {"double tie to even", 1.0L + 0x1p-53L, 1.0f, 1.0},
    {"double tie broken by the last x87 bit", 1.0L + 0x1p-53L + 0x1p-63L, 1.0f, 1.0 + 0x1p-52},
    {"float overflow at the tie above FLT_MAX", (long double)FLT_MAX + 0x1p103L, INFINITY, (double)FLT_MAX + 0x1p103},
    {"double overflow", 0x1p1024L, INFINITY, INFINITY},
    {"carry into the exponent", 2.0L - 0x1p-63L, 2.0f, 2.0},
    {"half the smallest double ties to 0", 0x1p-1075L, 0.0f, 0.0},
    {"three halves of it round to two", 0x1.8p-1074L, 0.0f, 0x1p-1073},
    {"a denormal double rounds up to the smallest normal", 0x1p-1022L - 0x1p-1080L, 0.0f, 0x1p-1022},
    {"-0 stays -0", -0.0L, -0.0f, -0.0},
    {"a tiny negative becomes -0", -DEN_MIN, -0.0f, -0.0},
};

uint64_t bits_of(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

uint32_t bits_of(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(SoftExtEdges, NarrowingCases)
{
    for (size_t i = 0; i < sizeof NARROWING_CASES / sizeof NARROWING_CASES[0]; i++) {
        const narrowing_case &c = NARROWING_CASES[i];
        const soft_ext a = from_native(c.x);
        EXPECT_EQ(bits_of((float)a), bits_of(c.to_float)) << c.what;
        EXPECT_EQ(bits_of((double)a), bits_of(c.to_double)) << c.what;
        EXPECT_EQ(bits_of((float)c.x), bits_of(c.to_float)) << c.what << ": the row is wrong";
        EXPECT_EQ(bits_of((double)c.x), bits_of(c.to_double)) << c.what << ": the row is wrong";
        if (i < 3) {
            EXPECT_NE(bits_of((float)(double)c.x), bits_of(c.to_float)) << c.what << ": not a trap";
        }
    }
}

// The casters' guard keeps values within +-2^63 before truncating; at and
// past the edge the x87 gives its integer indefinite.
struct truncation_case {
    long double x;
    int64_t want;
};

const truncation_case TRUNCATION_CASES[] = {
    {0x1p63L - 1, INT64_MAX},
    {-0x1p63L, INT64_MIN},
    {0x1p63L, INT64_MIN},
    {-0x1p63L - 1, INT64_MIN},
    {-0.75L, 0},
    {-1.5L, -1},
    {65535.999L, 65535},
    {DEN_MIN, 0},
    {INFINITY, INT64_MIN},
    {NAN, INT64_MIN},
};

TEST(SoftExtEdges, TruncationCases)
{
    for (const truncation_case &c : TRUNCATION_CASES) {
        EXPECT_EQ((int64_t)from_native(c.x), c.want) << hex(from_native(c.x));
        EXPECT_EQ(fisttp64(c.x), c.want) << hex(from_native(c.x)) << ": the row is wrong";
    }
}

// Each pair with the x87's answer: less, equal, greater or unordered.
struct comparison_case {
    long double a, b;
    int want;  // -1, 0, 1, or 2 for unordered
};

const comparison_case COMPARISON_CASES[] = {
    {-0.0L, 0.0L, 0},
    {DEN_MIN, NORMAL_MIN, -1},
    {-DEN_MIN, -NORMAL_MIN, 1},
    {-DEN_MIN, 0.0L, -1},
    {-INFINITY, -MAX, -1},
    {NAN, NAN, 2},
    {NAN, 1.0L, 2},
    {1.0L, 1.0L + 0x1p-63L, -1},
};

TEST(SoftExtEdges, ComparisonCases)
{
    for (const comparison_case &c : COMPARISON_CASES) {
        const soft_ext a = from_native(c.a), b = from_native(c.b);
        const int got = a < b ? -1 : a == b ? 0 : a > b ? 1 : 2;
        const int x87 = c.a < c.b ? -1 : c.a == c.b ? 0 : c.a > c.b ? 1 : 2;
        EXPECT_EQ(got, c.want) << hex(a) << " against " << hex(b);
        EXPECT_EQ(x87, c.want) << hex(a) << " against " << hex(b) << ": the row is wrong";
        EXPECT_EQ(a <= b, c.want == -1 || c.want == 0);
        EXPECT_EQ(a >= b, c.want == 1 || c.want == 0);
        EXPECT_EQ(a != b, c.want != 0);
    }
}

// The core's expressions mix ext with int, float and double operands; each
// must be converted exactly and the operation done once, in ext.
TEST(SoftExtEdges, MixedOperandsConvertExactly)
{
    const float f = 1.0f + 0x1p-23f;
    const double d = 1.0 + 0x1p-52;
    const soft_ext e = soft_ext(f) * f;  // (ext)f * f
    EXPECT_TRUE(same(e, from_native((long double)f * f)));
    EXPECT_TRUE(same(e + d, from_native((long double)f * f + d)));
    EXPECT_TRUE(same(4 * e - d, from_native(4 * ((long double)f * f) - d)));
    EXPECT_TRUE(same(e / 3 + 128, from_native((long double)f * f / 3 + 128)));
    soft_ext sum = 0;
    sum += soft_ext(-0.0f) * 1.0f;
    EXPECT_TRUE(same(sum, from_native(0.0L))) << "0 + -0 is +0: " << hex(sum);
    const soft_ext limit = 9223372036854775808.0L;
    EXPECT_TRUE(same(limit, from_native(0x1p63L)));
    EXPECT_TRUE(e > 1 && 1.0 < e && e != f);
}

#else

TEST(SoftExt, NeedsTheX87AsReference)
{
    GTEST_SKIP() << "long double is not the x87 format here: nothing to check soft_ext against";
}

#endif

}  // namespace
