// Bilinear interpolation of the lattice in 8.8 fixed point.
#include "core/interp/interpolate_grid.h"

#include <cstring>

#include "core/interp/block_steps.h"
#include "core/interp/fill_bands.h"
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
    row_values u = start_rows(block_steps_at(g, X, Y, 3, &tex_coord::u));
    row_values v = start_rows(block_steps_at(g, X, Y, 3, &tex_coord::v));
    // The column and its stride taken once: the stores could otherwise be
    // the grid's own pointer and size, and those be loaded again each time.
    tex_coord *column = &g.cell[X][Y];
    const int stride = g.cell.rows;
    for (int i = 0; i < 8; i++, column += stride) {
        for (int half = 0; half < 2; half++) {
            u.value[half] += u.step[half];
            v.value[half] += v.step[half];
            const row_lanes cells = cells_of(u.value[half], v.value[half]);
            std::memcpy(column + 4 * half, &cells, sizeof cells);
        }
    }
}

// A block of any other size, one column of S cells after another as the
// block of 8 is filled: row j's running value and step are kept in lane j
// of a plain array.
static void interpolate_block_of(coord_grid &g, int X, int Y, int shift)
{
    const int S = 1 << shift;
    const block_steps u = block_steps_at(g, X, Y, shift, &tex_coord::u);
    const block_steps v = block_steps_at(g, X, Y, shift, &tex_coord::v);
    uint32_t u_value[MAX_STEP], u_step[MAX_STEP], v_value[MAX_STEP], v_step[MAX_STEP];
    for (int j = 0; j < S; j++) {
        u_value[j] = row_start(u, j);
        u_step[j] = row_step(u, j);
        v_value[j] = row_start(v, j);
        v_step[j] = row_step(v, j);
    }
    tex_coord *column = &g.cell[X][Y];
    const int stride = g.cell.rows;
    for (int i = 0; i < S; i++, column += stride) {
        for (int j = 0; j < S; j++) {
            u_value[j] += u_step[j];
            v_value[j] += v_step[j];
            column[j] = tex_coord{(uint16_t)(u_value[j] >> 16), (uint16_t)(v_value[j] >> 16)};
        }
    }
}

// Columns of blocks left to right, each top to bottom.  A block's corners
// TR and BR lie in the next column of blocks (or in the last column), BL
// in the next block down (or in the last row), so each corner is read
// before the block that owns it as its top-left cell is filled.
void interpolate_columns(coord_grid &g, int first, int end)
{
    const frame_shape &s = g.shape;
    const int bottom = s.rows - 1;
    if (s.step == 8) {
        for (int X = first; X < end; X += 8)
            for (int Y = 0; Y < bottom; Y += 8)
                interpolate_block(g, X, Y);
        return;
    }
    for (int X = first; X < end; X += s.step)
        for (int Y = 0; Y < bottom; Y += s.step)
            interpolate_block_of(g, X, Y, s.step_shift);
}

void interpolate_grid(coord_grid &g)
{
    interpolate_columns(g, 0, g.shape.width);
}

static void interpolate_band(coord_grid &g, uint8_t *const *, int first, int end)
{
    interpolate_columns(g, first, end);
}

void interpolate_grid(coord_grid &g, const part_runner &runner)
{
    fill_in_bands(runner, g, nullptr, interpolate_band);
}
