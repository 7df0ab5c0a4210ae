// A ray's coordinates before truncation as a cast in double precision
// knows them: each a double within a bound of the double nearest the
// extended value, beside the ray's cell.  The sharp fill reads these; the
// vector cast gives them a batch of rays at a time.
#pragma once

#include <cstdint>

#include "core/raylattice.h"

enum {
    POINT_HIT = 1,    // the ray hits (its cell is 0, 0 otherwise)
    POINT_OPEN = 2,   // the cast left a decision open: cast it again, exactly
    POINT_EXACT = 4,  // u and v are the doubles nearest the extended values
};

// U and V being the extended u and v the surface test forms (0, 0 for a
// miss), |u - double(U)| <= eu and |v - double(V)| <= ev, where double()
// rounds to the nearest double; a bound of 0 means the double is that
// one exactly.  Meaningless where flags has POINT_OPEN.
struct bounded_point {
    double u, v;
    double eu, ev;
    tex_coord cell;  // the cell the casters store for the ray
    uint32_t flags;
};

typedef column_major<bounded_point> point_grid;
