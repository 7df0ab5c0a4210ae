// The per-ray surface tests of the three scenes.  The casters apply them
// to the lattice points; the exact view, the sharp fill and the vector
// cast's fallback to single rays.
#pragma once

#include "core/camera.h"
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

// A scene's surface test: the u and v of the view ray d from the camera,
// k being the scene's term of the camera (scene_table.h), before
// truncation; 0, 0 for a miss.
typedef surface_point (*surface_test)(const camera &cam, const vec3 &d, float k);

// The tube wall; the sphere; the floor or the ceiling (k unused: a ray
// parallel to them misses).
surface_point tunnel_point(const camera &cam, const vec3 &d, float k);
surface_point sphere_point(const camera &cam, const vec3 &d, float k);
surface_point planes_point(const camera &cam, const vec3 &d, float k);
