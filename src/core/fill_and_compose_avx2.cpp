// The fused fill and composition in AVX2: the 8 rows of a block in the 8
// lanes of one register per component.  Only this file is compiled with
// -mavx2; fill_and_compose() calls it only where the CPU has AVX2.
//
// No texel is looked up: the XOR texture's texel is a function of its
// index that the lanes form from u and v in three byte operations
// (xor_texel), where 64 loads from computed addresses a block, each
// inserted into its byte, were what the fill cost.
#include <immintrin.h>

#include <cstring>

#include "core/composition.h"
#include "core/fill_and_compose.h"
#include "core/raylattice.h"

namespace {

// The running values of one component, stepped across the block.
struct component_rows {
    __m256i value, step;
};

// A corner cell as the grid holds it, u in the low and v in the high 16
// bits, with the top bit of each flipped: u - 32768 and v - 32768 as signed
// words, which is how pmaddwd reads them.
__m128i flipped_corner(const tex_coord &c)
{
    uint32_t word;
    std::memcpy(&word, &c, sizeof word);
    return _mm_cvtsi32_si128((int)(word ^ 0x80008000u));
}

// Row j's running values straight from the block's corners.  At S = 8
// the steps of block_steps.h divide nothing away (256 d / 8 and 256 c / 64
// are whole), so shifted up they are multiples of the corner differences
// modulo 2^32:
//   left 2^16 tl, right 2^13 (tr - tl), down 2^13 (bl - tl),
//   cross 2^10 (tl - tr - bl + br),
// so row j starts at left + j down = 2^13 (tl (8 - j) + bl j) and steps
// by right + j cross = 2^10 (tl (j - 8) + tr (8 - j) - bl j + br j).
// pmaddwd forms each bracket exactly (|bracket| < 2^21) from a pair of
// corners and lane j's pair of weights.  Each corner enters 32768 low
// (flipped_corner), which takes 32768 times the sum of the weights off the
// bracket: 8 for the start, put back as 2^18, and 0 for the step.
// pair holds one component's two corners in 32-bit lane `lane` (0 for u,
// 1 for v) of each of its three pairs.
component_rows start_rows(__m128i tl_bl, __m128i tl_tr, __m128i bl_br, int lane)
{
    const __m256i which = _mm256_set1_epi32(lane);
    auto spread = [which](__m128i pairs) { return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(pairs), which); };
    const __m256i start_weights = _mm256_setr_epi16(8, 0, 7, 1, 6, 2, 5, 3, 4, 4, 3, 5, 2, 6, 1, 7);
    const __m256i top_weights = _mm256_setr_epi16(-8, 8, -7, 7, -6, 6, -5, 5, -4, 4, -3, 3, -2, 2, -1, 1);
    const __m256i bottom_weights = _mm256_setr_epi16(0, 0, -1, 1, -2, 2, -3, 3, -4, 4, -5, 5, -6, 6, -7, 7);
    const __m256i start = _mm256_add_epi32(_mm256_madd_epi16(spread(tl_bl), start_weights), _mm256_set1_epi32(1 << 18));
    const __m256i step = _mm256_add_epi32(_mm256_madd_epi16(spread(tl_tr), top_weights),
                                          _mm256_madd_epi16(spread(bl_br), bottom_weights));
    return component_rows{_mm256_slli_epi32(start, 13), _mm256_slli_epi32(step, 10)};
}

// The next column: the running values advanced as interpolate_grid
// advances them before its store, and the column's 8 cells stored as the
// grid holds them, u in the low and v in the high half of each 32-bit lane
// (the running values' high halves).  Returns the running values and u
// in the low half of each lane.
struct column_values {
    __m256i u, v, u_low;
};

column_values next_column(component_rows &u, component_rows &v, tex_coord *column)
{
    u.value = _mm256_add_epi32(u.value, u.step);
    v.value = _mm256_add_epi32(v.value, v.step);
    const __m256i u_low = _mm256_srli_epi32(u.value, 16);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(column), _mm256_blend_epi16(u_low, v.value, 0xAA));
    return column_values{u.value, v.value, u_low};
}

// Two columns' texels, the first's in the low byte of the high 16-bit word
// of each 32-bit lane (lane j holding row j) and the second's in the low
// byte of the low word; the words' high bytes are left over.  xor_texel's
// index (v << 8) + u, modulo 2^16, has u's low byte for its column and v's
// low byte plus u's high byte, modulo 256, for its row: a sum of bytes,
// which paddb forms in each byte alone, and the texel is the two XORed.
__m256i two_columns(component_rows &u, component_rows &v, tex_coord *column, int stride)
{
    const column_values first = next_column(u, v, column), second = next_column(u, v, column + stride);
    const __m256i us = _mm256_blend_epi16(second.u_low, first.u, 0xAA);
    const __m256i vs = _mm256_blend_epi16(_mm256_srli_epi32(second.v, 16), first.v, 0xAA);
    return _mm256_xor_si256(_mm256_add_epi8(vs, _mm256_srli_epi16(us, 8)), us);
}

