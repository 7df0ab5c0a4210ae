// Camera orientation, view rays and the three scene casters.
#pragma once

#include "core/camera.h"
#include "core/part_runner.h"
#include "core/raylattice.h"

// Fills M with the orientation for the angles a, b, c (radians).
void make_view_matrix(mat3 &M, float a, float b, float c);

// dst = M * src; dst may be src.
void apply_matrix(vec3 &dst, const vec3 &src, const mat3 &M);

// Scales v to unit length; the zero vector is left as it is.
void normalize(vec3 &v);

struct view_plane;

// Unit view direction of pixel (x, y) of the view plane under the
// camera's orientation, x in 0..320K and y in 0..200K + 24 at the plane's
// resolution K (1 when none is given).  The casters ask only for lattice
// points, but any pixel of the view plane may be asked.
vec3 view_ray(const camera &cam, const view_plane &plane, int x, int y);
vec3 view_ray(const camera &cam, int x, int y);

struct scene_def;
struct pixel_set;

// The scene's cells of the pixel set into out, no other cell, from the
// camera as it stands at the resolution of out's shape: by the vector cast
// where vector_cast::enabled() holds, else by the extended-precision
// caster, the same cells either way.
void cast_pixels(const scene_def &scene, const camera &cam, const pixel_set &pixels, coord_grid &out);

// The scene's lattice of out's shape into out, its last column and row
// included: 41 x 26 rays for the demo's.  A large lattice is cast by the
// runner's workers in bands of whole lattice columns.
void cast_lattice(const scene_def &scene, const camera &cam, coord_grid &out,
                  const part_runner &runner = SERIAL_RUNNER);

// A floating-point coordinate as the grid stores it: truncated toward zero
// to a signed 64-bit integer, of which the low 16 bits are kept (a negative
// value in two's complement).  Inline: every ray takes two, and a call
// passes the extended value through memory.
inline uint16_t truncate_coord(ext value)
{
    // Beyond +-2^63 (and for infinities and NaN, which fail the test) the
    // 64-bit truncation is undefined; such a ray, almost parallel to a
    // plane, stores 0.
    const ext limit = 9223372036854775808.0L;
    if (!(value > -limit && value < limit))
        return 0;
    return (uint16_t)(int64_t)value;
}
