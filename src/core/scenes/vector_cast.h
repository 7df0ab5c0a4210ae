// The lattice cast a batch of rays at a time in double precision (on CPUs with
// AVX2 and FMA, or in portable lanes on any), bit for bit the cells of the
// extended-precision casters.
// Each ray carries a bound on its distance from the extended values; every
// rounding to float, truncation and comparison is taken from the interval
// the bound gives, and a ray whose interval leaves a decision open is cast
// again by the extended-precision code.
#pragma once

#include <cstdint>

#include "core/camera.h"
#include "core/raylattice.h"
#include "core/scenes/bounded_point.h"
#include "core/scenes/scene_table.h"

#ifndef VECTOR_NS
#define VECTOR_NS vector_cast
#endif

namespace VECTOR_NS {

// True on a CPU with AVX2 and FMA (on any, built with the portable lanes:
// RAYLATTICE_VECTOR_ISA=portable) unless the front end switched the vector
// cast off (allow_vector_cast, core/scenes/vector_switch.h): the run then
// takes the extended-precision code alone.
bool enabled();

// Each scene's cell for every pixel of the set into out, exactly as the
// scene's surface test stores it for view_ray(cam, x, y).  Call only where
// enabled() holds.  Returns the rays cast again by the extended-precision
// code.  (scene_table.h declares the ones of namespace vector_cast for
// its table.)
long cast_tunnel(const camera &cam, const pixel_set &pixels, coord_grid &out);
long cast_sphere(const camera &cam, const pixel_set &pixels, coord_grid &out);
long cast_planes(const camera &cam, const pixel_set &pixels, coord_grid &out);

// The rays of pixels (x[i], y[i]), i < n, of the scene at resolution K
// for the sharp fill: each one's bounded_point into points at its pixel.  A ray with a
// decision left open gets POINT_OPEN and nothing else: the caller casts it
// with the extended code.  Call only where enabled() holds.  Returns the
// rays left open.
long cast_points(const scene_def &scene, const camera &cam, int resolution, const int *x, const int *y, int n,
                 point_grid &points);

// How far the library's atan2 and asin (whose results the extended code
// uses) are assumed to stay from the exact functions, in radians: a few
// hundred ulp of pi, far more than the few ulp the library documents.  The
// tests check it on the machine they run on.
const double LIBRARY_MARGIN = 0x1p-42;

// Every decision the cast takes from an interval, one kind per bound.
enum decision {
    ROW_X,          // the rotated direction's x, rounded to float
    ROW_Y,
    ROW_Z,
    LENGTH,         // float(sqrt(double(x^2 + y^2 + z^2)))
    DIRECTION_X,    // each component divided by the length, rounded to float
    DIRECTION_Y,
    DIRECTION_Z,
    HIT,            // D > 0
    ROOT,           // s = float(sqrt(double(D)))
    NEAR_POSITIVE,  // t1 > 0
    HIT_X_FLOAT,    // the sphere's hx rounded to float
    HIT_Z_FLOAT,    // hz rounded to float
    PLANE_U,        // trunc |hx| of the planes
    TUBE_U,         // trunc |angle * 256 / pi| of the tube
    LATITUDE_U,     // trunc (128 asin q + 128) of the sphere
    LONGITUDE_V,    // trunc |angle * 256 / pi| of the sphere
    DECISIONS
};

#ifdef RAYLATTICE_VECTOR_AUDIT
// The audit build (tests only) hands every ray it casts to audit_sink with
// the value and the bound it held at each decision it reached, and widens
// each kind of decision's bound by audit_scale (1 after audit_reset).
struct decision_record {
    bool seen;
    double v, e, widened;  // the value, its bound, the bound the decision used
};
struct ray_record {
    int x, y;
    bool fell_back;
    decision_record d[DECISIONS];
};
extern void (*audit_sink)(const ray_record &);
extern double audit_scale[DECISIONS];
void audit_reset();
#endif

} // namespace VECTOR_NS
