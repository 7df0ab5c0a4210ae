// Texture, palette and composition.
#include "composition.h"

#include <cstring>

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

// Four cells of a column as 32-bit lanes, u in the low and v in the high
// half of each; the same 16 bytes seen as eight 16-bit lanes.
typedef uint32_t cell_lanes __attribute__((vector_size(16)));
typedef uint16_t half_lanes __attribute__((vector_size(16)));

// The texel indices of four cells, in the even 16-bit lanes: (v << 8) + u
// in 16 bits, v's low byte moved to bits 8..15 and u added, the carry out
// of bit 15 dropped.
static half_lanes texel_indices(const tex_coord *cells)
{
    cell_lanes c;
    std::memcpy(&c, cells, sizeof c);
    return (half_lanes)((((c >> 8) & 0xFF00) + c) & 0xFFFF);
}

// Rows y..y+7, column by column: the eight cells of a column are
// contiguous in the column-major grid, so they are read four at a time and
// their indices formed together; the eight row pointers stay in registers.
static void compose_band(uint8_t *const *rows, int y)
{
    uint8_t *row[8];
    for (int j = 0; j < 8; j++)
        row[j] = rows[y + j];
    for (int x = 0; x < VIEW_WIDTH; x++) {
        for (int half = 0; half < 8; half += 4) {
            const half_lanes index = texel_indices(&grid.cell[x][y + half]);
            for (int j = 0; j < 4; j++)
                row[half + j][x] = texture[index[2 * j]];
        }
    }
}

void compose_frame(uint8_t *const *rows)
{
    for (int y = 0; y < VIEW_HEIGHT; y += 8)
        compose_band(rows, y);
}
