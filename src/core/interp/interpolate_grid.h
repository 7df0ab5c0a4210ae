// Bilinear fill of the visible grid from the lattice.
#pragma once

#include "core/raylattice.h"

// Fills columns 0..319 and rows 0..199 of g, u and v alike, from the
// lattice cells at the corners of each 8 x 8 block.  Column 320 and row 200
// are left as the caster wrote them.
void interpolate_grid(coord_grid &g);
