// The controls and the frames of the frame loop.
#include "core/frame_loop.h"

#include <cstdio>

#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"

void cast_lattice(run_state &run)
{
    step_camera(run.cam, run.speed);
    cast_lattice(run.scene, run.cam, run.grids.lattice);
}

void cast_frame(run_state &run)
{
    cast_lattice(run);
    interpolate_grid(run.grids.lattice);
}

bool apply_controls(run_state &run, const key_state &keys)
{
    if (keys.f1)
        run.scene = SCENE_TUNNEL;
    if (keys.f2) {
        // Only the forward motion starts again; the sideways path and the
        // turning go on.
        run.scene = SCENE_SPHERE;
        run.speed = 0;
        run.cam.z = 0.0f;
    }
    if (keys.f3)
        run.scene = SCENE_PLANES;
    if (keys.backspace)
        run.thumbnail = !run.thumbnail;
    if (keys.plus_pad)
        run.speed = (uint8_t)(run.speed + 1);
    if (keys.minus_pad)
        run.speed = (uint8_t)(run.speed - 1);
    return keys.esc;
}

// The once-per-press rule of the newer keys: true at the first poll that
// finds the key down after one that found it up.
static bool pressed(bool &was_down, bool down)
{
    const bool press = down && !was_down;
    was_down = down;
    return press;
}

bool apply_view_key(run_state &run, bool f4_down)
{
    if (!pressed(run.f4_was_down, f4_down))
        return false;
    run.view = (run.view + 1) % VIEW_COUNT;
    return true;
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

bool apply_fill_keys(run_state &run, bool f5_down, bool asterisk_down, bool slash_down)
{
    const int fill = run.fill, threshold = run.threshold;
    if (pressed(run.f5_was_down, f5_down))
        run.fill = run.fill == FILL_DEMO ? FILL_SHARP : FILL_DEMO;
    if (pressed(run.asterisk_was_down, asterisk_down))
        run.threshold = halved_threshold(run.threshold);
    if (pressed(run.slash_was_down, slash_down))
        run.threshold = doubled_threshold(run.threshold);
    return run.fill != fill || run.threshold != threshold;
}

void fill_title(const run_state &run, char *title, int size)
{
    const char *fill = run.fill == FILL_SHARP ? "sharp" : "demo";
    if (run.fill == FILL_DEMO && run.threshold == DEFAULT_REFINE)
        std::snprintf(title, size, "raylattice");
    else if (run.threshold == REFINE_NONE)
        std::snprintf(title, size, "raylattice - %s fill, T none", fill);
    else
        std::snprintf(title, size, "raylattice - %s fill, T %d", fill, run.threshold);
}

long cast_frame_filled(run_state &run)
{
    if (run.fill != FILL_SHARP) {
        cast_frame(run);
        return LATTICE_RAYS;
    }
    step_camera(run.cam, run.speed);
    return sharp_fill(run.scene, run.cam, run.threshold, run.grids.sharp, run.grids.lattice);
}
