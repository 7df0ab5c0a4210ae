// The floor and ceiling: the planes y = +plane_height and y = -plane_height.
#include <cmath>

#include "core/scenes/lattice_walk.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_cast.h"

surface_point planes_point(const camera &cam, const vec3 &d)
{
    const int H = plane_height;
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

tex_coord planes_surface(const camera &cam, const vec3 &d)
{
    return truncate_point(planes_point(cam, d));
}

void cast_planes(const camera &cam, coord_grid &out)
{
    if (vector_cast::enabled()) {
        vector_cast::cast_lattice(SCENE_PLANES, cam, out);
        return;
    }
    walk_lattice(cam, out, [&cam](const vec3 &d) { return planes_surface(cam, d); });
}
