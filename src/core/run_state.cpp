// A fresh run, and the shape of its frame.
#include "core/run_state.h"

void start_run(run_state &run, int max_resolution)
{
    run.cam = start_camera();
    run.speed = 15;
    run.scene = &TUNNEL;
    run.thumbnail = true;
    run.view = VIEW_LATTICE;
    run.fill = FILL_DEMO;
    run.threshold = DEFAULT_REFINE;
    run.exact_every_frame = false;
    run.keys_before = 0;
    run.runner = SERIAL_RUNNER;
    run.min_resolution = 1;
    run.max_resolution = max_resolution;
    // The lattice at step 32 reaches furthest below the frame: the largest
    // grid of the resolution.
    const frame_shape largest = make_shape(max_resolution, MAX_STEP);
    const size_t cells = (size_t)largest.columns * largest.rows;
    reserve_columns(run.grids.lattice.cell, cells);
    reserve_columns(run.grids.exact.cell, cells);
    reserve_sharp_scratch(run.grids.sharp, largest);
    set_shape(run, 1, LATTICE_STEP);
}

void set_shape(run_state &run, int resolution, int step)
{
    frame_grids &g = run.grids;
    run.shape = make_shape(resolution, step);
    // Cleared, as a fresh run's: the cells off the lattice in the last
    // column and row are never written, and stay as cleared here.
    reshape_grid(g.lattice, run.shape);
    reshape_grid(g.exact, run.shape);
    reshape_sharp_scratch(g.sharp, run.shape);
}
