// The sharp fill over real runs of each scene, hashed: the grid it leaves
// and the rays it casts, frame by frame, at two thresholds, so that later
// work on its speed cannot change a value unnoticed.  And on a real frame
// of each scene: every pixel whose ray was cast holds that ray's cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/frame_loop.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "core/interp/sharp_fill.h"
#include "core/scenes/surfaces.h"
#include "test_support.h"

namespace {

struct run_case {
    const char *name;
    key_mask start;         // pressed before the first frame
    int speed_up_frames;    // then keypad plus held this many frames
    int threshold;
    uint64_t hash;
};

const key_mask NO_KEYS = 0, F2 = KEY_BIT_F2, F3 = KEY_BIT_F3;

const int FRAMES = 100;

// The flying-out run reaches speed 8 and leaves the sphere near frame 80.
const run_case runs[] = {
    {"tunnel", NO_KEYS, 0, REFINE_NONE, 0xd41f929f275651a1ull},
    {"tunnel", NO_KEYS, 0, 32, 0x91cd6f71ed6b0602ull},
    {"sphere inside", F2, 0, REFINE_NONE, 0xf0603855fad58d78ull},
    {"sphere inside", F2, 0, 32, 0xabd2aaa82c5340b3ull},
    {"sphere flying out", F2, 8, REFINE_NONE, 0xb20a0cadf8632c39ull},
    {"sphere flying out", F2, 8, 32, 0x80bbc5036e582c3cull},
    {"planes", F3, 0, REFINE_NONE, 0x11fb0c8927eb4debull},
    {"planes", F3, 0, 32, 0x8391aeac48e6d188ull},
};

uint64_t run_hash(run_state &run, const run_case &r)
{
    start_run(run);
    run.fill = FILL_SHARP;
    run.threshold = r.threshold;
    apply_keys(run, r.start);
    static test_frame frame;
    fnv1a h;
    for (int f = 0; f < FRAMES; f++) {
        h.word32((uint32_t)step_frame(run, frame.rows));
        for (int x = 0; x < GRID_COLUMNS; x++)
            for (int y = 0; y < GRID_ROWS; y++)
                if ((x < VIEW_WIDTH && y < VIEW_HEIGHT) || (x % 8 == 0 && y % 8 == 0))
                    h.cell(run.grids.lattice.cell[x][y]);
        apply_keys(run, f < r.speed_up_frames ? KEY_BIT_PLUS_PAD : 0);
    }
    return h.h;
}

class SharpFillHashTest : public CameraTest {
protected:
    sharp_scratch scratch{};
};

TEST_F(SharpFillHashTest, RunsHashAsRecorded)
{
    auto run = fresh_run();
    for (const run_case &r : runs) {
        const uint64_t h = run_hash(*run, r);
        EXPECT_EQ(h, r.hash) << r.name << " at threshold " << r.threshold << ": 0x" << std::hex << h;
    }
}

// The rays a fill asked for, and their cells.
const scene_def *scene_for_log;
bool was_cast[GRID_COLUMNS][GRID_ROWS];
tex_coord cast_cell[GRID_COLUMNS][GRID_ROWS];

surface_point logged_ray(const scene_frame &frame, int x, int y)
{
    const surface_point p = scene_for_log->ray(frame, x, y);
    was_cast[x][y] = true;
    cast_cell[x][y] = truncate_point(p);
    return p;
}

struct view_case {
    const scene_def &scene;
    vec3 camera;
    int threshold;
};

TEST_F(SharpFillHashTest, EveryCastPixelHoldsItsOwnRay)
{
    // The tunnel's first frame, the sphere from inside and from outside,
    // the planes, each at a threshold that splits a good share of blocks.
    const view_case views[] = {
        {TUNNEL, {80, 40, 15}, 16}, {SPHERE, {50, -30, 100}, 4},
        {SPHERE, {0, 0, 1500}, 16}, {PLANES, {80, 40, 15}, 16}};
    static coord_grid logged;
    for (const view_case &v : views) {
        set_camera(v.camera.x, v.camera.y, v.camera.z);
        make_view_matrix(cam.matrix, 0.013f, 0.004f, 0.009f);
        std::memset(was_cast, 0, sizeof was_cast);
        scene_for_log = &v.scene;
        const long rays = sharp_fill_from(logged_ray, frame_of(v.scene, cam), v.threshold, scratch, logged);
        EXPECT_GT(rays, 1066) << v.scene.name;
        // The scene's own source casts the same rays to the same grid.
        EXPECT_EQ(sharp_fill(v.scene, cam, v.threshold, scratch, grid), rays) << v.scene.name;
        EXPECT_TRUE(same_cells(logged, grid)) << v.scene.name;
        for (int x = 0; x < VIEW_WIDTH; x++)
            for (int y = 0; y < VIEW_HEIGHT; y++)
                if (was_cast[x][y]) {
                    ASSERT_EQ(grid.cell[x][y].u, cast_cell[x][y].u) << v.scene.name << " " << x << "," << y;
                    ASSERT_EQ(grid.cell[x][y].v, cast_cell[x][y].v) << v.scene.name << " " << x << "," << y;
                }
    }
}

} // namespace
