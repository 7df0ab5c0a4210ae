// Texture, palette and composition.
#include "composition.h"

uint8_t texture[256 * 256];
grey_level grey_palette[256];

void build_texture()
{
    for (int row = 0; row < 256; row++)
        for (int column = 0; column < 256; column++)
            texture[row * 256 + column] = (uint8_t)(row ^ column);
}

void build_palette()
{
    for (int k = 0; k < 256; k++) {
        const uint8_t level = (uint8_t)(k >> 2);
        grey_palette[k] = grey_level{level, level, level};
    }
}

void compose_frame(uint8_t *const *rows)
{
    for (int y = 0; y < VIEW_HEIGHT; y++) {
        uint8_t *row = rows[y];
        for (int x = 0; x < VIEW_WIDTH; x++)
            row[x] = texel(grid.cell[x][y]);
    }
}
