// The sharp fill's double blocks in AVX2: four rows of a column in the
// four lanes of a register.  Only this file is compiled with -mavx2 (not
// FMA: each product is rounded before its sum, as in the SSE2 and the
// plain code, so that every path gives the same bits); fill_block_double()
// calls it only where the CPU has AVX2.
//
// The truncations to integers are what costs (one port does them), so each
// coordinate takes the cheapest of three ways to its cells and to the
// bound's check:
// - EXACT: a bound of 0, one truncation and no check;
// - SCALED: every value between 2^-10 and 2^11, truncated once after a
//   product by 2^20, which keeps 20 bits of its fraction beside the
//   integer: the check is then integer arithmetic on those bits;
// - WIDE: the value less the bound and plus it, truncated each.
#include <immintrin.h>

#include <cstdint>

#include "core/interp/sharp_block_fill.h"

namespace {

enum mode { EXACT, SCALED, WIDE };

const int FRACTION_BITS = 20;
const double SCALE = 0x1p20;

// One coordinate's way to its cells for the block, and what it needs.
// The bilinear values lie between the smallest and the largest corner to
// within a few ulp of the largest (the rounding analysis of
// fill_bound): the margins of 2^-10 are far wider.
struct coordinate {
    mode how;
    double top_scale;     // the values' factor: 2^20 or 1
    __m256d bound;        // WIDE: the bound
    __m128i near, twice;  // SCALED: n and 2n, n > bound * 2^20 + 1
};

coordinate choose(const double a[4], double bound)
{
    coordinate c{EXACT, 1, _mm256_setzero_pd(), _mm_setzero_si128(), _mm_setzero_si128()};
    if (bound == 0)
        return c;
    double lo = a[0], hi = a[0];
    for (int k = 1; k < 4; k++) {
        lo = a[k] < lo ? a[k] : lo;
        hi = a[k] > hi ? a[k] : hi;
    }
    if (lo >= 0x1p-10 && hi + bound < 0x1p11 - 0x1p-10 && bound < 0x1p-4) {
        const int near = (int)(bound * SCALE) + 2;
        return coordinate{SCALED, SCALE, _mm256_setzero_pd(), _mm_set1_epi32(near), _mm_set1_epi32(2 * near)};
    }
    c.how = WIDE;
    c.bound = _mm256_set1_pd(bound);
    return c;
}

// The integers of four values (scaled by 2^20 for SCALED) and whether any
// of them is not proved.  SCALED: q = trunc(value * 2^20), exact (the
// product by a power of two commutes with each rounding, every value
// being a normal double), and value is more than n / 2^20 from every
// integer unless the fraction q mod 2^20 is below n or above 2^20 - 1 - n,
// that is, unless (q + n) mod 2^20 < 2n.
template <mode how>
__m128i truncated(__m256d value, const coordinate &c, __m128i &differ)
{
    if (how == EXACT)
        return _mm256_cvttpd_epi32(value);
    if (how == WIDE) {
        const __m128i lo = _mm256_cvttpd_epi32(_mm256_sub_pd(value, c.bound));
        differ = _mm_or_si128(differ, _mm_xor_si128(lo, _mm256_cvttpd_epi32(_mm256_add_pd(value, c.bound))));
        return lo;
    }
    const __m128i q = _mm256_cvttpd_epi32(value);
    const __m128i fraction = _mm_and_si128(_mm_add_epi32(q, c.near), _mm_set1_epi32((1 << FRACTION_BITS) - 1));
    differ = _mm_or_si128(differ, _mm_cmpgt_epi32(c.twice, fraction));
    return _mm_srli_epi32(q, FRACTION_BITS);
}

// Each column's top and the difference down to its bottom, four columns
// to a register: the same operations, in the same order, as one column at
// a time (column i at fraction i / s), in lanes.
struct column_ends {
    alignas(32) double top[32], down[32];
};

void columns_of(column_ends &e, int s, const double a[4], double scale)
{
    const double step = 1.0 / s;
    const __m256d a0 = _mm256_set1_pd(a[0]), a2 = _mm256_set1_pd(a[2]);
    const __m256d across_top = _mm256_set1_pd(a[1] - a[0]), across_bottom = _mm256_set1_pd(a[3] - a[2]);
    const __m256d factor = _mm256_set1_pd(scale);
    for (int i = 0; i < s; i += 4) {
        const __m256d fi = _mm256_mul_pd(_mm256_set_pd(i + 3, i + 2, i + 1, i), _mm256_set1_pd(step));
        const __m256d top = _mm256_add_pd(a0, _mm256_mul_pd(across_top, fi));
        const __m256d bottom = _mm256_add_pd(a2, _mm256_mul_pd(across_bottom, fi));
        _mm256_store_pd(e.top + i, _mm256_mul_pd(top, factor));
        _mm256_store_pd(e.down + i, _mm256_mul_pd(_mm256_sub_pd(bottom, top), factor));
    }
}

template <mode how_u, mode how_v>
bool fill_columns(coord_grid &out, int x, int y, int s, const double u[4], const double v[4],
                  const coordinate &cu, const coordinate &cv)
{
    column_ends eu, ev;
    columns_of(eu, s, u, cu.top_scale);
    columns_of(ev, s, v, cv.top_scale);
    const double step = 1.0 / s;
    const __m256d quarter = _mm256_set_pd(3 * step, 2 * step, step, 0);
    const __m128i low_half = _mm_set1_epi32(0xFFFF);
    __m128i differ = _mm_setzero_si128();
    for (int j = 0; j < s; j += 4) {
        // j * step + (0, 1, 2, 3) * step: sums of multiples of a power of
        // two below 1, exact.
        const __m256d f = _mm256_add_pd(_mm256_set1_pd(j * step), quarter);
        for (int i = 0; i < s; i++) {
            const __m256d tu = _mm256_broadcast_sd(eu.top + i), du = _mm256_broadcast_sd(eu.down + i);
            const __m256d tv = _mm256_broadcast_sd(ev.top + i), dv = _mm256_broadcast_sd(ev.down + i);
            const __m128i iu = truncated<how_u>(_mm256_add_pd(tu, _mm256_mul_pd(du, f)), cu, differ);
            const __m128i iv = truncated<how_v>(_mm256_add_pd(tv, _mm256_mul_pd(dv, f)), cv, differ);
            const __m128i cells = _mm_or_si128(_mm_and_si128(iu, low_half), _mm_slli_epi32(iv, 16));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(&out.cell[x + i][y + j]), cells);
        }
    }
    return _mm_testz_si128(differ, differ);
}

typedef bool (*column_fill)(coord_grid &, int, int, int, const double *, const double *, const coordinate &,
                            const coordinate &);

const column_fill fills[3][3] = {
    {fill_columns<EXACT, EXACT>, fill_columns<EXACT, SCALED>, fill_columns<EXACT, WIDE>},
    {fill_columns<SCALED, EXACT>, fill_columns<SCALED, SCALED>, fill_columns<SCALED, WIDE>},
    {fill_columns<WIDE, EXACT>, fill_columns<WIDE, SCALED>, fill_columns<WIDE, WIDE>},
};

} // namespace

bool fill_block_double_avx2(coord_grid &out, int x, int y, int s, const double u[4], const double v[4],
                            double bu, double bv)
{
    const coordinate cu = choose(u, bu), cv = choose(v, bv);
    return fills[cu.how][cv.how](out, x, y, s, u, v, cu, cv);
}
