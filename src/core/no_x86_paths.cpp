// The entry points of the x86-only code (the AVX2 vector cast and fused
// fill), for a build for another processor, which leaves that code out:
// the core calls them only where vector_cast::enabled() or
// fill_and_compose_has_avx2() is true, and off x86-64 neither is.
#include <cstdint>

#include "core/fill_and_compose.h"
#include "core/scenes/vector_cast.h"

namespace vector_cast {

long cast_tunnel(const camera &, const pixel_set &, coord_grid &) { __builtin_trap(); }
long cast_sphere(const camera &, const pixel_set &, coord_grid &) { __builtin_trap(); }
long cast_planes(const camera &, const pixel_set &, coord_grid &) { __builtin_trap(); }

} // namespace vector_cast

void fill_and_compose_avx2(coord_grid &, uint8_t *const *) { __builtin_trap(); }
