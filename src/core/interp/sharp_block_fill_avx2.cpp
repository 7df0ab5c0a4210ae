// The sharp fill's double blocks in AVX2: four rows of a column in the
// four lanes of a register.  Only this file is compiled with -mavx2 (not
// FMA: each product is rounded before its sum, as in the SSE2 and the
// plain code, so that every path gives the same bits); fill_block_double()
// calls it only where the CPU has AVX2.
#include <immintrin.h>

#include <cstdint>

#include "core/interp/sharp_block_fill.h"

namespace {

// The bound's check costs two truncations more a value: a coordinate
// whose corners are all exact (a bound of 0) goes without.
template <bool check_u, bool check_v>
bool fill_columns(coord_grid &out, int x, int y, int s, const double u[4], const double v[4], double bu,
                  double bv)
{
    const double step = 1.0 / s;
    const __m256d quarter = _mm256_set_pd(3 * step, 2 * step, step, 0);
    const __m128i low_half = _mm_set1_epi32(0xFFFF);
    const __m256d bu4 = _mm256_set1_pd(bu), bv4 = _mm256_set1_pd(bv);
    __m128i differ = _mm_setzero_si128();
    for (int i = 0; i < s; i++) {
        const double fi = i * step;
        const double top_u = u[0] + (u[1] - u[0]) * fi, bottom_u = u[2] + (u[3] - u[2]) * fi;
        const double top_v = v[0] + (v[1] - v[0]) * fi, bottom_v = v[2] + (v[3] - v[2]) * fi;
        const __m256d tu = _mm256_set1_pd(top_u), du = _mm256_set1_pd(bottom_u - top_u);
        const __m256d tv = _mm256_set1_pd(top_v), dv = _mm256_set1_pd(bottom_v - top_v);
        tex_coord *column = &out.cell[x + i][y];
        for (int j = 0; j < s; j += 4) {
            // j * step + (0, 1, 2, 3) * step: sums of multiples of a power
            // of two below 1, exact.
            const __m256d f = _mm256_add_pd(_mm256_set1_pd(j * step), quarter);
            const __m256d vu = _mm256_add_pd(tu, _mm256_mul_pd(du, f));
            const __m256d vv = _mm256_add_pd(tv, _mm256_mul_pd(dv, f));
            const __m128i cu = _mm256_cvttpd_epi32(check_u ? _mm256_sub_pd(vu, bu4) : vu);
            const __m128i cv = _mm256_cvttpd_epi32(check_v ? _mm256_sub_pd(vv, bv4) : vv);
            if (check_u)
                differ = _mm_or_si128(differ, _mm_xor_si128(cu, _mm256_cvttpd_epi32(_mm256_add_pd(vu, bu4))));
            if (check_v)
                differ = _mm_or_si128(differ, _mm_xor_si128(cv, _mm256_cvttpd_epi32(_mm256_add_pd(vv, bv4))));
            const __m128i cells = _mm_or_si128(_mm_and_si128(cu, low_half), _mm_slli_epi32(cv, 16));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(column + j), cells);
        }
    }
    return _mm_testz_si128(differ, differ);
}

} // namespace

bool fill_block_double_avx2(coord_grid &out, int x, int y, int s, const double u[4], const double v[4],
                            double bu, double bv)
{
    if (bu != 0)
        return bv != 0 ? fill_columns<true, true>(out, x, y, s, u, v, bu, bv)
                       : fill_columns<true, false>(out, x, y, s, u, v, bu, bv);
    return bv != 0 ? fill_columns<false, true>(out, x, y, s, u, v, bu, bv)
                   : fill_columns<false, false>(out, x, y, s, u, v, bu, bv);
}
