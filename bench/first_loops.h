// The frame as the first version of the demo drew it: every stage a plain
// loop, every ray in extended precision.  The benchmark's yardstick for the
// whole frame; it draws the very frame the demo draws (checked at start).
#pragma once

#include <cstdint>

#include "core/camera.h"
#include "core/raylattice.h"
#include "core/scenes/scene_table.h"

namespace first_loops {

// Casts the lattice of scene s from the camera into a grid of its own,
// interpolates it and composes rows (rows[y][x] is pixel (x, y)), with the
// thumbnail over it when thumbnail is set.
void draw_frame(scene_id s, const camera &cam, uint8_t *const *rows, bool thumbnail);

} // namespace first_loops
