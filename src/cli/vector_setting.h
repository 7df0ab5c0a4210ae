// RAYLATTICE_VECTOR, the environment's say on the vector cast, read by
// each program before its first frame.
#pragma once

// Whether a value of RAYLATTICE_VECTOR switches the vector cast off: "off"
// alone does; any other value, or none (nullptr), leaves it allowed.
bool vector_setting_is_off(const char *value);

// Reads RAYLATTICE_VECTOR and allows or forbids the vector cast
// accordingly (allow_vector_cast).
void apply_vector_setting();
