// The whole view cast ray by ray: every visible pixel's own view ray
// through the scene's surface test, with no interpolation.
#pragma once

#include "core/camera.h"
#include "core/part_runner.h"
#include "core/raylattice.h"
#include "core/scenes/scene_table.h"

// Writes into out the u and v of view_ray(cam, x, y) for every visible
// cell of out's shape, x 0..320K - 1 and y 0..200K - 1, by the scene's
// surface test and the same arithmetic as a lattice point of that scene.
// The lattice's last column and the rows from 200K on are not touched.
// The runner's workers take bands of columns.
void cast_exact_view(const scene_def &scene, const camera &cam, coord_grid &out,
                     const part_runner &runner = SERIAL_RUNNER);

// Part `part` of `parts` of the exact view: a band of whole columns, each
// band a whole number of 8-column groups (the vector cast's batches), the
// bands of all parts covering the view once.
void cast_exact_view_part(const scene_def &scene, const camera &cam, coord_grid &out, int part, int parts);
