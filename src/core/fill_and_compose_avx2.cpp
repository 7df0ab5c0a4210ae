// The fused fill and composition in AVX2: the 8 rows of a block in the 8
// lanes of one register per component.  Only this file is compiled with
// -mavx2; fill_and_compose() calls it only where the CPU has AVX2.
//
// The look-ups are what costs: 64 texels a block, each a load from a
// computed address, which no vector operation does faster here (a gather
// of 8 takes longer than 8 loads on the machines this was measured on).
// So the code saves the other loads and operations around them: the
// indices are packed four to a 64-bit word, one load for four pixels, and
// each texel goes straight from memory into its byte of the row registers.
#include <immintrin.h>

#include <cstring>

#include "core/interp/block_steps.h"
#include "core/composition.h"
#include "core/fill_and_compose.h"
#include "core/raylattice.h"

namespace {

// Rows 0..7 of a block in eight lanes: lane j holds first + j * increment,
// modulo 2^32, as the row-by-row additions leave it.
__m256i eight_rows(uint32_t first, uint32_t increment)
{
    const __m256i j = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32((int)first),
                            _mm256_mullo_epi32(j, _mm256_set1_epi32((int)increment)));
}

// The running values of one component, stepped across the block.
struct component_rows {
    __m256i value, step;
};

component_rows start_rows(const coord_grid &g, int X, int Y, uint16_t tex_coord::*component)
{
    const block_steps s = block_steps_at(g, X, Y, 3, component);
    return component_rows{eight_rows(s.left, s.down_step), eight_rows(s.right_step, s.cross_step)};
}

// The next column's 8 cells as the grid holds them, u in the low and v in
// the high half of each 32-bit lane: the high halves of the running
// values, advanced before the store as interpolate_grid advances them.
__m256i next_cells(component_rows &u, component_rows &v)
{
    u.value = _mm256_add_epi32(u.value, u.step);
    v.value = _mm256_add_epi32(v.value, v.step);
    return _mm256_blend_epi16(_mm256_srli_epi32(u.value, 16), v.value, 0xAA);
}

// The texel index of each cell: pmaddwd forms u + 256 * v in each 32-bit
// lane, whose low 16 bits are (v << 8) + u with 16-bit wrap-around, the
// signed reading of the halves changing nothing modulo 2^16; the mask
// keeps those 16 bits, so the unsigned-saturating pack below keeps them
// whole.
__m256i indices_of(__m256i cells)
{
    return _mm256_and_si256(_mm256_madd_epi16(cells, _mm256_set1_epi32(256 << 16 | 1)),
                            _mm256_set1_epi32(0xFFFF));
}

// The 64 indices of a block, 16 bits each.  Packing columns 2p and 2p + 1
// works within each 128-bit half, so word p holds, as four 16-bit indices
// each: column 2p rows 0..3, column 2p + 1 rows 0..3, column 2p rows 4..7,
// column 2p + 1 rows 4..7.
struct alignas(32) block_indices {
    uint64_t word[4][4];
};

// Texel k (0..3) of an index word, inserted as byte `lane` of a row pair.
template <int lane>
__m128i insert_texel(__m128i pair, uint64_t indices, int k)
{
    return _mm_insert_epi8(pair, texture.texel[(uint16_t)(indices >> (16 * k))], lane);
}

// Two rows of the block in one register, row j in bytes 0..7 and row j + 1
// in bytes 8..15, pixel X + i at byte i (the lowest address first on this
// little-endian machine); each row is stored as one 64-bit word.
struct row_pairs {
    __m128i rows[4];    // rows 0, 1; 2, 3; 4, 5; 6, 7
};

// Column i's 8 texels into byte i of each row: the first word of the
// column holds rows 0..3, the second rows 4..7.
template <int i>
void insert_column(row_pairs &r, const block_indices &index)
{
    const uint64_t top = index.word[i / 2][i % 2], bottom = index.word[i / 2][2 + i % 2];
    r.rows[0] = insert_texel<8 + i>(insert_texel<i>(r.rows[0], top, 0), top, 1);
    r.rows[1] = insert_texel<8 + i>(insert_texel<i>(r.rows[1], top, 2), top, 3);
    r.rows[2] = insert_texel<8 + i>(insert_texel<i>(r.rows[2], bottom, 0), bottom, 1);
    r.rows[3] = insert_texel<8 + i>(insert_texel<i>(r.rows[3], bottom, 2), bottom, 3);
}

void store_rows(uint8_t *const *rows, int X, int Y, const row_pairs &r)
{
    for (int p = 0; p < 4; p++) {
        const uint64_t first = (uint64_t)_mm_cvtsi128_si64(r.rows[p]);
        const uint64_t second = (uint64_t)_mm_extract_epi64(r.rows[p], 1);
        std::memcpy(rows[Y + 2 * p] + X, &first, sizeof first);
        std::memcpy(rows[Y + 2 * p + 1] + X, &second, sizeof second);
    }
}

// One block, column by column as interpolate_grid fills it: each column's
// 8 cells are one 32-byte store into the column-major grid, and the same
// register gives their texel indices.  The empty asm tells the compiler
// that the stored indices may have changed: it then reads them back with
// one load for four instead of taking each out of the vector registers.
void fill_and_compose_block(coord_grid &g, uint8_t *const *rows, int X, int Y)
{
    component_rows u = start_rows(g, X, Y, &tex_coord::u);
    component_rows v = start_rows(g, X, Y, &tex_coord::v);
    // Taken once: the stores could otherwise be the grid's own pointer and
    // size, and those be loaded again after each.
    tex_coord *const column = &g.cell[X][Y];
    const int stride = g.cell.rows;
    block_indices index;
    for (int p = 0; p < 4; p++) {
        __m256i two[2];
        for (int k = 0; k < 2; k++) {
            const __m256i cells = next_cells(u, v);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(column + (2 * p + k) * stride), cells);
            two[k] = indices_of(cells);
        }
        _mm256_store_si256(reinterpret_cast<__m256i *>(index.word[p]),
                           _mm256_packus_epi32(two[0], two[1]));
    }
    asm("" : "+m"(index));
    row_pairs r{{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()}};
    insert_column<0>(r, index);
    insert_column<1>(r, index);
    insert_column<2>(r, index);
    insert_column<3>(r, index);
    insert_column<4>(r, index);
    insert_column<5>(r, index);
    insert_column<6>(r, index);
    insert_column<7>(r, index);
    store_rows(rows, X, Y, r);
}

} // namespace

void fill_and_compose_avx2_columns(coord_grid &g, uint8_t *const *rows, int first, int end)
{
    const int height = g.shape.height;
    for (int X = first; X < end; X += 8)
        for (int Y = 0; Y < height; Y += 8)
            fill_and_compose_block(g, rows, X, Y);
}

void fill_and_compose_avx2(coord_grid &g, uint8_t *const *rows)
{
    fill_and_compose_avx2_columns(g, rows, 0, g.shape.width);
}
