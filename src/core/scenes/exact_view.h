// The whole view cast ray by ray: every visible pixel's own view ray
// through the scene's surface test, with no interpolation.
#pragma once

#include "core/camera.h"
#include "core/raylattice.h"

// Writes into out the u and v of view_ray(cam, x, y) for every visible
// cell, x 0..319 and y 0..199, by the surface test of scene (SCENE_TUNNEL,
// SCENE_SPHERE or SCENE_PLANES) and the same arithmetic as a lattice point
// of that scene.  Column 320 and row 200 are not touched.
void cast_exact_view(int scene, const camera &cam, coord_grid &out);
