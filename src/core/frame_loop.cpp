// The camera path and the controls of the frame loop.
#include "core/frame_loop.h"

#include <cmath>
#include <cstdio>

#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"

loop_state initial_loop_state()
{
    return loop_state{0.0f, 15, SCENE_TUNNEL, 1};
}

void advance_camera(loop_state &state)
{
    const float t = state.path_time;

    cam_z = (float)((ext)cam_z + state.speed);

    // The first term of each sum is held as a double, the second is added
    // to it in extended precision; the sum is rounded once, to float.
    const double x_first = (double)(80 * (ext)cos((double)((ext)t / 2)));
    cam_x = (float)(x_first + 60 * (ext)sin((double)((ext)t / 3)));
    const double y_first = (double)(100 * (ext)sin((double)((ext)t / 4)));
    cam_y = (float)(y_first + 40 * (ext)cos((double)t));

    // The steps are double constants, added in extended precision.
    state.path_time = (float)((ext)state.path_time + 0.26);
    angle_x = (float)((ext)angle_x + 0.013);
    angle_y = (float)((ext)angle_y + 0.004);
    angle_z = (float)((ext)angle_z + 0.009);

    make_view_matrix(view_matrix, angle_x, angle_y, angle_z);
}

void cast_lattice(loop_state &state)
{
    advance_camera(state);
    cast_scene(state.scene);
}

void cast_frame(loop_state &state)
{
    cast_lattice(state);
    interpolate_grid();
}

bool apply_controls(loop_state &state, const key_state &keys)
{
    if (keys.f1)
        state.scene = SCENE_TUNNEL;
    if (keys.f2) {
        // Only the forward motion starts again; the sideways path and the
        // turning go on.
        state.scene = SCENE_SPHERE;
        state.speed = 0;
        cam_z = 0.0f;
    }
    if (keys.f3)
        state.scene = SCENE_PLANES;
    if (keys.backspace)
        state.show_thumbnail = 1 - state.show_thumbnail;
    if (keys.plus_pad)
        state.speed = (uint8_t)(state.speed + 1);
    if (keys.minus_pad)
        state.speed = (uint8_t)(state.speed - 1);
    return keys.esc;
}

view_state initial_view_state()
{
    return view_state{VIEW_LATTICE, false};
}

// The once-per-press rule of the newer keys: true at the first poll that
// finds the key down after one that found it up.
static bool pressed(bool &was_down, bool down)
{
    const bool press = down && !was_down;
    was_down = down;
    return press;
}

bool apply_view_key(view_state &views, bool f4_down)
{
    if (!pressed(views.f4_was_down, f4_down))
        return false;
    views.view = (views.view + 1) % VIEW_COUNT;
    return true;
}

fill_state initial_fill_state()
{
    return fill_state{FILL_DEMO, DEFAULT_REFINE, false, false, false};
}

int doubled_threshold(int threshold)
{
    if (threshold == REFINE_NONE || threshold > 128)
        return REFINE_NONE;
    return threshold * 2;
}

int halved_threshold(int threshold)
{
    if (threshold == REFINE_NONE)
        return 256;
    return threshold > 1 ? threshold / 2 : 1;
}

bool apply_fill_keys(fill_state &fills, bool f5_down, bool asterisk_down, bool slash_down)
{
    const fill_state before = fills;
    if (pressed(fills.f5_was_down, f5_down))
        fills.fill = fills.fill == FILL_DEMO ? FILL_SHARP : FILL_DEMO;
    if (pressed(fills.asterisk_was_down, asterisk_down))
        fills.threshold = halved_threshold(fills.threshold);
    if (pressed(fills.slash_was_down, slash_down))
        fills.threshold = doubled_threshold(fills.threshold);
    return fills.fill != before.fill || fills.threshold != before.threshold;
}

void fill_title(const fill_state &fills, char *title, int size)
{
    const char *fill = fills.fill == FILL_SHARP ? "sharp" : "demo";
    if (fills.fill == FILL_DEMO && fills.threshold == DEFAULT_REFINE)
        std::snprintf(title, size, "raylattice");
    else if (fills.threshold == REFINE_NONE)
        std::snprintf(title, size, "raylattice - %s fill, T none", fill);
    else
        std::snprintf(title, size, "raylattice - %s fill, T %d", fill, fills.threshold);
}

long cast_frame_filled(loop_state &state, int fill, int threshold)
{
    if (fill != FILL_SHARP) {
        cast_frame(state);
        return LATTICE_COLUMNS * LATTICE_ROWS;
    }
    advance_camera(state);
    return sharp_fill(state.scene, threshold);
}
