// The demo's frame loop with its pause: which frame is in the frame buffer
// after each poll.  Running, the keys act as in the loop that never pauses
// and the next frame is drawn.  Paused, the frame shown stays, each key
// that changes a frame acts once per press on the state that drew it,
// which is then drawn again: the same camera in the new scene, view or
// fill, as if the key had been held at the poll before that frame.  The
// step keys move one frame along the path: forward the next frame of the
// path with no key down, or the frame held after the one shown when the
// shown one was reached by stepping back; back the frame before, as long
// as the last HISTORY_FRAMES hold it.  A stepped-to frame is drawn as it
// was shown, unless a key changed the view, fill, T or thumbnail during
// the pause: then as they are now.  The resolution and the step are not
// the path's: every frame is drawn at those the run has now.  Resuming goes on from the frame shown.
#pragma once

#include <cstdint>

#include "core/frame_history.h"
#include "core/frame_loop.h"
#include "core/keys.h"
#include "core/pause.h"
#include "core/run_state.h"

struct paused_loop {
    pause_state pause;
    long shown;            // the frame in the frame buffer, -1 before the first
    long rays;             // the rays its fill cast
    bool drawing_changed;  // a key changed how frames are drawn in this pause
    key_mask before;       // the keys that change a frame, at the previous poll
    frame_history history;
};

// A loop before its first frame; about 800 KB, so static or on the heap.
void start_paused_loop(paused_loop &loop);

// The run's next frame drawn into rows (rows[y][x] is pixel (x, y)) and
// remembered as frame shown + 1, forgetting any held after it.  The first
// frame of a run, and the next one each time the loop moves on.
void draw_next_frame(paused_loop &loop, run_state &run, uint8_t *const *rows);

// The frame shown drawn again from the state that drew it, in the run's
// view, fill and T: when the run has changed how it is drawn, or wants
// its exact grid (exact_every_frame).
void draw_shown_again(paused_loop &loop, run_state &run, uint8_t *const *rows);

struct loop_outcome {
    bool end;           // Esc: the run ends
    bool drawn;         // rows hold another picture
    bool toggled;       // paused or resumed
    bool view_changed;  // the palette may differ
    bool fill_changed;  // the fill or T, which the title shows
    bool shape_changed; // the resolution or the step (F7, F8): rows hold a
                        // frame of another size or lattice
};

// The poll after a frame was shown, at time `now`: the keys down act —
// the keys that change a frame (FRAME_KEYS), Space and the step keys; F6
// and F12 are the front end's — and rows get the frame to show next, if
// it is another.
loop_outcome after_poll(paused_loop &loop, run_state &run, key_mask down, int64_t now, uint8_t *const *rows);
