// The sharp fill: the visible grid from rays that keep their coordinates
// before truncation, filled at each pixel's own fraction of its block and
// refined with more rays where a block's corners disagree.
#pragma once

#include <cstdint>

#include "core/camera.h"
#include "core/raylattice.h"
#include "core/scenes/bounded_point.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/surfaces.h"

// The threshold that turns refinement off: the lattice rays alone.
enum { REFINE_NONE = -1 };

// The rays of a frame and the fill's lists, kept with the run, never on a
// stack (about 5.7 MB).  All zero is a valid start.
struct sharp_scratch {
    struct exact_point {
        ext u, v;
    };
    // Every ray cast in the frame, at its pixel: as a double within a
    // bound of its coordinates (bounded_point), and where the point has
    // POINT_EXACT also as the extended values themselves.
    point_grid points;
    exact_point exact[GRID_COLUMNS][GRID_ROWS];
    // The generation that asked for each pixel's ray, so that nothing
    // needs clearing between frames.
    uint32_t marks[GRID_COLUMNS][GRID_ROWS];
    uint32_t generation;
    // The frame's rays in the order asked for.
    enum { MAX_RAYS = GRID_COLUMNS * GRID_ROWS };
    int ray_x[MAX_RAYS], ray_y[MAX_RAYS];
    // The (sub-)blocks of one band of lattice rows, of the size being
    // refined and of the next: at most one per 2 x 2 pixels.
    enum { MAX_BLOCKS = VIEW_WIDTH / 2 * (LATTICE_STEP / 2) };
    struct block_list {
        int count;
        int16_t x[MAX_BLOCKS], y[MAX_BLOCKS];
    };
    block_list blocks[2];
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

// The same with the scene's rays from the camera, cast in batches by the
// vector cast where it is enabled: the same cells.
long sharp_fill(const scene_def &scene, const camera &cam, int threshold, sharp_scratch &scratch,
                coord_grid &out);

// The split rule: corners TL, TR, BL, BR of a (sub-)block.  True when they
// mix hits and misses, or all hit and spread by more than threshold in u
// or in v.  A threshold of REFINE_NONE never splits.
bool must_split(const surface_point corners[4], int threshold);
