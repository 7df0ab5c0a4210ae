// The fill of the grid fused with the composition: each 8 x 8 block is
// interpolated and its 64 pixels are looked up while its cells are still in
// registers, instead of one pass over the whole grid writing it and a
// second reading it back.
#pragma once

#include <cstdint>

// Leaves every visible cell of grid as interpolate_grid() does and every
// pixel of rows (rows[y][x] is pixel (x, y)) as compose_frame() then would.
// Runs the fused AVX2 code where the CPU has AVX2, and elsewhere
// interpolate_grid() and compose_frame() themselves.
void fill_and_compose(uint8_t *const *rows);

// The fused AVX2 code alone, for the tests and the benchmark; it may only
// be called where fill_and_compose_has_avx2() is true.
void fill_and_compose_avx2(uint8_t *const *rows);
bool fill_and_compose_has_avx2();
