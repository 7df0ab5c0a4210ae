// The cost of one soft_ext operation against the x87's, in ns: each
// benchmark runs one operation over 1024 pairs of operands of the kind the
// casters meet (normal, of either sign, within a few binades of each
// other), so its figure is throughput, with the operands in L1.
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

template <typename T, typename Op>
void run(benchmark::State &state, Op op)
{
    operand_pairs<T> p;
    for (auto _ : state) {
        for (int i = 0; i < PAIRS; i++)
            p.out[i] = op(p.a[i], p.b[i]);
        benchmark::DoNotOptimize(p.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
}

template <typename T>
void bench_add(benchmark::State &state)
{
    run<T>(state, [](T a, T b) { return a + b; });
}

template <typename T>
void bench_sub(benchmark::State &state)
{
    run<T>(state, [](T a, T b) { return a - b; });
}

template <typename T>
void bench_mul(benchmark::State &state)
{
    run<T>(state, [](T a, T b) { return a * b; });
}

template <typename T>
void bench_div(benchmark::State &state)
{
    run<T>(state, [](T a, T b) { return a / b; });
}

template <typename T>
T square_root(T a);

template <>
long double square_root(long double a)
{
    return __builtin_sqrtl(a);
}

template <>
soft_ext square_root(soft_ext a)
{
    return soft_sqrt(a);
}

template <typename T>
void bench_sqrt(benchmark::State &state)
{
    run<T>(state, [](T a, T) { return square_root(a < 0 ? -a : a); });
}

// Rounded to float and widened again, as the casters round their hits.
template <typename T>
void bench_to_float(benchmark::State &state)
{
    run<T>(state, [](T a, T) { return T((float)a); });
}

#define BOTH(bench)                                                                                                    \
    BENCHMARK_TEMPLATE(bench, long double);                                                                            \
    BENCHMARK_TEMPLATE(bench, soft_ext)

BOTH(bench_add);
BOTH(bench_sub);
BOTH(bench_mul);
BOTH(bench_div);
BOTH(bench_sqrt);
BOTH(bench_to_float);

}  // namespace

BENCHMARK_MAIN();
