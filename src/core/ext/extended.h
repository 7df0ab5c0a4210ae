// ext, the type of all intermediate arithmetic of the casters and the
// camera: the x87 80-bit extended format, native where long double is that
// format and soft_ext everywhere else (or where RAYLATTICE_EXT_SOFT asks
// for it, to check the soft type on an x87 machine).  The core writes its
// expressions once, with these names, for both.
#pragma once

#include <cfloat>

#if LDBL_MANT_DIG == 64 && !defined(RAYLATTICE_EXT_SOFT)

typedef long double ext;

inline ext ext_abs(ext x) { return __builtin_fabsl(x); }
inline ext ext_sqrt(ext x) { return __builtin_sqrtl(x); }

// Which ext this build carries, for --version.
constexpr const char EXT_KIND[] = "x87";

#else

#include "core/ext/soft_ext.h"

typedef soft_ext ext;

inline ext ext_abs(ext x) { return soft_abs(x); }
inline ext ext_sqrt(ext x) { return soft_sqrt(x); }

constexpr const char EXT_KIND[] = "soft";

#endif
