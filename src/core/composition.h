// The XOR texture, the grey palette and the composition of a frame from
// the grid.
#pragma once

#include <cstdint>

#include "core/raylattice.h"

extern uint8_t texture[256 * 256];

// One palette entry: 6-bit red, green and blue, as the display takes them.
struct grey_level {
    uint8_t r, g, b;
};
extern grey_level grey_palette[256];

// texture[row * 256 + column] = row XOR column.
void build_texture();

// Entry k is grey k / 4: 64 levels, four indices each.
void build_palette();

// The texel of a grid cell: v shifted into the high byte within 16 bits
// (its own high byte is lost), u added with 16-bit wrap-around (its high
// byte moves the look-up into later rows).
inline uint8_t texel(tex_coord c)
{
    const uint16_t index = (uint16_t)((uint16_t)(c.v << 8) + c.u);
    return texture[index];
}

// Writes every pixel of the 320 x 200 frame, rows[y][x] being pixel (x, y),
// from the visible cells of `from`.
void compose_grid(const coord_grid &from, uint8_t *const *rows);

// The frame of grid, as the interpolation left it.
inline void compose_frame(uint8_t *const *rows)
{
    compose_grid(grid, rows);
}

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

// The thumbnail of grid: the lattice cells as the interpolation left them.
template <class PutDot>
inline void draw_thumbnail(PutDot put_dot)
{
    draw_thumbnail_of(grid, put_dot);
}
