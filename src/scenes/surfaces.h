// The per-ray surface tests of the three casters.  The casters apply them
// to the lattice points only; they are also declared here so that a whole
// view can be cast ray by ray (the benchmarks' per-pixel baseline).
#pragma once

#include "raylattice.h"

// k of the tube quadric, formed once per call from the camera position.
float tunnel_k();
// The tube wall's u and v for the view ray d, or 0, 0 for a miss.
tex_coord tunnel_surface(const vec3 &d, float k);

// k of the sphere quadric, formed once per call from the camera position.
float sphere_k();
// The sphere's u and v for the view ray d, or 0, 0 for a miss.
tex_coord sphere_surface(const vec3 &d, float k);

// The floor's or ceiling's u and v for the view ray d, or 0, 0 for a ray
// parallel to them.
tex_coord planes_surface(const vec3 &d);
