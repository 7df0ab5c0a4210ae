// One run of the frame loop: the camera, the settings the keys change, and
// the grids a frame is drawn through.
#pragma once

#include <cstdint>

#include "core/camera.h"
#include "core/interp/sharp_fill.h"
#include "core/keys.h"
#include "core/part_runner.h"
#include "core/raylattice.h"
#include "core/scenes/scene_table.h"

// The three pictures of a frame (views.h draws them).
enum { VIEW_LATTICE, VIEW_EXACT, VIEW_ERROR, VIEW_COUNT };

// How the lattice picture's grid is filled: the demo's own 8.8
// interpolation, or the sharp fill with its threshold.
enum { FILL_DEMO, FILL_SHARP };

// The sharp fill's threshold when none is asked for: the smallest power of
// two at which every scene's picture is within its quality goal.
enum { DEFAULT_REFINE = 32 };

// The grids of a frame: about 2.8 MB, so a run_state lives in static
// storage or on the heap.  Each starts on a cache line, wherever the run
// lies, so that their rows fall on lines the same way in every run.
struct frame_grids {
    alignas(64) coord_grid lattice;    // the lattice picture: cast, then filled
    alignas(64) coord_grid exact;      // every pixel's own ray, when the view needs it
    alignas(64) sharp_scratch sharp;   // the sharp fill's rays
};

struct run_state {
    camera cam;
    uint8_t speed;         // forward step of the camera per frame, wraps mod 256
    const scene_def *scene;  // an entry of scene_table
    bool thumbnail;        // the lattice thumbnail in the top-left corner
    // What is drawn, never where the camera goes: the view, the fill and
    // the sharp fill's threshold.
    int view;              // VIEW_LATTICE, VIEW_EXACT or VIEW_ERROR
    int fill;              // FILL_DEMO or FILL_SHARP
    int threshold;         // the sharp fill's T: 1 to 256, or REFINE_NONE
    // The exact grid cast in every view, for figures taken over the frames.
    bool exact_every_frame;
    // The keys down at the previous poll, for the once-per-press rule.
    key_mask keys_before;
    // What carries out the frame's split work (the exact view's bands):
    // SERIAL_RUNNER, or a front end's workers, set after start_run.
    part_runner runner;
    frame_grids grids;
};

// A fresh run, in place: the camera at the start, speed 15, the tunnel,
// the thumbnail on, the lattice view with the demo's fill at the default
// T, no key down, the grids cleared, no workers (SERIAL_RUNNER).
void start_run(run_state &run);
