// Bilinear interpolation of the lattice in 8.8 fixed point.
#include "interpolate_grid.h"

#include "raylattice.h"

// One block of one component.  The corners are read before any cell is
// written; TR, BL and BR belong to blocks filled later (or to column 320
// and row 200, never filled), so they still hold the cast values.
//
// The running value is stepped before each store, so column X + i gets the
// value at fraction (i + 1) / 8 across the block: the interpolated surface
// sits one column left of the lattice, and column X + 7 of row Y is TR.
//
// The steps are corner differences * 256 shifted right unsigned: a negative
// difference leaves an excess of 2^29 (or 2^26 for the cross step), a
// multiple of 2^26 however often it is added, and bits 8..23 that are
// stored are those of the exact signed steps.
static void interpolate_block(int X, int Y, uint16_t tex_coord::*component)
{
    const uint32_t tl = grid.cell[X][Y].*component;
    const uint32_t tr = grid.cell[X + 8][Y].*component;
    const uint32_t bl = grid.cell[X][Y + 8].*component;
    const uint32_t br = grid.cell[X + 8][Y + 8].*component;

    uint32_t left = tl << 8;
    uint32_t right_step = ((tr - tl) << 8) >> 3;
    const uint32_t down_step = ((bl - tl) << 8) >> 3;
    const uint32_t cross_step = ((tl - tr - bl + br) << 8) >> 6;

    for (int y = Y; y < Y + 8; y++) {
        uint32_t value = left;
        for (int x = X; x < X + 8; x++) {
            value += right_step;
            grid.cell[x][y].*component = (uint16_t)(value >> 8);
        }
        left += down_step;
        right_step += cross_step;
    }
}

// Blocks row by row, left to right, so every corner is read before the
// block that owns it as its top-left cell is filled.
static void interpolate_component(uint16_t tex_coord::*component)
{
    for (int Y = 0; Y < VIEW_HEIGHT; Y += 8)
        for (int X = 0; X < VIEW_WIDTH; X += 8)
            interpolate_block(X, Y, component);
}

void interpolate_grid()
{
    interpolate_component(&tex_coord::u);
    interpolate_component(&tex_coord::v);
}
