// The endless tube x^2 + y^2 = r^2 around the z axis.
#include <cmath>

#include "core/scenes/lattice_walk.h"
#include "core/scenes/quadric_root.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/surfaces.h"

static constexpr int r = TUNNEL.size;

float tunnel_k(const camera &cam)
{
    // Rounded to float once per cast: every ray uses this k.
    return (float)((ext)cam.x * cam.x + (ext)cam.y * cam.y - r * r);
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

// Here, beside tunnel_point, so that the caster inlines it whole.
surface_point tunnel_ray(const scene_frame &frame, int x, int y)
{
    return ray_through<tunnel_point>(frame, x, y);
}

void cast_tunnel(const scene_frame &frame, const pixel_set &pixels, coord_grid &out)
{
    cast_through<tunnel_point>(frame, pixels, out);
}
