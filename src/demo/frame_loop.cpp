// The camera path and the controls of the frame loop.
#include "frame_loop.h"

#include <cmath>

#include "interpolate_grid.h"
#include "raylattice.h"
#include "scenes.h"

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

void cast_frame(loop_state &state)
{
    advance_camera(state);
    cast_scene(state.scene);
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

bool apply_view_key(view_state &views, bool f4_down)
{
    const bool pressed = f4_down && !views.f4_was_down;
    views.f4_was_down = f4_down;
    if (pressed)
        views.view = (views.view + 1) % VIEW_COUNT;
    return pressed;
}
