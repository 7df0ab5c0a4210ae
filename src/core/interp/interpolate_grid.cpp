// Bilinear interpolation of the lattice in 8.8 fixed point.
#include "core/interp/interpolate_grid.h"

#include <cstring>

#include "core/interp/block_steps.h"
#include "core/raylattice.h"

// Four 32-bit lanes, one per row: the running values of rows j..j+3 of a
// block, stepped together.
typedef uint32_t row_lanes __attribute__((vector_size(16)));

// The running values and right steps of the block's 8 rows, one
// component, in two sets of four lanes: row j starts at the left value
// after j down steps and advances by the right step after j cross steps.
// Rows 4..7 take four steps at once from rows 0..3; the sums wrap modulo
// 2^32, so any grouping of the additions gives the same bits.
struct row_values {
    row_lanes value[2], step[2];
};

static row_lanes four_rows(uint32_t first, uint32_t increment)
{
    const uint32_t second = first + increment, third = second + increment;
    return row_lanes{first, second, third, third + increment};
}

static row_values start_rows(block_steps s)
{
    row_values rows;
    rows.value[0] = four_rows(s.left, s.down_step);
    rows.step[0] = four_rows(s.right_step, s.cross_step);
    rows.value[1] = rows.value[0] + 4 * s.down_step;
    rows.step[1] = rows.step[0] + 4 * s.cross_step;
    return rows;
}

// Four cells as the grid holds them, u in the low and v in the high half
// of each 32-bit lane: the high halves of the shifted-up running values.
static row_lanes cells_of(row_lanes u, row_lanes v)
{
    return (u >> 16) | (v & 0xFFFF0000);
}

// One block, both components at once, one column of 8 cells after another:
// the 8 cells of a column are contiguous in the column-major grid.  The
// corners are read before any cell is written.
//
// The running value is stepped before each store, so column X + i gets the
// value at fraction (i + 1) / 8 across the block: the interpolated surface
// sits one column left of the lattice, and column X + 7 of row Y is TR.
static void interpolate_block(coord_grid &g, int X, int Y)
{
    row_values u = start_rows(block_steps_at(g, X, Y, &tex_coord::u));
    row_values v = start_rows(block_steps_at(g, X, Y, &tex_coord::v));

    for (int x = X; x < X + 8; x++) {
        for (int half = 0; half < 2; half++) {
            u.value[half] += u.step[half];
            v.value[half] += v.step[half];
            const row_lanes cells = cells_of(u.value[half], v.value[half]);
            std::memcpy(&g.cell[x][Y + 4 * half], &cells, sizeof cells);
        }
    }
}

// Columns of blocks left to right, each top to bottom.  A block's corners
// TR and BR lie in the next column of blocks (or in column 320), BL in the
// next block down (or in row 200), so each corner is read before the block
// that owns it as its top-left cell is filled.
void interpolate_grid(coord_grid &g)
{
    for (int X = 0; X < VIEW_WIDTH; X += 8)
        for (int Y = 0; Y < VIEW_HEIGHT; Y += 8)
            interpolate_block(g, X, Y);
}
