// Camera orientation, view rays and the three scene casters.
#pragma once

#include "core/camera.h"
#include "core/raylattice.h"

// Fills M with the orientation for the angles a, b, c (radians).
void make_view_matrix(mat3 &M, float a, float b, float c);

// dst = M * src; dst may be src.
void apply_matrix(vec3 &dst, const vec3 &src, const mat3 &M);

// Scales v to unit length; the zero vector is left as it is.
void normalize(vec3 &v);

// Unit view direction of pixel (x, y), x in 0..320 and y in 0..200, under
// the camera's orientation.  The casters ask only for lattice points, but
// any pixel of the view plane may be asked.
vec3 view_ray(const camera &cam, int x, int y);

struct scene_def;
struct pixel_set;

// The scene's cells of the pixel set into out, no other cell, from the
// camera as it stands: by the vector cast where vector_cast::enabled()
// holds, else by the extended-precision caster, the same cells either way.
void cast_pixels(const scene_def &scene, const camera &cam, const pixel_set &pixels, coord_grid &out);

// The scene's 41 x 26 lattice into out, column 320 and row 200 included.
void cast_lattice(const scene_def &scene, const camera &cam, coord_grid &out);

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
