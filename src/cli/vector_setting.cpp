// RAYLATTICE_VECTOR read from the environment.
#include "cli/vector_setting.h"

#include <cstdlib>
#include <cstring>

#include "core/scenes/vector_switch.h"

bool vector_setting_is_off(const char *value)
{
    // The null test must come first: getenv gives nullptr for an unset variable, which strcmp
    // cannot take. Case counts, so "OFF" leaves the cast allowed.
    return value && strcmp(value, "off") == 0;
}

void apply_vector_setting()
{
    allow_vector_cast(!vector_setting_is_off(getenv("RAYLATTICE_VECTOR")));
}
