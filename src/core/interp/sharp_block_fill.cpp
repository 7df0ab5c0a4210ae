// The sharp fill's blocks, in double precision with the bounds' check,
// or in extended precision.
#include "core/interp/sharp_block_fill.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/scenes/scenes.h"

// u and v together, two rows at a time in SSE2 lanes: cvttpd2dq truncates
// toward zero to 32 bits, and the low 16 bits of u and of v make the cell.
// Column i's top and bottom are formed once, and each value as top plus
// the column's difference times j / s (exact, s being a power of two):
// the same operations in the same order for every caller, so that the
// bits depend on the corners alone.
static bool fill_block_two_rows(coord_grid &out, int x, int y, int s, const double u[4], const double v[4],
                                double bu, double bv)
{
    const double step = 1.0 / s;
#if defined(__SSE2__)
    const __m128i low_half = _mm_set1_epi32(0xFFFF);
    const __m128d bu2 = _mm_set1_pd(bu), bv2 = _mm_set1_pd(bv);
    __m128i differ = _mm_setzero_si128();
#else
    bool differ = false;
#endif
    for (int i = 0; i < s; i++) {
        const double fi = i * step;
        const double top_u = u[0] + (u[1] - u[0]) * fi, bottom_u = u[2] + (u[3] - u[2]) * fi;
        const double top_v = v[0] + (v[1] - v[0]) * fi, bottom_v = v[2] + (v[3] - v[2]) * fi;
        tex_coord *column = &out.cell[x + i][y];
#if defined(__SSE2__)
        const __m128d tu = _mm_set1_pd(top_u), du = _mm_set1_pd(bottom_u - top_u);
        const __m128d tv = _mm_set1_pd(top_v), dv = _mm_set1_pd(bottom_v - top_v);
        for (int j = 0; j < s; j += 2) {
            const __m128d f = _mm_set_pd((j + 1) * step, j * step);
            const __m128d vu = _mm_add_pd(tu, _mm_mul_pd(du, f));
            const __m128d vv = _mm_add_pd(tv, _mm_mul_pd(dv, f));
            const __m128i cu = _mm_cvttpd_epi32(_mm_sub_pd(vu, bu2));
            const __m128i cv = _mm_cvttpd_epi32(_mm_sub_pd(vv, bv2));
            const __m128i hu = _mm_cvttpd_epi32(_mm_add_pd(vu, bu2));
            const __m128i hv = _mm_cvttpd_epi32(_mm_add_pd(vv, bv2));
            differ = _mm_or_si128(differ, _mm_or_si128(_mm_xor_si128(cu, hu), _mm_xor_si128(cv, hv)));
            const __m128i cells = _mm_or_si128(_mm_and_si128(cu, low_half), _mm_slli_epi32(cv, 16));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(column + j), cells);
        }
#else
        // Without SSE2 (ARM64, WebAssembly) the same operations one cell
        // at a time; below 2^30 the conversion to int32_t is defined.
        const double du = bottom_u - top_u, dv = bottom_v - top_v;
        for (int j = 0; j < s; j++) {
            const double f = j * step;
            const double vu = top_u + du * f, vv = top_v + dv * f;
            const int32_t cu = (int32_t)(vu - bu), cv = (int32_t)(vv - bv);
            differ |= cu != (int32_t)(vu + bu) || cv != (int32_t)(vv + bv);
            column[j] = tex_coord{(uint16_t)cu, (uint16_t)cv};
        }
#endif
    }
#if defined(__SSE2__)
    return _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF;
#else
    return !differ;
#endif
}

void fill_block_extended(coord_grid &out, int x, int y, int s, const ext u[4], const ext v[4])
{
    for (int i = 0; i < s; i++)
        for (int j = 0; j < s; j++) {
            const ext wl = (ext)(s - i) / s, wr = (ext)i / s;
            const ext wt = (ext)(s - j) / s, wb = (ext)j / s;
            const ext pu = wt * (wl * u[0] + wr * u[1]) + wb * (wl * u[2] + wr * u[3]);
            const ext pv = wt * (wl * v[0] + wr * v[1]) + wb * (wl * v[2] + wr * v[3]);
            out.cell[x + i][y + j] = tex_coord{truncate_coord(pu), truncate_coord(pv)};
        }
}

bool sharp_block_fill_has_avx2()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool fill_block_double(coord_grid &out, int x, int y, int s, const double u[4], const double v[4], double bu,
                       double bv)
{
    static const bool avx2 = sharp_block_fill_has_avx2();
    if (avx2 && s >= 4)
        return fill_block_double_avx2(out, x, y, s, u, v, bu, bv);
    return fill_block_two_rows(out, x, y, s, u, v, bu, bv);
}
