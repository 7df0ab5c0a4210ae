// The types every part of the core shares: the extended format the casters
// compute in, vectors and matrices, the grid of texture coordinates and the
// sizes of the view and its lattice.
#pragma once

#include <cstdint>

// All intermediate arithmetic is carried in ext, the x87 80-bit format
// (64-bit significand); values are rounded to float only where the code
// says so, because those rounding points decide the integer u and v of a
// ray.
#include "core/ext/extended.h"

struct vec3 {
    float x, y, z;
};

struct mat3 {
    float m[3][3];
};

// One cell of the texture-coordinate grid.
struct tex_coord {
    uint16_t u;
    uint16_t v;
};

enum {
    GRID_COLUMNS = 321,
    GRID_ROWS = 201,
    VIEW_WIDTH = 320,
    VIEW_HEIGHT = 200,
    LATTICE_STEP = 8,
    LATTICE_COLUMNS = 41,
    LATTICE_ROWS = 26,
    LATTICE_RAYS = LATTICE_COLUMNS * LATTICE_ROWS
};

// Column-major: cell (x, y) is cell[x][y], so neighbouring rows are 4 bytes
// apart and one column is 804 bytes.  Column 320 and row 200 exist only as
// the right and bottom edge of the lattice.
struct coord_grid {
    tex_coord cell[GRID_COLUMNS][GRID_ROWS];
};
