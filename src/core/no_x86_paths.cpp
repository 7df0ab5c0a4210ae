// The entry points of the x86-only code (the AVX2 fused fill and the
// sharp fill's AVX2 blocks), for a build for another processor, which
// leaves that code out: the core calls them only where
// fill_and_compose_has_avx2() or sharp_block_fill_has_avx2() is true, and
// off x86-64 neither is.  (The vector cast is there, in the portable lanes.)
#include <cstdint>

#include "core/fill_and_compose.h"
#include "core/interp/sharp_block_fill.h"

void fill_and_compose_avx2(coord_grid &, uint8_t *const *) { __builtin_trap(); }
void fill_and_compose_avx2_columns(coord_grid &, uint8_t *const *, int, int) { __builtin_trap(); }
bool fill_block_double_avx2(coord_grid &, int, int, int, const double *, const double *, double, double)
{
    __builtin_trap();
}
