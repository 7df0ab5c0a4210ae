// The demo's fill of a large grid split between the runner's workers, in
// bands of whole block columns.  The fill works in place: a block writes
// its top-left lattice cell, which the block on its left reads as a
// corner, so a band may not start on its first block column before the
// band on its left has filled its last.  Each band therefore fills its
// other block columns first, keeping the lattice cells of its second
// column that this overwrites, and its first block column in a second
// pass, with those cells put back for the while.  The cells and pixels
// are those of the fill on one thread.
#pragma once

#include <cstdint>

#include "core/part_runner.h"
#include "core/raylattice.h"

// Fills the blocks whose left edge X lies in [first, end), block column
// after block column from left to right, and where the fill composes,
// their pixels of rows.
typedef void (*column_fill)(coord_grid &g, uint8_t *const *rows, int first, int end);

// The whole grid through fill: split on the runner's workers for a large
// grid, at once on the calling thread for a small one or without workers.
void fill_in_bands(const part_runner &runner, coord_grid &g, uint8_t *const *rows, column_fill fill);

// The runner for the passes over a grid's pixels that go with its fill
// (the composition after it): runner itself for a grid large enough to
// split, else SERIAL_RUNNER.
const part_runner &runner_for_grid(const part_runner &runner, const coord_grid &g);
