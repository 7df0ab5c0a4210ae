// The un-rotated view direction's x and y of every pixel column and row at
// each resolution, shared by the exact and the vector view rays.
#pragma once

#include "core/raylattice.h"

// A view plane at distance 1 with 120K pixels to the unit (square pixels)
// and the centre at (160K, 100K), so that every resolution sees the same
// field of view: column x at (x - 160K) / 120K, row y at (y - 100K) / 120K,
// each quotient formed in extended precision and rounded to float once,
// instead of twice per ray.  x covers columns 0..320K, y rows 0..200K + 24
// (the lattice at step 32 reaches below the frame: raylattice.h); the
// wide tables hold the same values as doubles for the vector cast, x with
// 7 more so that eight lanes may be loaded from any column.
struct view_plane {
    int resolution;
    const float *x, *y;
    const double *x_wide, *y_wide;
};

// The view plane of resolution K, 1 to 12.
const view_plane &view_plane_at(int resolution);

// How many columns and rows the tables of resolution K hold.
constexpr int plane_columns(int resolution)
{
    return 320 * resolution + 1;
}

constexpr int plane_rows(int resolution)
{
    return make_shape(resolution, MAX_STEP).rows;
}

// One entry: pixel `pixel` of a line whose centre is `centre`, at
// resolution K.
constexpr float plane_coordinate(int pixel, int centre, int resolution)
{
    return (float)((ext)(pixel - centre) / (120 * resolution));
}
