// The floor and ceiling: the planes y = +H and y = -H.
#include <cmath>

#include "core/scenes/lattice_walk.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/surfaces.h"

static constexpr int H = PLANES.size;

// The planes need no per-frame term.
float planes_k(const camera &)
{
    return 0.0f;
}

surface_point planes_point(const camera &cam, const vec3 &d, float)
{
    // The sign of dy alone picks the plane; a ray parallel to both
    // stores 0, 0 and divides by nothing.
    ext t;
    if (d.y > 0)
        t = (H - (ext)cam.y) / d.y;
    else if (d.y < 0)
        t = (-H - (ext)cam.y) / d.y;
    else
        return surface_point{false, 0, 0};
    const ext hx = cam.x + t * d.x;
    const float hz = (float)(cam.z + t * d.z);
    // Toward the horizon t grows without limit; truncate_coord stores
    // 0 once a coordinate leaves the 64-bit range.
    return surface_point{true, ext_abs(hx), ext_abs((ext)hz)};
}

surface_point planes_ray(const scene_frame &frame, int x, int y)
{
    return ray_through<planes_point>(frame, x, y);
}

void cast_planes(const scene_frame &frame, const pixel_set &pixels, coord_grid &out)
{
    cast_through<planes_point>(frame, pixels, out);
}
