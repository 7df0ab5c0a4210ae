// A fresh run.
#include "core/run_state.h"

#include <cstring>

void start_run(run_state &run)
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
    // Cleared in place: a value-initialised copy would not fit a small
    // stack.  Column 320 and row 200 outside the lattice are never written,
    // and stay as cleared here.
    std::memset(&run.grids, 0, sizeof run.grids);
}
