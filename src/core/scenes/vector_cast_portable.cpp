// The vector cast in the plain C++ lanes of vector_lanes_portable.h, for
// any CPU: the core's cast where the build selects the portable lanes
// (RAYLATTICE_VECTOR_ISA=portable, the choice for ARM64), and on x86-64 the
// tests' second build of it, whose values come from separate multiply and
// add as on a machine without FMA.  Built with -fno-math-errno.
#ifndef RAYLATTICE_VECTOR_PORTABLE
#define RAYLATTICE_VECTOR_PORTABLE 1
#endif
#include "core/scenes/vector_cast.cpp"
