// Whether the casters take the vector path: built for any x86-64, so the
// test itself runs everywhere.
#include <cstdlib>
#include <cstring>

#include "core/scenes/vector_cast.h"

namespace VECTOR_NS {

static bool decide_enabled()
{
    const char *setting = std::getenv("RAYLATTICE_VECTOR");
    if (setting && std::strcmp(setting, "off") == 0)
        return false;
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool enabled()
{
    static const bool on = decide_enabled();
    return on;
}

} // namespace VECTOR_NS