// The next four columns of the block from column on: their cells into the
// grid, and their texels as bytes, rows 0..3 in the low 128-bit half and
// rows 4..7 in the high one, in each half row by row: byte 4r + c is row r
// (or 4 + r) of column c.  The shuffles pick each row's texels out of the
// words two_columns leaves (bytes 4r + 2 and 4r of each half, the first
// column's and the second's); the index 0x80 clears a byte.
__m256i fill_four_columns(component_rows &u, component_rows &v, tex_coord *column, int stride)
{
    const __m256i left = two_columns(u, v, column, stride);
    const __m256i right = two_columns(u, v, column + 2 * stride, stride);
    const char Z = (char)0x80;
    const __m256i pick_left = _mm256_setr_epi8(2, 0, Z, Z, 6, 4, Z, Z, 10, 8, Z, Z, 14, 12, Z, Z, 2, 0, Z, Z, 6, 4, Z,
                                               Z, 10, 8, Z, Z, 14, 12, Z, Z);
    const __m256i pick_right = _mm256_setr_epi8(Z, Z, 2, 0, Z, Z, 6, 4, Z, Z, 10, 8, Z, Z, 14, 12, Z, Z, 2, 0, Z, Z, 6,
                                                4, Z, Z, 10, 8, Z, Z, 14, 12);
    return _mm256_or_si256(_mm256_shuffle_epi8(left, pick_left), _mm256_shuffle_epi8(right, pick_right));
}

// Rows j and j + 1 of the block, pixel X + i at byte i of each 64-bit half
// (the lowest address first on this little-endian machine).
void store_two_rows(uint8_t *const *rows, int X, int j, __m128i pair)
{
    const uint64_t first = (uint64_t)_mm_cvtsi128_si64(pair);
    const uint64_t second = (uint64_t)_mm_extract_epi64(pair, 1);
    std::memcpy(rows[j] + X, &first, sizeof first);
    std::memcpy(rows[j + 1] + X, &second, sizeof second);
}

// One block, column by column as interpolate_grid fills it: each column's
// 8 cells are one 32-byte store into the column-major grid, and the same
// register gives their texels.  The texels of columns 0..3 and 4..7, each
// row's four in one 32-bit lane, interleave into the rows' 64-bit words.
// column is cell (X, Y) of the grid, whose columns are stride cells apart.
void fill_and_compose_block(tex_coord *column, int stride, uint8_t *const *rows, int X, int Y)
{
    const __m128i tl = flipped_corner(column[0]), tr = flipped_corner(column[8 * stride]);
    const __m128i bl = flipped_corner(column[8]), br = flipped_corner(column[8 * stride + 8]);
    // Words u of the first, u of the second, v of the first, v of the second.
    const __m128i tl_bl = _mm_unpacklo_epi16(tl, bl), tl_tr = _mm_unpacklo_epi16(tl, tr);
    const __m128i bl_br = _mm_unpacklo_epi16(bl, br);
    component_rows u = start_rows(tl_bl, tl_tr, bl_br, 0);
    component_rows v = start_rows(tl_bl, tl_tr, bl_br, 1);
    const __m256i left = fill_four_columns(u, v, column, stride);
    const __m256i right = fill_four_columns(u, v, column + 4 * stride, stride);
    // Rows 0, 1 | 4, 5 and rows 2, 3 | 6, 7.
    const __m256i even = _mm256_unpacklo_epi32(left, right), odd = _mm256_unpackhi_epi32(left, right);
    store_two_rows(rows, X, Y, _mm256_castsi256_si128(even));
    store_two_rows(rows, X, Y + 2, _mm256_castsi256_si128(odd));
    store_two_rows(rows, X, Y + 4, _mm256_extracti128_si256(even, 1));
    store_two_rows(rows, X, Y + 6, _mm256_extracti128_si256(odd, 1));
}

} // namespace

void fill_and_compose_avx2_columns(coord_grid &g, uint8_t *const *rows, int first, int end)
{
    // Taken once: the stores could otherwise be the grid's own pointer and
    // size, and those be loaded again after each.
    const int height = g.shape.height, stride = g.cell.rows;
    tex_coord *const cells = &g.cell[0][0];
    for (int X = first; X < end; X += 8)
        for (int Y = 0; Y < height; Y += 8)
            fill_and_compose_block(cells + (size_t)X * stride + Y, stride, rows, X, Y);
}

void fill_and_compose_avx2(coord_grid &g, uint8_t *const *rows)
{
    fill_and_compose_avx2_columns(g, rows, 0, g.shape.width);
}
