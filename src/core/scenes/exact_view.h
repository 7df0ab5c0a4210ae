// The whole view cast ray by ray: every visible pixel's own view ray
// through the current scene's surface test, with no interpolation.
#pragma once

#include "core/raylattice.h"

// The exact cells of the last frame cast by cast_exact_view for the views
// and the quality figures; grid keeps what the interpolation left.
extern coord_grid exact_grid;

// Writes into out the u and v of view_ray(x, y) for every visible cell,
// x 0..319 and y 0..199, by the surface test of scene (SCENE_TUNNEL,
// SCENE_SPHERE or SCENE_PLANES) and the same arithmetic as a lattice
// point of that scene.  Column 320 and row 200 are not touched.
void cast_exact_view(int scene, coord_grid &out);
