// What the three extended casters share: the walk over a set of pixels,
// and a scene's ray and caster made from its surface test.
#pragma once

#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"

// Columns outer, rows inner: the grid is column-major.  surface(d) turns
// the view ray d of each pixel into its cell's u and v (0, 0 for a miss).
// Every cell of the set is written, and no other; the order of the rays
// changes nothing, as each reads only the camera.
// The set is copied first: read through the reference, its fields would
// be loaded again after every ray's call.
template <class Surface>
inline void walk_pixels(const camera &cam, const view_plane &plane, const pixel_set &pixels, coord_grid &out,
                        Surface surface)
{
    const pixel_set p = pixels;
    const int x_end = p.x_first + p.x_count * p.x_step, y_end = p.y_first + p.y_count * p.y_step;
    for (int x = p.x_first; x != x_end; x += p.x_step)
        for (int y = p.y_first; y != y_end; y += p.y_step)
            out.cell[x][y] = surface(view_ray(cam, plane, x, y));
}

// The ray of pixel (x, y) through the surface test.
template <surface_test point>
inline surface_point ray_through(const scene_frame &frame, int x, int y)
{
    return point(*frame.cam, view_ray(*frame.cam, *frame.plane, x, y), frame.k);
}

// The cells of the pixel set through the surface test.  Instantiated in
// the file that defines the test, so that it is inlined into the walk.
template <surface_test point>
inline void cast_through(const scene_frame &frame, const pixel_set &pixels, coord_grid &out)
{
    const camera &cam = *frame.cam;
    const float k = frame.k;
    walk_pixels(cam, *frame.plane, pixels, out, [&cam, k](const vec3 &d) { return truncate_point(point(cam, d, k)); });
}
