// The sharp fill: the visible grid from rays that keep their coordinates
// before truncation, filled at each pixel's own fraction of its block and
// refined with more rays where a block's corners disagree.
#pragma once

#include <cstdint>
#include <vector>

#include "core/camera.h"
#include "core/part_runner.h"
#include "core/raylattice.h"
#include "core/scenes/bounded_point.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/surfaces.h"

// The threshold that turns refinement off: the lattice rays alone.
enum { REFINE_NONE = -1 };

// The rays of a frame and the fill's lists, in the columns and rows of the
// grid being filled: about 90 bytes a pixel (5.8 MB for the demo's
// frame).  All empty is a valid start; a fill of a grid of another size
// reshapes it, allocating only beyond the room reserved
// (reserve_sharp_scratch).
struct sharp_scratch {
    struct exact_point {
        ext u, v;
    };
    // Every ray cast in the frame, at its pixel: as a double within a
    // bound of its coordinates (bounded_point), and where the point has
    // POINT_EXACT also as the extended values themselves.
    point_grid points;
    column_major<exact_point> exact;
    // The generation that asked for each pixel's ray, so that nothing
    // needs clearing between frames.
    column_major<uint32_t> marks;
    uint32_t generation;
    // The frame's rays in the order asked for, and their cells (copied
    // while the cast's points are still in the cache): the lattice's
    // first, then a run for each band of lattice rows with room for every
    // pixel of its S + 1 rows, so that bands can ask for rays side by side.
    std::vector<int> ray_x, ray_y;
    std::vector<tex_coord> ray_cell;
    std::vector<long> band_rays;  // the rays each band asked for
    // The (sub-)blocks of each band, of the size being refined and of the
    // next: at most one per 2 x 2 pixels of its S rows, a run per band.
    std::vector<int16_t> block_x[2], block_y[2];
};

// Room for the rays of a frame of `shape` and of any smaller one.
void reserve_sharp_scratch(sharp_scratch &scratch, const frame_shape &shape);

// The scratch in the columns and rows of `shape`, its marks cleared.
void reshape_sharp_scratch(sharp_scratch &scratch, const frame_shape &shape);

// Where the fill takes a ray from: the surface point of pixel (x, y)'s
// ray, x and y within the grid being filled, in the given frame (a
// scene's ray).
typedef surface_point (*ray_source)(const scene_frame &frame, int x, int y);

// Casts the lattice of out's shape through source (41 x 26 rays for the
// demo's), then fills every S x S block.
// Pixel (X + i, Y + j) of a (sub-)block of size s with corners at (X, Y)
// and (X + s, Y + s) takes the bilinear value of the unrounded corners at
// fractions (i / s, j / s), truncated as the casters truncate.  With
// threshold T >= 0 a (sub-)block whose corners spread by more than T in u
// or in v, or mix hits and misses, is split into four, its new corner rays
// cast through source, down to single pixels.  Every ray is cast at most
// once.  Writes every cell of out but those of its last column and row
// off the lattice; returns the number of rays cast, the lattice included.
long sharp_fill_from(ray_source source, const scene_frame &frame, int threshold, sharp_scratch &scratch,
                     coord_grid &out);

// The same with the scene's rays from the camera, cast in batches by the
// vector cast where it is enabled, and for a large grid by the runner's
// workers: the same cells and the same count of rays.
long sharp_fill(const scene_def &scene, const camera &cam, int threshold, sharp_scratch &scratch,
                coord_grid &out, const part_runner &runner = SERIAL_RUNNER);

// The split rule: corners TL, TR, BL, BR of a (sub-)block.  True when they
// mix hits and misses, or all hit and spread by more than threshold in u
// or in v.  A threshold of REFINE_NONE never splits.
bool must_split(const surface_point corners[4], int threshold);
