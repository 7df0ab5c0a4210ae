// The test binaries that cast frames read RAYLATTICE_VECTOR as the
// programs do, before any test runs, so that CTest's RAYLATTICE_VECTOR=off
// runs cast with the extended-precision code alone.
#include "cli/vector_setting.h"

[[maybe_unused]] static const bool vector_setting_applied = (apply_vector_setting(), true);
