// The walk over a set of pixels shared by the three extended casters.
#pragma once

#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"

// Columns outer, rows inner: the grid is column-major.  surface(d) turns
// the view ray d of each pixel into its cell's u and v (0, 0 for a miss).
// Every cell of the set is written, and no other; the order of the rays
// changes nothing, as each reads only the camera.
template <class Surface>
inline void walk_pixels(const camera &cam, const pixel_set &p, coord_grid &out, Surface surface)
{
    for (int i = 0; i < p.x_count; i++) {
        const int x = p.x_first + i * p.x_step;
        for (int j = 0; j < p.y_count; j++) {
            const int y = p.y_first + j * p.y_step;
            out.cell[x][y] = surface(view_ray(cam, x, y));
        }
    }
}
