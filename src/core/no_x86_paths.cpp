// The entry point of the x86-only code (the AVX2 fused fill), for a build
// for another processor, which leaves that code out: the core calls it
// only where fill_and_compose_has_avx2() is true, and off x86-64 it is
// not.  (The vector cast is there, in the portable lanes.)
#include <cstdint>

#include "core/fill_and_compose.h"

void fill_and_compose_avx2(coord_grid &, uint8_t *const *) { __builtin_trap(); }
void fill_and_compose_avx2_columns(coord_grid &, uint8_t *const *, int, int) { __builtin_trap(); }
