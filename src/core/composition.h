// The XOR texture, the grey palette and the composition of a frame from
// a grid.
#pragma once

#include <cstdint>

#include "core/part_runner.h"
#include "core/raylattice.h"

// The XOR texture's texel at index row * 256 + column: row XOR column.
// The table below holds it for every index; the fused AVX2 fill forms it in
// lanes from the index instead of looking it up.
constexpr uint8_t xor_texel(uint16_t index)
{
    return (uint8_t)((index >> 8) ^ index);
}

// texel[index] = xor_texel(index); a constant table, built by the compiler.
struct texture_table {
    uint8_t texel[256 * 256];
};
extern const texture_table texture;

// One palette entry: 6-bit red, green and blue, as the display takes them.
struct grey_level {
    uint8_t r, g, b;
};

struct palette {
    grey_level colour[256];
};

// Entry k is grey k / 4: 64 levels, four indices each.
extern const palette grey_palette;

// The texel of a grid cell: v shifted into the high byte within 16 bits
// (its own high byte is lost), u added with 16-bit wrap-around (its high
// byte moves the look-up into later rows).
inline uint8_t texel(tex_coord c)
{
    const uint16_t index = (uint16_t)((uint16_t)(c.v << 8) + c.u);
    return texture.texel[index];
}

// Writes every pixel of the frame of from's shape, rows[y][x] being pixel
// (x, y), from the visible cells of `from`.  The runner's workers take
// bands of 8 whole rows, so that no two write into one row.
void compose_grid(const coord_grid &from, uint8_t *const *rows, const part_runner &runner = SERIAL_RUNNER);

// One 8 x 8 block of it in SIMD128 (fill_and_compose_simd128.cpp, the
// WebAssembly build's only, where compose_grid takes it): pixels X..X+7 of
// rows y..y+7 from the cells at column, cell (X, y), and each next column
// stride cells on.
void compose_block_simd128(const tex_coord *column, int stride, uint8_t *const *rows, int X, int y);

// A put_dot that writes the thumbnail's dots straight into rows.
inline auto dots_into(uint8_t *const *rows)
{
    return [rows](int x, int y, int colour) { rows[y][x] = (uint8_t)colour; };
}

// The lattice thumbnail, one dot per lattice ray inside the view: dot
// (x / S, y / S) takes the texel of cell (x, y) of `from`, for the 40 x 25
// such cells of the demo's frame.  put_dot(x, y, colour) writes one pixel.
// Down each column, as the column-major grid lies in memory: the cells of
// a column are 4S bytes apart, those of a row a whole column.  The shape
// and the column are copied: put_dot's byte stores could be any of the
// grid's fields, which would then be loaded again after each.
template <class PutDot>
inline void draw_thumbnail_of(const coord_grid &from, PutDot put_dot)
{
    const frame_shape s = from.shape;
    for (int x = 0; x < s.width; x += s.step) {
        const tex_coord *const column = from.cell[x];
        for (int y = 0; y < s.height; y += s.step)
            put_dot(x >> s.step_shift, y >> s.step_shift, texel(column[y]));
    }
}
