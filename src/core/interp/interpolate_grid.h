// Bilinear fill of the grid from the lattice.
#pragma once

#include "core/raylattice.h"

// Fills every cell of g left of its last column and above its last row, u
// and v alike, from the lattice cells at the corners of each S x S block
// of g's shape (8 x 8 for the demo's 320 x 200).  The last column and row
// are left as the caster wrote them.
void interpolate_grid(coord_grid &g);
