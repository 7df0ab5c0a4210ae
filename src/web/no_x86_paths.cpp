// The entry points of the x86-only code, for a build without it: the core
// calls them only where vector_cast::enabled() or
// fill_and_compose_has_avx2() is true, and neither is off x86-64.
#include <cstdint>

#include "core/fill_and_compose.h"
#include "core/scenes/vector_cast.h"

namespace vector_cast {

uint64_t fallback_rays;

void cast_pixels(int, int, int, int, int, int, int, coord_grid &)
{
    __builtin_trap();
}

void cast_lattice(int)
{
    __builtin_trap();
}

} // namespace vector_cast

void fill_and_compose_avx2(uint8_t *const *)
{
    __builtin_trap();
}
