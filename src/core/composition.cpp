// Texture, palette and composition.
#include "core/composition.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

static constexpr texture_table make_texture()
{
    texture_table t{};
    for (int index = 0; index < 256 * 256; index++)
        t.texel[index] = xor_texel((uint16_t)index);
    return t;
}

static constexpr palette make_grey_palette()
{
    palette p{};
    for (int k = 0; k < 256; k++) {
        const uint8_t level = (uint8_t)(k >> 2);
        p.colour[k] = grey_level{level, level, level};
    }
    return p;
}

// Aligned to a cache line, as the run-time table it replaces happened to be.
alignas(64) constexpr texture_table texture = make_texture();
constexpr palette grey_palette = make_grey_palette();

// The texel indices of the 8 cells of a column from row y on, at the even
// positions of index.  pmaddwd takes u and v as signed 16-bit lanes and
// forms u + 256 * v in each 32-bit lane; the low 16 bits of that sum are
// (v << 8) + u with 16-bit wrap-around, the signed reading of a lane
// changing nothing modulo 2^16.  The indices are stored and read back one
// by one, which costs fewer operations than taking them out of the lanes.
#if defined(__SSE2__)
static void column_indices(const tex_coord *column, uint16_t index[16])
{
    const __m128i weights = _mm_set1_epi32(256 << 16 | 1);
    const __m128i *cells = reinterpret_cast<const __m128i *>(column);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(index),
                     _mm_madd_epi16(_mm_loadu_si128(cells), weights));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(index + 8),
                     _mm_madd_epi16(_mm_loadu_si128(cells + 1), weights));
}
#endif

// Pixels X..X+7 of rows y..y+7, column by column: the 8 cells of a column
// are contiguous in the column-major grid, `column` pointing at cell (X, y)
// and the next column `stride` cells on.  The 8 texels of each row are
// gathered into one 64-bit word, pixel X in its low byte (the lowest
// address on this little-endian machine), and stored at once.
static void compose_block(const tex_coord *column, int stride, uint8_t *const *rows, int X, int y)
{
#if defined(__wasm_simd128__)
    compose_block_simd128(column, stride, rows, X, y);
#else
    uint64_t row_bytes[8] = {};
    for (int i = 0; i < 8; i++, column += stride) {
#if defined(__SSE2__)
        uint16_t index[16];
        column_indices(column, index);
        for (int j = 0; j < 8; j++)
            row_bytes[j] |= (uint64_t)texture.texel[index[2 * j]] << (8 * i);
#else
        // Without SSE2 (ARM64) each cell's texel, as texel() forms it.
        for (int j = 0; j < 8; j++)
            row_bytes[j] |= (uint64_t)texel(column[j]) << (8 * i);
#endif
    }
    for (int j = 0; j < 8; j++)
        std::memcpy(rows[y + j] + X, &row_bytes[j], sizeof row_bytes[j]);
#endif
}

// Rows first to end - 1, a multiple of 8 apart.  320K and 200K are
// multiples of 8: the blocks cover the frame.  The cells' address and
// stride are taken once: the byte stores of the frame could be any
// memory, the grid's own pointer and size included.
static void compose_rows(const coord_grid &from, uint8_t *const *rows, int first, int end)
{
    const int width = from.shape.width, stride = from.cell.rows;
    const tex_coord *const cells = from.cell[0];
    for (int y = first; y < end; y += 8)
        for (int X = 0; X < width; X += 8)
            compose_block(cells + (size_t)X * stride + y, stride, rows, X, y);
}

struct compose_job {
    const coord_grid *from;
    uint8_t *const *rows;
};

static void compose_part(const void *job, int part, int parts)
{
    const compose_job &j = *static_cast<const compose_job *>(job);
    const int groups = j.from->shape.height / 8;
    compose_rows(*j.from, j.rows, part_start(groups, part, parts) * 8, part_start(groups, part + 1, parts) * 8);
}

void compose_grid(const coord_grid &from, uint8_t *const *rows, const part_runner &runner)
{
    const compose_job job{&from, rows};
    run_parts(runner, part_job{compose_part, &job, runner.workers > 1 ? runner.workers : 1});
}
