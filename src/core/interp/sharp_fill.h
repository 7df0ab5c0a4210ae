// The sharp fill: the visible grid from rays that keep their coordinates
// before truncation, filled at each pixel's own fraction of its block and
// refined with more rays where a block's corners disagree.
#pragma once

#include "core/raylattice.h"
#include "core/scenes/surfaces.h"

// The threshold that turns refinement off: the lattice rays alone.
enum { REFINE_NONE = -1 };

// Where the fill takes a ray from: the surface point of pixel (x, y)'s
// ray, x in 0..320 and y in 0..200.
typedef surface_point (*ray_source)(int x, int y);

// Casts the 41 x 26 lattice through source, then fills every 8 x 8 block.
// Pixel (X + i, Y + j) of a (sub-)block of size s with corners at (X, Y)
// and (X + s, Y + s) takes the bilinear value of the unrounded corners at
// fractions (i / s, j / s), truncated as the casters truncate.  With
// threshold T >= 0 a (sub-)block whose corners spread by more than T in u
// or in v, or mix hits and misses, is split into four, its new corner rays
// cast through source, down to single pixels.  Every ray is cast at most
// once.  Writes the visible cells of grid and the lattice cells of column
// 320 and row 200; returns the number of rays cast, the lattice included.
long sharp_fill_from(ray_source source, int threshold);

// The same with the rays of scene (SCENE_TUNNEL, SCENE_SPHERE or
// SCENE_PLANES) under the current camera and view_matrix.
long sharp_fill(int scene, int threshold);

// The split rule: corners TL, TR, BL, BR of a (sub-)block.  True when they
// mix hits and misses, or all hit and spread by more than threshold in u
// or in v.  A threshold of REFINE_NONE never splits.
bool must_split(const surface_point corners[4], int threshold);
