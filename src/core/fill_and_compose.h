// The fill of the grid fused with the composition: each 8 x 8 block is
// interpolated and its 64 pixels are looked up while its cells are still in
// registers, instead of one pass over the whole grid writing it and a
// second reading it back.
#pragma once

#include <cstdint>

#include "core/part_runner.h"
#include "core/raylattice.h"

// Leaves every visible cell of g as interpolate_grid(g) does and every
// pixel of rows (rows[y][x] is pixel (x, y)) as compose_grid(g, rows) then
// would.  Runs the fused AVX2 code where the CPU has AVX2 and g's step is
// 8, the fused SIMD128 code in a WebAssembly build where g's step is 8,
// and otherwise interpolate_grid and compose_grid themselves.
void fill_and_compose(coord_grid &g, uint8_t *const *rows);

// The same by the runner's workers for a large grid (interp/fill_bands.h).
void fill_and_compose(coord_grid &g, uint8_t *const *rows, const part_runner &runner);

// The fused AVX2 code alone, for the tests and the benchmark; it may only
// be called where fill_and_compose_has_avx2() is true, on a grid of step 8.
void fill_and_compose_avx2(coord_grid &g, uint8_t *const *rows);
// Its blocks whose left edge X lies in [first, end), multiples of 8.
void fill_and_compose_avx2_columns(coord_grid &g, uint8_t *const *rows, int first, int end);
bool fill_and_compose_has_avx2();

// The fused SIMD128 code (fill_and_compose_simd128.cpp), built into the
// WebAssembly core alone; on a grid of step 8.
void fill_and_compose_simd128(coord_grid &g, uint8_t *const *rows);
