// The sharp fill: the visible grid from rays that keep their coordinates
// before truncation, filled at each pixel's own fraction of its block and
// refined with more rays where a block's corners disagree.
#pragma once

#include <cstdint>

#include "core/camera.h"
#include "core/raylattice.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/surfaces.h"

// The threshold that turns refinement off: the lattice rays alone.
enum { REFINE_NONE = -1 };

// The coordinates of every ray cast in a frame, at its pixel.  mark holds
// generation << 1 | hit for the rays of the current generation, so nothing
// needs clearing between frames; all zero is a valid start.  About 2.3 MB:
// kept with the run, never on a stack.
struct sharp_scratch {
    struct sample {
        ext u, v;
    };
    sample samples[GRID_COLUMNS][GRID_ROWS];
    uint32_t marks[GRID_COLUMNS][GRID_ROWS];
    uint32_t generation;
};

// Where the fill takes a ray from: the surface point of pixel (x, y)'s
// ray, x in 0..320 and y in 0..200, in the given frame (a scene's ray).
typedef surface_point (*ray_source)(const scene_frame &frame, int x, int y);

// Casts the 41 x 26 lattice through source, then fills every 8 x 8 block.
// Pixel (X + i, Y + j) of a (sub-)block of size s with corners at (X, Y)
// and (X + s, Y + s) takes the bilinear value of the unrounded corners at
// fractions (i / s, j / s), truncated as the casters truncate.  With
// threshold T >= 0 a (sub-)block whose corners spread by more than T in u
// or in v, or mix hits and misses, is split into four, its new corner rays
// cast through source, down to single pixels.  Every ray is cast at most
// once.  Writes the visible cells of out and the lattice cells of column
// 320 and row 200; returns the number of rays cast, the lattice included.
long sharp_fill_from(ray_source source, const scene_frame &frame, int threshold, sharp_scratch &scratch,
                     coord_grid &out);

// The same with the scene's rays from the camera.
long sharp_fill(const scene_def &scene, const camera &cam, int threshold, sharp_scratch &scratch,
                coord_grid &out);

// The split rule: corners TL, TR, BL, BR of a (sub-)block.  True when they
// mix hits and misses, or all hit and spread by more than threshold in u
// or in v.  A threshold of REFINE_NONE never splits.
bool must_split(const surface_point corners[4], int threshold);
