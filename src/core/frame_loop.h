// The loop state of the demo, the camera path and the keyboard controls:
// everything of a frame that does not touch the display.
#pragma once

#include <cstdint>

#include "core/composition.h"
#include "core/fill_and_compose.h"
#include "core/interp/sharp_fill.h"

struct loop_state {
    float path_time;       // animation clock for cam_x and cam_y
    uint8_t speed;         // forward step of cam_z per frame, wraps mod 256
    int scene;             // SCENE_TUNNEL, SCENE_SPHERE or SCENE_PLANES
    int show_thumbnail;    // 0 or 1
};

// The keys the demo polls, each read once per frame after the frame is shown.
struct key_state {
    bool f1, f2, f3, backspace, plus_pad, minus_pad, esc;
};

// path_time 0, speed 15, the tunnel, the thumbnail on.
loop_state initial_loop_state();

// Moves the camera one step along its path and rebuilds view_matrix.
void advance_camera(loop_state &state);

// The camera step and the current scene's caster: the lattice of the frame.
void cast_lattice(loop_state &state);

// One frame's numeric work: cast_lattice and the interpolation.  The grid
// is then ready to be composed.
void cast_frame(loop_state &state);

// Applies every key that is down, in the order F1, F2, F3, Backspace,
// keypad plus, keypad minus, so a later key wins over an earlier one.
// Returns true when Esc was down: the run ends after this frame.
bool apply_controls(loop_state &state, const key_state &keys);

// The three pictures of a frame (views.h draws them).
enum { VIEW_LATTICE, VIEW_EXACT, VIEW_ERROR, VIEW_COUNT };

// Which view is shown, kept out of loop_state: a view changes what is
// drawn, never the camera, the scene or how the other keys act.
struct view_state {
    int view;         // VIEW_LATTICE, VIEW_EXACT or VIEW_ERROR
    bool f4_was_down; // F4 was down at the previous poll
};

// The lattice view, F4 up.
view_state initial_view_state();

// F4 steps lattice -> exact -> error -> lattice once per press: held over
// many polls it acts at the first only, and again only after a poll that
// found it up.  Returns true when the view changed.
bool apply_view_key(view_state &views, bool f4_down);

// How the lattice view's grid is filled: the demo's own 8.8 interpolation,
// or the sharp fill with its threshold.
enum { FILL_DEMO, FILL_SHARP };

// The sharp fill's threshold when none is asked for: the smallest power of
// two at which every scene's picture is within its quality goal.
enum { DEFAULT_REFINE = 32 };

// Kept out of loop_state like the view: the fill changes what is drawn,
// never the camera, the scene or how the other keys act.
struct fill_state {
    int fill;               // FILL_DEMO or FILL_SHARP
    int threshold;          // the sharp fill's T: 1 to 256, or REFINE_NONE
    bool f5_was_down;       // each key as found at the previous poll
    bool asterisk_was_down;
    bool slash_was_down;
};

// The demo's fill, T at DEFAULT_REFINE, the keys up.
fill_state initial_fill_state();

// Keypad / doubles T: 1, 2, 4, ... 256, then none, where it stays (any T
// above 128 doubles to none).
int doubled_threshold(int threshold);
// Keypad * halves T: none, 256, 128, ... 1, where it stays.
int halved_threshold(int threshold);

// F5 toggles the fill between the demo's and the sharp one, keypad *
// halves T and keypad / doubles it; each key once per press, like F4.  T
// changes with either fill (the demo's fill ignores it).  Returns true
// when the fill or T changed.
bool apply_fill_keys(fill_state &fills, bool f5_down, bool asterisk_down, bool slash_down);

// The window title for a fill: "raylattice - sharp fill, T 32",
// "raylattice - demo fill, T none"; plain "raylattice", the title the demo
// has always had, for its own fill at the default T.  Fits 48 bytes.
void fill_title(const fill_state &fills, char *title, int size);

// cast_frame with the given fill: the camera step, then the caster and the
// interpolation, or the sharp fill.  Returns the rays cast.
long cast_frame_filled(loop_state &state, int fill, int threshold);

// The picture of the frame just cast: the composition into rows (rows[y][x]
// is pixel (x, y)) and, while it is on, the thumbnail through
// put_dot(x, y, colour).
template <class PutDot>
inline void compose_picture(const loop_state &state, uint8_t *const *rows, PutDot put_dot)
{
    compose_frame(rows);
    if (state.show_thumbnail)
        draw_thumbnail(put_dot);
}

// The same with the thumbnail's dots written straight into rows.
inline void compose_picture(const loop_state &state, uint8_t *const *rows)
{
    compose_picture(state, rows, dots_into(rows));
}

// The picture of the frame whose lattice was just cast: the grid filled and
// the frame composed in one pass (fill_and_compose, the same grid and the
// same pixels as interpolate_grid and then compose_frame), then the
// thumbnail while it is on.
template <class PutDot>
inline void fill_and_compose_picture(const loop_state &state, uint8_t *const *rows, PutDot put_dot)
{
    fill_and_compose(rows);
    if (state.show_thumbnail)
        draw_thumbnail(put_dot);
}

// A frame up to its presentation: cast_lattice, then
// fill_and_compose_picture.  The caller then presents the frame and
// applies the keys.  The demo and the recorder both draw through this one
// path.
template <class PutDot>
inline void draw_frame(loop_state &state, uint8_t *const *rows, PutDot put_dot)
{
    cast_lattice(state);
    fill_and_compose_picture(state, rows, put_dot);
}

// The same with the thumbnail's dots written straight into rows.
inline void draw_frame(loop_state &state, uint8_t *const *rows)
{
    draw_frame(state, rows, dots_into(rows));
}
