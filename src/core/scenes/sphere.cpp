// The sphere around the world origin, with the y axis as its polar axis.
#include <cmath>

#include "core/scenes/lattice_walk.h"
#include "core/scenes/quadric_root.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/surfaces.h"

static constexpr int r = SPHERE.size;

float sphere_k(const camera &cam)
{
    return (float)((ext)cam.x * cam.x + (ext)cam.y * cam.y + (ext)cam.z * cam.z - r * r);
}

surface_point sphere_point(const camera &cam, const vec3 &d, float k)
{
    const ext a = (ext)d.x * d.x + (ext)d.y * d.y + (ext)d.z * d.z;
    const ext h = (ext)d.x * cam.x + (ext)d.y * cam.y + (ext)d.z * cam.z;
    const ext b = h + h;
    ext t;
    if (!quadric_root(a, b, k, t))
        return surface_point{false, 0, 0};
    const float hx = (float)(cam.x + t * d.x);
    const ext hy = cam.y + t * d.y;
    const float hz = (float)(cam.z + t * d.z);

    // Near a pole the unrounded hy can overshoot r by a few parts in
    // 10^8 (s and k were rounded to float); clamping keeps asin defined
    // and gives such a ray the pole's value, like its neighbours.
    double q = (double)(hy / r);
    if (q > 1)
        q = 1;
    else if (q < -1)
        q = -1;
    const ext latitude = 128 * (ext)asin(q) + 128;
    // On the polar axis (hx = hz = 0) the longitude is whatever atan2
    // gives for the signed zeros there.
    const ext theta = atan2((double)hz, (double)hx);
    const ext longitude = theta * 256 / 3.141592653589793;
    return surface_point{true, latitude, ext_abs(longitude)};
}

surface_point sphere_ray(const scene_frame &frame, int x, int y)
{
    return ray_through<sphere_point>(frame, x, y);
}

void cast_sphere(const scene_frame &frame, const pixel_set &pixels, coord_grid &out)
{
    cast_through<sphere_point>(frame, pixels, out);
}
