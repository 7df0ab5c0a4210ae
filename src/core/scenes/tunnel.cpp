// The endless tube x^2 + y^2 = r^2 around the z axis.
#include <cmath>

#include "core/scenes/lattice_walk.h"
#include "core/scenes/quadric_root.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_cast.h"

float tunnel_k(const camera &cam)
{
    const int r2 = tunnel_radius * tunnel_radius;
    // Rounded to float once per cast: every ray uses this k.
    return (float)((ext)cam.x * cam.x + (ext)cam.y * cam.y - r2);
}

surface_point tunnel_point(const camera &cam, const vec3 &d, float k)
{
    const ext a = (ext)d.x * d.x + (ext)d.y * d.y;
    const ext h = (ext)d.x * cam.x + (ext)d.y * cam.y;
    const ext b = h + h;
    // A ray along the axis has a = b = 0 and misses like a tangent ray.
    ext t;
    if (!quadric_root(a, b, k, t))
        return surface_point{false, 0, 0};
    const ext hx = cam.x + t * d.x;
    const ext hy = cam.y + t * d.y;
    const float hz = (float)(cam.z + t * d.z);
    const ext theta = atan2((double)hy, (double)hx);
    const ext angle = theta * 256 / 3.141592653589793;
    return surface_point{true, ext_abs(angle), ext_abs((ext)hz)};
}

// Defined here, beside tunnel_point, so the casters' calls inline it whole.
tex_coord tunnel_surface(const camera &cam, const vec3 &d, float k)
{
    return truncate_point(tunnel_point(cam, d, k));
}

void cast_tunnel(const camera &cam, coord_grid &out)
{
    if (vector_cast::enabled()) {
        vector_cast::cast_lattice(SCENE_TUNNEL, cam, out);
        return;
    }
    const float k = tunnel_k(cam);
    walk_lattice(cam, out, [&cam, k](const vec3 &d) { return tunnel_surface(cam, d, k); });
}
