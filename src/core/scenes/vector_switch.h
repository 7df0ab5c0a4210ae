// Whether the run may take the vector cast.  The core reads no
// environment: each front end decides, before the first frame, from its
// own settings (cli/vector_setting.h).
#pragma once

// Allowed unless called with false.  The vector cast is taken where it is
// allowed and the CPU has it (vector_cast::enabled()); the frames are the
// same either way.  Meant to be called once, before the first frame; a
// later call takes effect from the next lattice cast.
void allow_vector_cast(bool allowed);

// Whether this CPU has what the vector cast is built for: AVX2 and FMA for
// the AVX2 lanes, nothing for the portable ones (RAYLATTICE_VECTOR_ISA=
// portable, the only lanes off x86-64).
bool cpu_has_vector_cast();
