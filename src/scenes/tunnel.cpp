// The endless tube x^2 + y^2 = r^2 around the z axis.
#include <cmath>

#include "lattice_walk.h"
#include "surfaces.h"

float tunnel_k()
{
    const int r2 = tunnel_radius * tunnel_radius;
    // Rounded to float once per call: every ray uses this k.
    return (float)((ext)cam_x * cam_x + (ext)cam_y * cam_y - r2);
}

tex_coord tunnel_surface(const vec3 &d, float k)
{
    const ext a = (ext)d.x * d.x + (ext)d.y * d.y;
    const ext h = (ext)d.x * cam_x + (ext)d.y * cam_y;
    const ext b = h + h;
    const ext D = b * b - (4 * a) * k;
    // D > 0 implies a > 0, so the divisions below are defined.  A ray
    // along the axis or tangent to the wall has D <= 0 and misses.
    if (!(D > 0))
        return tex_coord{0, 0};
    const float s = (float)sqrt((double)D);
    const ext t1 = (-b - s) / (a + a);
    const ext t2 = (s - b) / (a + a);
    // A near root of exactly 0 is not taken; the far root's sign is
    // not tested.
    const ext t = t1 > 0 ? t1 : t2;
    const ext hx = cam_x + t * d.x;
    const ext hy = cam_y + t * d.y;
    const float hz = (float)(cam_z + t * d.z);
    const ext theta = atan2((double)hy, (double)hx);
    const ext angle = theta * 256 / 3.141592653589793;
    return tex_coord{truncate_coord(fabsl(angle)), truncate_coord(fabsl((ext)hz))};
}

void cast_tunnel()
{
    const float k = tunnel_k();
    walk_lattice([k](const vec3 &d) { return tunnel_surface(d, k); });
}
