// The cost of one soft_ext operation against the x87's, in ns: each
// benchmark runs one operation over 1024 pairs of operands of the kind the
// casters meet (normal, of either sign, within a few binades of each
// other), with the operands in L1.  The throughput figures store every
// result, so the x87 pays its 80-bit loads and stores; the latency figures
// feed each result to the next operation, as in the casters' expressions,
// where the x87 keeps it in a register.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/ext/soft_ext.h"

namespace {

constexpr int PAIRS = 1024;

template <typename T>
struct operand_pairs {
    std::vector<T> a, b, out;

    operand_pairs() : a(PAIRS), b(PAIRS), out(PAIRS)
    {
        // Magnitudes 2^-8 to 2^8: a product or quotient chain of 1024 stays
        // far inside the exponent range.
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
        std::uniform_int_distribution<int> exponent(-8, 8);
        for (int i = 0; i < PAIRS; i++) {
            // Full 64-bit significands, as the casters' products have.
            a[i] = T(std::ldexp(mantissa(rng), exponent(rng))) * T(1.0 + 0x1p-40);
            b[i] = T(std::ldexp(mantissa(rng), exponent(rng))) * T(1.0 - 0x1p-41);
        }
    }
};

long double square_root(long double a) { return __builtin_sqrtl(a); }
soft_ext square_root(soft_ext a) { return soft_sqrt(a); }

struct add {
    template <typename T>
    T operator()(T a, T b) const { return a + b; }
};
struct sub {
    template <typename T>
    T operator()(T a, T b) const { return a - b; }
};
struct mul {
    template <typename T>
    T operator()(T a, T b) const { return a * b; }
};
struct div {
    template <typename T>
    T operator()(T a, T b) const { return a / b; }
};
struct sqrt_of_abs {
    template <typename T>
    T operator()(T a, T) const { return square_root(a < 0 ? -a : a); }
};
// Rounded to float and widened again, as the casters round their hits.
struct through_float {
    template <typename T>
    T operator()(T a, T) const { return T((float)a); }
};

template <typename T, typename Op>
void throughput(benchmark::State &state)
{
    operand_pairs<T> p;
    for (auto _ : state) {
        for (int i = 0; i < PAIRS; i++)
            p.out[i] = Op()(p.a[i], p.b[i]);
        benchmark::DoNotOptimize(p.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
}

// acc = op(acc, a[i]) through the whole array.
template <typename T, typename Op>
void latency(benchmark::State &state)
{
    operand_pairs<T> p;
    for (auto _ : state) {
        T acc = p.b[0];
        for (int i = 0; i < PAIRS; i++)
            acc = Op()(acc, p.a[i]);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
}

#define BOTH(bench, op)                                                                                                \
    BENCHMARK_TEMPLATE(bench, long double, op);                                                                        \
    BENCHMARK_TEMPLATE(bench, soft_ext, op)

BOTH(throughput, add);
BOTH(throughput, sub);
BOTH(throughput, mul);
BOTH(throughput, div);
BOTH(throughput, sqrt_of_abs);
BOTH(throughput, through_float);
BOTH(latency, add);
BOTH(latency, mul);
BOTH(latency, div);

}  // namespace

BENCHMARK_MAIN();
