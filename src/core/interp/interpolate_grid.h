// Bilinear fill of the grid from the lattice.
#pragma once

#include "core/part_runner.h"
#include "core/raylattice.h"

// Fills every cell of g left of its last column and above its last row, u
// and v alike, from the lattice cells at the corners of each S x S block
// of g's shape (8 x 8 for the demo's 320 x 200).  The last column and row
// are left as the caster wrote them.
void interpolate_grid(coord_grid &g);

// The same by the runner's workers for a large grid (interp/fill_bands.h).
void interpolate_grid(coord_grid &g, const part_runner &runner);

// The blocks whose left edge X lies in [first, end), a multiple of the
// step apart: block column after block column, each top to bottom.
void interpolate_columns(coord_grid &g, int first, int end);
