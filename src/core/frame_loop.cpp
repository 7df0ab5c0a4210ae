// The frame step and the keys of the frame loop.
#include "core/frame_loop.h"

#include <cstdio>

#include "core/composition.h"
#include "core/fill_and_compose.h"
#include "core/interp/fill_bands.h"
#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/exact_view.h"
#include "core/scenes/scenes.h"
#include "core/views.h"

// The lattice picture's grid, cast and, with the sharp fill, filled.  The
// demo's fill is left to compose_view, which can fuse it with the
// composition.
static long cast_lattice_picture(run_state &run, const scene_def &scene)
{
    frame_grids &g = run.grids;
    if (run.fill == FILL_SHARP)
        return sharp_fill(scene, run.cam, run.threshold, g.sharp, g.lattice, run.runner);
    cast_lattice(scene, run.cam, g.lattice, run.runner);
    return (long)run.shape.lattice_columns * run.shape.lattice_rows;
}

// The demo's fill of the lattice grid and the picture of the run's view.
// The lattice view with the demo's fill fills and composes in one pass;
// every other view needs the filled grid before it can compose.
static void compose_view(run_state &run, uint8_t *const *rows)
{
    frame_grids &g = run.grids;
    const bool demo_fill = run.fill == FILL_DEMO;
    if (run.view == VIEW_LATTICE) {
        if (demo_fill)
            fill_and_compose(g.lattice, rows, run.runner);
        else
            compose_grid(g.lattice, rows, runner_for_grid(run.runner, g.lattice));
        if (run.thumbnail)
            draw_thumbnail_of(g.lattice, dots_into(rows));
        return;
    }
    if (demo_fill)
        interpolate_grid(g.lattice, run.runner);
    if (run.view == VIEW_EXACT) {
        compose_grid(g.exact, rows, run.runner);
        if (run.thumbnail)
            draw_thumbnail_of(g.exact, dots_into(rows));
    } else {
        compose_error_frame(g.lattice, g.exact, rows, run.runner);
        if (run.thumbnail)
            draw_error_thumbnail(g.lattice, g.exact, dots_into(rows));
    }
}

long step_frame(run_state &run, uint8_t *const *rows)
{
    step_camera(run.cam, run.speed);
    // The scene is chosen once: every cast of the frame is of this one.
    const scene_def &scene = *run.scene;
    const long rays = cast_lattice_picture(run, scene);
    if (run.view != VIEW_LATTICE || run.exact_every_frame)
        cast_exact_view(scene, run.cam, run.grids.exact, run.runner);
    compose_view(run, rows);
    return rays;
}

void skip_frame(run_state &run)
{
    step_camera(run.cam, run.speed);
}

// The keys that act in every frame they are held.
static void apply_held_keys(run_state &run, key_mask down)
{
    if (down & KEY_BIT_F1)
        run.scene = &TUNNEL;
    if (down & KEY_BIT_F2) {
        // Only the forward motion starts again; the sideways path and the
        // turning go on.
        run.scene = &SPHERE;
        run.speed = 0;
        run.cam.z = 0.0f;
    }
    if (down & KEY_BIT_F3)
        run.scene = &PLANES;
    if (down & KEY_BIT_BACKSPACE)
        run.thumbnail = !run.thumbnail;
    if (down & KEY_BIT_PLUS_PAD)
        run.speed = (uint8_t)(run.speed + 1);
    if (down & KEY_BIT_MINUS_PAD)
        run.speed = (uint8_t)(run.speed - 1);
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

int next_resolution(const run_state &run)
{
    const int k = run.shape.resolution;
    return k < run.min_resolution || k >= run.max_resolution ? run.min_resolution : k + 1;
}

int next_step(int step)
{
    return step >= MAX_STEP ? MIN_STEP : step * 2;
}

// F7 and F8: the grids take the new shape only when it is another.
static bool apply_shape_keys(run_state &run, key_mask pressed)
{
    const int resolution = pressed & KEY_BIT_F7 ? next_resolution(run) : run.shape.resolution;
    const int step = pressed & KEY_BIT_F8 ? next_step(run.shape.step) : run.shape.step;
    if (resolution == run.shape.resolution && step == run.shape.step)
        return false;
    set_shape(run, resolution, step);
    return true;
}

key_outcome apply_keys(run_state &run, key_mask down)
{
    // The once-per-press keys act on the edge from up to down.
    const key_mask pressed = down & ~run.keys_before & ONCE_PER_PRESS_KEYS;
    run.keys_before = down;
    apply_held_keys(run, down & ~ONCE_PER_PRESS_KEYS);
    const int view = run.view, fill = run.fill, threshold = run.threshold;
    if (pressed & KEY_BIT_F4)
        run.view = (run.view + 1) % VIEW_COUNT;
    if (pressed & KEY_BIT_F5)
        run.fill = run.fill == FILL_DEMO ? FILL_SHARP : FILL_DEMO;
    if (pressed & KEY_BIT_ASTERISK)
        run.threshold = halved_threshold(run.threshold);
    if (pressed & KEY_BIT_SLASH_PAD)
        run.threshold = doubled_threshold(run.threshold);
    const bool shape_changed = apply_shape_keys(run, pressed);
    return key_outcome{(down & KEY_BIT_ESC) != 0, run.view != view,
                       run.fill != fill || run.threshold != threshold, shape_changed};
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
