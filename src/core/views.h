// The three views of a frame: the lattice picture the demo has always
// shown, the exact picture of every pixel's own ray, and the error view,
// one colour per pixel for how far the lattice picture is from the exact
// one there.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/composition.h"
#include "core/part_runner.h"
#include "core/raylattice.h"

// The error view's colour indices, from no error to a large one.
enum {
    ERROR_SAME_TEXEL,   // the lattice shows the pixel's own texel
    ERROR_SAME_GREY,    // another texel of the same grey level
    ERROR_NEAR,         // another grey level, coordinates 1 apart
    ERROR_MEDIUM,       // another grey level, coordinates 2 to 7 apart
    ERROR_FAR,          // another grey level, coordinates 8 or more apart
    ERROR_CLASSES
};

// Black, dark blue, green, yellow and red at indices 0 to 4, black beyond.
extern const palette error_palette;

// max(|du|, |dv|), each difference taken modulo 2^16 as a signed 16-bit
// value: coordinates 65,535 and 0 are 1 apart, as the wrap of the texture
// makes them neighbours.  0 to 32,768.
inline int coordinate_error(tex_coord lattice, tex_coord exact)
{
    const int du = std::abs((int)(int16_t)(uint16_t)(lattice.u - exact.u));
    const int dv = std::abs((int)(int16_t)(uint16_t)(lattice.v - exact.v));
    return du > dv ? du : dv;
}

inline int error_class(tex_coord lattice, tex_coord exact)
{
    const uint8_t shown = texel(lattice), own = texel(exact);
    if (shown == own)
        return ERROR_SAME_TEXEL;
    if (shown >> 2 == own >> 2)
        return ERROR_SAME_GREY;
    // Equal coordinates give equal texels, so the error here is at least 1.
    const int e = coordinate_error(lattice, exact);
    if (e <= 1)
        return ERROR_NEAR;
    return e < 8 ? ERROR_MEDIUM : ERROR_FAR;
}

// Pixel (x, y) takes the error class of cell (x, y) of the two grids, of
// one shape; the runner's workers take bands of whole rows.
void compose_error_frame(const coord_grid &lattice, const coord_grid &exact, uint8_t *const *rows,
                         const part_runner &runner = SERIAL_RUNNER);

// The error view's thumbnail: dot (i, j) is the error class of pixel
// (Si, Sj), the lattice point's own cell after the interpolation, S being
// the lattice grid's step.
template <class PutDot>
inline void draw_error_thumbnail(const coord_grid &lattice, const coord_grid &exact, PutDot put_dot)
{
    const frame_shape &s = lattice.shape;
    for (int y = 0; y < s.height; y += s.step)
        for (int x = 0; x < s.width; x += s.step)
            put_dot(x >> s.step_shift, y >> s.step_shift, error_class(lattice.cell[x][y], exact.cell[x][y]));
}
