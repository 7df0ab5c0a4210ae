// The un-rotated view direction's x and y of every pixel column and row,
// shared by the exact and the vector view rays.
#pragma once

#include "core/raylattice.h"

// A view plane at distance 1 with 120 pixels to the unit (square pixels),
// each quotient formed in extended precision and rounded to float once, by
// the compiler, instead of twice per ray.
struct view_plane {
    float x[GRID_COLUMNS], y[GRID_ROWS];
};

constexpr view_plane make_view_plane()
{
    view_plane p{};
    for (int x = 0; x < GRID_COLUMNS; x++)
        p.x[x] = (float)((ext)(x - 160) / 120);
    for (int y = 0; y < GRID_ROWS; y++)
        p.y[y] = (float)((ext)(y - 100) / 120);
    return p;
}

inline constexpr view_plane view_plane_xy = make_view_plane();
