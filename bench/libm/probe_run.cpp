// The frame loop of the recorder with the demo's libm calls logged or
// substituted (libm_probe.h), built by run.sh against its copy of src.
//
//   probe_run camera FRAMES OUT
//       advance_camera FRAMES times from the start; OUT gets each frame's
//       cam_x, cam_y and the nine view_matrix entries (11 floats).
//   probe_run scene KEYS FRAMES FROM EXACT_EVERY OUT
//       the recorder's loop under the key script KEYS; from frame FROM on
//       each frame's lattice (41 x 26 cells) goes to OUT, and every
//       EXACT_EVERY-th of them also casts the exact view (320 x 200 cells).
//
// LIBM_LOG=DIR records the arguments of the frames written to OUT;
// LIBM_TABLE=DIR substitutes another platform's results.  Rays are cast by
// the extended-precision code (the vector cast is switched off in main),
// where the libm calls are.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/frame_loop.h"
#include "core/libm_probe.h"
#include "core/scenes/exact_view.h"
#include "core/scenes/vector_switch.h"
#include "record/key_script.h"

static FILE *out;

static void put(const void *data, size_t size)
{
    if (std::fwrite(data, 1, size, out) != size) {
        std::perror("probe_run");
        std::exit(1);
    }
}

static void put_camera()
{
    const float c[2] = {cam_x, cam_y};
    put(c, sizeof c);
    put(view_matrix.m, sizeof view_matrix.m);
}

static void run_camera(int frames)
{
    loop_state state = initial_loop_state();
    probe_logging = true;
    for (int f = 0; f < frames; f++) {
        advance_camera(state);
        put_camera();
    }
}

static void run_scene(const char *keys, int frames, int from, int exact_every)
{
    std::string error;
    if (!parse_key_script(keys, error)) {
        std::fprintf(stderr, "probe_run: %s\n", error.c_str());
        std::exit(2);
    }
    loop_state state = initial_loop_state();
    for (int f = 0; f < frames; f++) {
        probe_logging = f >= from;
        cast_frame(state);
        if (f >= from) {
            put_camera();
            for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP)
                for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP)
                    put(&grid.cell[x][y], sizeof(tex_coord));
        }
        if (f >= from && (f - from) % exact_every == 0) {
            cast_exact_view(state.scene, exact_grid);
            for (int x = 0; x < VIEW_WIDTH; x++)
                put(exact_grid.cell[x], VIEW_HEIGHT * sizeof(tex_coord));
        }
        apply_controls(state, keys_at(f));
    }
}

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "camera" && argc == 4) && !(mode == "scene" && argc == 7)) {
        std::fprintf(stderr, "usage: probe_run camera FRAMES OUT | scene KEYS FRAMES FROM EXACT_EVERY OUT\n");
        return 2;
    }
    allow_vector_cast(false);
    out = std::fopen(argv[argc - 1], "wb");
    if (!out) {
        std::perror(argv[argc - 1]);
        return 1;
    }
    probe_load_table();
    if (mode == "camera")
        run_camera(std::atoi(argv[2]));
    else
        run_scene(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    std::fclose(out);
    const long misses = probe_finish(std::getenv("LIBM_LOG"));
    if (misses) {
        std::fprintf(stderr, "probe_run: %ld calls found no table entry\n", misses);
        return 1;
    }
    return 0;
}
