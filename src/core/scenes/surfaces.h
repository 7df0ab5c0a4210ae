// The per-ray surface tests of the three casters.  The casters apply them
// to the lattice points only; they are also declared here so that a whole
// view can be cast ray by ray (the benchmarks' per-pixel baseline).
#pragma once

#include "core/raylattice.h"
#include "core/scenes/scenes.h"

// A ray's u and v as the surface test forms them, before the truncation
// to 16 bits: extended values that do not wrap.  hit is false for a miss
// (and for a ray parallel to the planes), and u and v are then 0.
struct surface_point {
    bool hit;
    ext u, v;
};

// The cell a caster stores for p: each coordinate truncated as
// truncate_coord does, 0, 0 for a miss.
inline tex_coord truncate_point(const surface_point &p)
{
    if (!p.hit)
        return tex_coord{0, 0};
    return tex_coord{truncate_coord(p.u), truncate_coord(p.v)};
}

// k of the tube quadric, formed once per cast from the camera position.
float tunnel_k(const camera &cam);
// The tube wall's u and v for the view ray d from the camera, before and
// after truncation; 0, 0 for a miss.
surface_point tunnel_point(const camera &cam, const vec3 &d, float k);
tex_coord tunnel_surface(const camera &cam, const vec3 &d, float k);

// k of the sphere quadric, formed once per cast from the camera position.
float sphere_k(const camera &cam);
// The sphere's u and v for the view ray d from the camera, before and
// after truncation; 0, 0 for a miss.
surface_point sphere_point(const camera &cam, const vec3 &d, float k);
tex_coord sphere_surface(const camera &cam, const vec3 &d, float k);

// The floor's or ceiling's u and v for the view ray d from the camera,
// before and after truncation; 0, 0 for a ray parallel to them.
surface_point planes_point(const camera &cam, const vec3 &d);
tex_coord planes_surface(const camera &cam, const vec3 &d);
