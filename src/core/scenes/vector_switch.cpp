// Whether the casters take the vector path: built for any x86-64, so the
// test itself runs everywhere.
#include "core/scenes/vector_switch.h"

#include "core/scenes/vector_cast.h"

// Set before the first frame, read from the caster's thread alone.
static bool vector_cast_allowed = true;

void allow_vector_cast(bool allowed)
{
    vector_cast_allowed = allowed;
}

bool cpu_has_vector_cast()
{
#if defined(__x86_64__) && !defined(RAYLATTICE_VECTOR_PORTABLE)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return true;  // the portable and the wasm lanes need nothing of the CPU
#endif
}

namespace VECTOR_NS {

bool enabled()
{
    static const bool cpu = cpu_has_vector_cast();
    return cpu && vector_cast_allowed;
}

} // namespace VECTOR_NS
