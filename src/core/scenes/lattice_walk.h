// The walk over the 41 x 26 lattice shared by the three casters.
#pragma once

#include "core/scenes/scenes.h"

// Rows outer, columns inner; surface(d) turns the view ray d of each
// lattice point into the cell's u and v (0, 0 for a miss).  Every lattice
// cell of out is written, including column 320 and row 200, and no other
// cell.
template <class Surface>
inline void walk_lattice(const camera &cam, coord_grid &out, Surface surface)
{
    for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP)
        for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP)
            out.cell[x][y] = surface(view_ray(cam, x, y));
}
