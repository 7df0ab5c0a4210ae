// The XOR texture, the grey palette and the composition of a frame from
// a grid.
#pragma once

#include <cstdint>

#include "core/raylattice.h"

// texel[row * 256 + column] = row XOR column; a constant table, built by
// the compiler.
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

// Writes every pixel of the 320 x 200 frame, rows[y][x] being pixel (x, y),
// from the visible cells of `from`.  In a WebAssembly build it is
// compose_grid_simd128 (fill_and_compose_simd128.cpp, that build's only).
void compose_grid(const coord_grid &from, uint8_t *const *rows);
void compose_grid_simd128(const coord_grid &from, uint8_t *const *rows);

// A put_dot that writes the thumbnail's dots straight into rows.
inline auto dots_into(uint8_t *const *rows)
{
    return [rows](int x, int y, int colour) { rows[y][x] = (uint8_t)colour; };
}

// The lattice thumbnail: dot (x / 8, y / 8) takes the texel of cell (x, y)
// of `from` for the 40 x 25 lattice cells inside the view.
// put_dot(x, y, colour) writes one pixel.
template <class PutDot>
inline void draw_thumbnail_of(const coord_grid &from, PutDot put_dot)
{
    for (int y = 0; y < VIEW_HEIGHT; y += LATTICE_STEP)
        for (int x = 0; x < VIEW_WIDTH; x += LATTICE_STEP)
            put_dot(x / LATTICE_STEP, y / LATTICE_STEP, texel(from.cell[x][y]));
}
