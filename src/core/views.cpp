// The error view's palette and picture.
#include "core/views.h"

// Colours far apart in hue and brightness, so the classes read at a
// glance: black where the lattice is right, red where it is far off.
const palette error_palette = {{
    {0, 0, 0},   // ERROR_SAME_TEXEL
    {0, 0, 36},  // ERROR_SAME_GREY
    {0, 44, 0},  // ERROR_NEAR
    {63, 60, 0}, // ERROR_MEDIUM
    {63, 0, 0},  // ERROR_FAR
}};

void compose_error_frame(const coord_grid &lattice, const coord_grid &exact, uint8_t *const *rows)
{
    const int width = lattice.shape.width, height = lattice.shape.height;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            rows[y][x] = (uint8_t)error_class(lattice.cell[x][y], exact.cell[x][y]);
}
