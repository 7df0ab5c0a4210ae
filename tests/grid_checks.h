// Checks on the grid that hold in every frame, whatever the camera: the
// lattice values a caster can store, and the interpolation staying inside
// each block's corners.  They report the first fault instead of asserting,
// so a loop that counts allocations can call them.
#pragma once

#include <cstdint>

#include "core/raylattice.h"
#include "core/scenes/scene_table.h"

struct grid_fault {
    const char *what;   // nullptr while nothing is wrong
    int x, y;
    unsigned value;
};

// The lattice as the caster left it, kept as the corners of the blocks.
struct lattice_copy {
    tex_coord cell[LATTICE_COLUMNS][LATTICE_ROWS];
};

inline void note_fault(grid_fault &fault, const char *what, int x, int y, unsigned value)
{
    if (!fault.what)
        fault = grid_fault{what, x, y, value};
}

// Tunnel u is the hit angle, 0..256; the sphere's u the latitude, -73..329
// (the negative values stored as 65463..65535), its v the longitude 0..256.
// A miss stores 0, 0, inside every range.  Planes coordinates may be
// anything.
inline const char *outside_scene_range(scene_id scene, tex_coord c)
{
    if (scene == SCENE_TUNNEL && c.u > 256)
        return "tunnel u above 256";
    if (scene == SCENE_SPHERE && c.u > 329 && c.u < 65463)
        return "sphere u outside -73..329";
    if (scene == SCENE_SPHERE && c.v > 256)
        return "sphere v above 256";
    return nullptr;
}

// Call right after the caster, before interpolate_grid.
inline void check_cast_lattice(scene_id scene, const coord_grid &grid, lattice_copy &copy, grid_fault &fault)
{
    for (int j = 0; j < LATTICE_ROWS; j++)
        for (int i = 0; i < LATTICE_COLUMNS; i++) {
            const tex_coord c = grid.cell[i * LATTICE_STEP][j * LATTICE_STEP];
            copy.cell[i][j] = c;
            if (const char *what = outside_scene_range(scene, c))
                note_fault(fault, what, i * LATTICE_STEP, j * LATTICE_STEP,
                           scene == SCENE_SPHERE && c.v > 256 ? c.v : c.u);
        }
}

inline void check_block(const coord_grid &grid, const lattice_copy &copy, int i, int j,
                        uint16_t tex_coord::*component, grid_fault &fault)
{
    const unsigned corners[4] = {copy.cell[i][j].*component, copy.cell[i + 1][j].*component,
                                 copy.cell[i][j + 1].*component,
                                 copy.cell[i + 1][j + 1].*component};
    unsigned low = corners[0], high = corners[0];
    for (unsigned corner : corners) {
        low = corner < low ? corner : low;
        high = corner > high ? corner : high;
    }
    for (int x = i * LATTICE_STEP; x < (i + 1) * LATTICE_STEP; x++)
        for (int y = j * LATTICE_STEP; y < (j + 1) * LATTICE_STEP; y++) {
            const unsigned value = grid.cell[x][y].*component;
            if (value < low || value > high)
                note_fault(fault, "interpolated cell outside its block's corners", x, y, value);
        }
}

// Call after interpolate_grid, with the copy check_cast_lattice made.
inline void check_interpolation(const coord_grid &grid, const lattice_copy &copy, grid_fault &fault)
{
    for (int j = 0; j < LATTICE_ROWS - 1; j++)
        for (int i = 0; i < LATTICE_COLUMNS - 1; i++) {
            check_block(grid, copy, i, j, &tex_coord::u, fault);
            check_block(grid, copy, i, j, &tex_coord::v, fault);
        }
}
