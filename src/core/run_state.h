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

// The grids of a frame, in the shape of the run's frame: about 44 bytes a
// pixel, 2.8 MB for the demo's frame and 400 MB at resolution 12, taken
// once when the run starts, for the largest resolution it may show.
struct frame_grids {
    coord_grid lattice;    // the lattice picture: cast, then filled
    coord_grid exact;      // every pixel's own ray, when the view needs it
    sharp_scratch sharp;   // the sharp fill's rays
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
    // The size of the frame: its resolution K and lattice step S, which F7
    // and F8 change, and the resolutions F7 cycles through, which the
    // front end sets: 1 to the max_resolution start_run gives the grids
    // room for, unless it narrows them (a recorder keeps one).
    frame_shape shape;
    int min_resolution, max_resolution;
    // What carries out the frame's split work (the exact view's bands):
    // SERIAL_RUNNER, or a front end's workers, set after start_run.
    part_runner runner;
    frame_grids grids;
};

// A fresh run, in place: the camera at the start, speed 15, the tunnel,
// the thumbnail on, the lattice view with the demo's fill at the default
// T, no key down, no workers (SERIAL_RUNNER), the demo's frame
// (resolution 1, step 8), the grids cleared.  They are given room for
// every shape up to max_resolution (1 to 12) at any step, taken now if
// the run has not had it before.
void start_run(run_state &run, int max_resolution = 1);

// The frame at resolution K and step S (valid_resolution, valid_step),
// its grids cleared; allocates nothing for K up to run.max_resolution.
void set_shape(run_state &run, int resolution, int step);
