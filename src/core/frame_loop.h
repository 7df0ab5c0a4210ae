// The frame loop of the demo: one frame step, and the keys applied after
// it, everything of a frame that does not touch the display.  A loop
// draws the frame with step_frame, shows it, polls the keys and hands them
// to apply_keys: keys act from the next frame on.
#pragma once

#include <cstdint>

#include "core/keys.h"
#include "core/run_state.h"

// The run's next frame into rows (rows[y][x] is pixel (x, y)): the camera
// steps, the lattice picture's grid is cast and filled by the run's fill,
// the exact grid is cast when the view shows it (or exact_every_frame
// asks for it), and the view is composed, the thumbnail drawn over it
// while it is on.  Afterwards run.grids.lattice holds the filled grid and,
// when cast, run.grids.exact the exact one.  Returns the rays the fill cast.
long step_frame(run_state &run, uint8_t *const *rows);

// A frame that nobody sees: the camera steps, nothing is cast or drawn.
// The keys after it are applied as after any frame.
void skip_frame(run_state &run);

// What the keys polled after a frame did.
struct key_outcome {
    bool end;            // Esc was down: the run ends after this frame
    bool view_changed;   // F4 stepped the view (its palette may differ)
    bool fill_changed;   // F5 or keypad * or / changed the fill or T
    bool shape_changed;  // F7 or F8 changed the resolution or the step: the
                         // next frame is of another size (F7) or lattice
};

// Applies the keys down at this poll, in the order F1, F2, F3, Backspace,
// keypad plus, keypad minus (these in every frame they are held, so a
// later key wins over an earlier one), then F4, F5, keypad * and keypad /,
// F7 and F8, which act once per press: only where the poll before
// (run.keys_before) found them up, so held over many polls they act at the
// first.  F4 steps the view lattice -> exact -> error -> lattice, F5
// toggles the fill, keypad * halves T and keypad / doubles it (with either
// fill; the demo's fill ignores it), F7 steps the resolution K up by one
// from run.min_resolution to run.max_resolution and back (with both 1 it
// does nothing) and F8 doubles the step S from 2 to 32 and back to 2.  The
// frames after F7 are of the new size: rows must hold them.
key_outcome apply_keys(run_state &run, key_mask down);

// F7's next resolution, and F8's next step.
int next_resolution(const run_state &run);
int next_step(int step);

// Keypad / doubles T: 1, 2, 4, ... 256, then none, where it stays (any T
// above 128 doubles to none).
int doubled_threshold(int threshold);
// Keypad * halves T: none, 256, 128, ... 1, where it stays.
int halved_threshold(int threshold);

// The window title for the run's fill: "raylattice - sharp fill, T 32",
// "raylattice - demo fill, T none"; plain "raylattice", the title the demo
// has always had, for its own fill at the default T.  Fits 48 bytes.
void fill_title(const run_state &run, char *title, int size);
