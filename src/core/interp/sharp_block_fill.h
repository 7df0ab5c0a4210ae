// One block of the sharp fill: each pixel at its own fraction between the
// block's four corners, truncated at the end.
#pragma once

#include "core/raylattice.h"

// Below 2^30 a double carries the bilinear value to well under 10^-6 and
// its truncation to 32 bits cannot overflow; larger corners (the planes
// toward the horizon) take the extended fill.
const double DOUBLE_RANGE = 1073741824.0;

// The block of size s (a power of two) at (x, y) in double precision from
// corners u[4] and v[4] (TL, TR, BL, BR, each below DOUBLE_RANGE in
// magnitude): column i at fraction i / s between the left and right
// corners, row j at j / s between the column's top and bottom, u and v
// alike.  Each cell takes the truncation of its value less bu (bv for v).
// Returns whether every value plus bu (bv) truncates alike as well: then
// every cell is the truncation of any value within bu (bv) of its own,
// which is how the fill proves corners known only that closely to give
// the cells of the exact ones.  With bounds of 0 it always holds.
bool fill_block_double(coord_grid &out, int x, int y, int s, const double u[4], const double v[4], double bu,
                       double bv);

// The same in AVX2, for s of 4 or more, and whether the CPU has it
// (fill_block_double takes it there).
bool fill_block_double_avx2(coord_grid &out, int x, int y, int s, const double u[4], const double v[4], double bu,
                            double bv);
bool sharp_block_fill_has_avx2();

// The same in extended precision, pixel by pixel, for corners of any size.
void fill_block_extended(coord_grid &out, int x, int y, int s, const ext u[4], const ext v[4]);
