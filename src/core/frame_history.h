// The last frames of a run, for stepping back through them: the state
// that drew each, which is the run without its grids (under 100 bytes),
// in a ring of HISTORY_FRAMES held in place, so that nothing is allocated
// per frame.
#pragma once

#include <cstdint>

#include "core/camera.h"
#include "core/run_state.h"

enum { HISTORY_FRAMES = 10000 };

// Everything a frame is drawn from, as it stood before the frame's step.
struct frame_state {
    // Where the frame is: the path.
    camera cam;
    uint8_t speed;
    const scene_def *scene;
    // How it is drawn.
    bool thumbnail;
    int view, fill, threshold;
};

frame_state state_of(const run_state &run);

// Puts the run back on the path `state` holds (camera, speed, scene); with
// `drawing` also its thumbnail, view, fill and T, else those stay as the
// run has them.  The keys and the grids are left alone.
void restore_state(run_state &run, const frame_state &state, bool drawing);

// Frame f's state at states[f % HISTORY_FRAMES] while oldest <= f <= newest.
struct frame_history {
    frame_state states[HISTORY_FRAMES];
    long oldest, newest;  // newest < oldest when none is held
};

void clear_history(frame_history &history);

// Holds `state` as frame f's and forgets every frame after f: a frame is
// remembered as the run reaches it, or again when a key changes it, and
// the frames after it held then belong to another path.  f goes at most
// one past the newest; one before the oldest or further on starts the
// history anew.
void remember_frame(frame_history &history, long frame, const frame_state &state);

// Frame f's state, or null when it is not held.
const frame_state *remembered_frame(const frame_history &history, long frame);
