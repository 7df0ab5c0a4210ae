// The frame loop of the demo: the keyboard controls and the frames of a
// run, everything of a frame that does not touch the display.
#pragma once

#include <cstdint>

#include "core/composition.h"
#include "core/fill_and_compose.h"
#include "core/run_state.h"

// The keys the demo polls, each read once per frame after the frame is shown.
struct key_state {
    bool f1, f2, f3, backspace, plus_pad, minus_pad, esc;
};

// Applies every key that is down, in the order F1, F2, F3, Backspace,
// keypad plus, keypad minus, so a later key wins over an earlier one.
// Returns true when Esc was down: the run ends after this frame.
bool apply_controls(run_state &run, const key_state &keys);

// F4 steps lattice -> exact -> error -> lattice once per press: held over
// many polls it acts at the first only, and again only after a poll that
// found it up.  Returns true when the view changed.
bool apply_view_key(run_state &run, bool f4_down);

// Keypad / doubles T: 1, 2, 4, ... 256, then none, where it stays (any T
// above 128 doubles to none).
int doubled_threshold(int threshold);
// Keypad * halves T: none, 256, 128, ... 1, where it stays.
int halved_threshold(int threshold);

// F5 toggles the fill between the demo's and the sharp one, keypad *
// halves T and keypad / doubles it; each key once per press, like F4.  T
// changes with either fill (the demo's fill ignores it).  Returns true
// when the fill or T changed.
bool apply_fill_keys(run_state &run, bool f5_down, bool asterisk_down, bool slash_down);

// The window title for a fill: "raylattice - sharp fill, T 32",
// "raylattice - demo fill, T none"; plain "raylattice", the title the demo
// has always had, for its own fill at the default T.  Fits 48 bytes.
void fill_title(const run_state &run, char *title, int size);

// The camera step and the scene's caster: the lattice of the frame in
// run.grids.lattice.
void cast_lattice(run_state &run);

// One frame's numeric work: cast_lattice and the interpolation.  The grid
// is then ready to be composed.
void cast_frame(run_state &run);

// cast_frame with the run's fill: the camera step, then the caster and the
// interpolation, or the sharp fill.  Returns the rays cast.
long cast_frame_filled(run_state &run);

// The picture of the frame just cast: the composition into rows (rows[y][x]
// is pixel (x, y)) and, while it is on, the thumbnail through
// put_dot(x, y, colour).
template <class PutDot>
inline void compose_picture(const run_state &run, uint8_t *const *rows, PutDot put_dot)
{
    compose_grid(run.grids.lattice, rows);
    if (run.thumbnail)
        draw_thumbnail_of(run.grids.lattice, put_dot);
}

// The same with the thumbnail's dots written straight into rows.
inline void compose_picture(const run_state &run, uint8_t *const *rows)
{
    compose_picture(run, rows, dots_into(rows));
}

// A frame up to its presentation: cast_lattice, then the grid filled and
// the frame composed in one pass (fill_and_compose, the same grid and the
// same pixels as cast_frame and then compose_picture), then the thumbnail
// while it is on.  The caller then presents the frame and applies the keys.
template <class PutDot>
inline void draw_frame(run_state &run, uint8_t *const *rows, PutDot put_dot)
{
    cast_lattice(run);
    fill_and_compose(run.grids.lattice, rows);
    if (run.thumbnail)
        draw_thumbnail_of(run.grids.lattice, put_dot);
}

// The same with the thumbnail's dots written straight into rows.
inline void draw_frame(run_state &run, uint8_t *const *rows)
{
    draw_frame(run, rows, dots_into(rows));
}
