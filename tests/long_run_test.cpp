// Long runs.  The frame loop never wraps its clocks: after millions of
// frames path_time, the angles and cam_z are large floats, and each stops
// growing once its per-frame step rounds away.  From the states the loop
// reaches after 10^6, 10^7 and 10^8 frames every scene must still cast,
// interpolate and compose, and once the hit depth passes 2^24 its float
// spacing makes v move in steps of 2 or more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "camera_clock.h"
#include "core/composition.h"
#include "core/frame_loop.h"
#include "grid_checks.h"
#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"

namespace {

struct camera_snapshot {
    loop_state state;
    float cam_z, angle_x, angle_y, angle_z;
};

camera_snapshot take_snapshot(const loop_state &state)
{
    return camera_snapshot{state, cam_z, angle_x, angle_y, angle_z};
}

void restore(const camera_snapshot &snapshot, loop_state &state)
{
    state = snapshot.state;
    cam_z = snapshot.cam_z;
    angle_x = snapshot.angle_x;
    angle_y = snapshot.angle_y;
    angle_z = snapshot.angle_z;
}

void start_run(loop_state &state, int speed)
{
    state = initial_loop_state();
    state.speed = (uint8_t)speed;
    cam_z = angle_x = angle_y = angle_z = 0.0f;
}

bool same_clocks(const camera_snapshot &a, const camera_snapshot &b)
{
    return a.state.path_time == b.state.path_time && a.cam_z == b.cam_z &&
           a.angle_x == b.angle_x && a.angle_y == b.angle_y && a.angle_z == b.angle_z;
}

// Frames run with no key down, the speed held from the start.
struct long_run {
    long frames;
    int speed;
};

const long_run runs[] = {
    {1000000, 15}, {10000000, 15}, {100000000, 15},
    {1000000, 255}, {10000000, 255}, {100000000, 255},
};
const int run_count = sizeof runs / sizeof runs[0];

camera_snapshot snapshots[run_count];

// The clocks of each run, reached by skipping frames from the previous
// run at the same speed.
void take_all_snapshots()
{
    for (int i = 0; i < run_count; i++) {
        loop_state state;
        long done = 0;
        if (i > 0 && runs[i - 1].speed == runs[i].speed) {
            restore(snapshots[i - 1], state);
            done = runs[i - 1].frames;
        } else {
            start_run(state, runs[i].speed);
        }
        skip_frames(state, runs[i].frames - done);
        snapshots[i] = take_snapshot(state);
    }
}

// The float spacing at |value|, the estimate's error allowed for: near the
// edge of a binade the smaller of the two spacings, of which the larger is
// a multiple.
double float_spacing(double value)
{
    int exponent;
    frexp(fabs(value) * (1 - 1e-3), &exponent);
    return ldexp(1.0, exponent - 24);
}

// The hit depth of a ray, estimated in double.  The casters hold it in
// extended precision with some values rounded to float, but the estimate
// comes close enough to tell which binade of floats the depth lies in.
double tunnel_depth(vec3 d, bool &trusted)
{
    const double a = (double)d.x * d.x + (double)d.y * d.y;
    const double b = 2 * ((double)d.x * cam_x + (double)d.y * cam_y);
    const double k = (double)cam_x * cam_x + (double)cam_y * cam_y -
                     tunnel_radius * tunnel_radius;
    // Near the axis the caster's float root makes its far root differ
    // from the exact one too much to judge.
    trusted = a > 1e-6;
    return cam_z + (sqrt(b * b - 4 * a * k) - b) / (2 * a) * d.z;
}

double planes_depth(vec3 d, bool &trusted)
{
    trusted = d.y != 0;
    const double h = d.y > 0 ? plane_height : -plane_height;
    return cam_z + (h - cam_y) / d.y * d.z;
}

// Every lattice v whose hit lies beyond 2^24 is a multiple of the float
// spacing there (v keeps the low 16 bits, so at most 2^16 of it shows).
// Returns the number of cells that could be judged.
int check_coarse_v(int scene)
{
    int judged = 0;
    for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP)
        for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP) {
            bool trusted;
            const vec3 d = view_ray(x, y);
            const double depth =
                scene == SCENE_TUNNEL ? tunnel_depth(d, trusted) : planes_depth(d, trusted);
            if (!trusted || !std::isfinite(depth) ||
                !(fabs(depth) * (1 - 1e-3) >= 16777216.0))
                continue;
            const double spacing = float_spacing(depth);
            const unsigned step = spacing < 65536 ? (unsigned)spacing : 65536u;
            EXPECT_GE(step, 2u);
            EXPECT_EQ(grid.cell[x][y].v % step, 0u)
                << "cell (" << x << ", " << y << "), depth about " << depth;
            judged++;
        }
    return judged;
}

uint8_t pixels[VIEW_HEIGHT][VIEW_WIDTH];

void compose_and_overlay(const loop_state &state)
{
    uint8_t *rows[VIEW_HEIGHT];
    for (int y = 0; y < VIEW_HEIGHT; y++)
        rows[y] = pixels[y];
    compose_picture(state, rows);
}

class LongRunTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        build_texture();
        take_all_snapshots();
    }
};

}  // namespace

// The frame skipping stands in for the loop only if it leaves the clocks
// bit for bit where advance_camera does: checked from the start and from
// 10^7 frames on, where every step is already rounded to a few ulps.
TEST(FrameSkipTest, LeavesTheClocksWhereTheFrameLoopDoes)
{
    const long starts[] = {0, 10000000};
    for (long start : starts) {
        SCOPED_TRACE(start);
        loop_state looped, skipped;
        start_run(looped, 255);
        skip_frames(looped, start);
        const camera_snapshot from = take_snapshot(looped);
        for (int frame = 0; frame < 3000; frame++)
            advance_camera(looped);
        const camera_snapshot by_loop = take_snapshot(looped);
        restore(from, skipped);
        skip_frames(skipped, 3000);
        EXPECT_TRUE(same_clocks(by_loop, take_snapshot(skipped)));
    }
}

// A run long enough stops: path_time at 2^23, where 0.26 is below half an
// ulp, the angles at 2^18, 2^17 and 2^18, and cam_z at 2^28 for speed 15 and
// at 2^32 for speed 255.  From there the camera no longer sways, turns or
// flies on.
TEST_F(LongRunTest, ClocksStopWhereTheirStepsRoundAway)
{
    for (int i = 0; i < run_count; i++) {
        if (runs[i].frames < 100000000)
            continue;
        SCOPED_TRACE("speed " + std::to_string(runs[i].speed));
        const camera_snapshot &stopped = snapshots[i];
        EXPECT_EQ(stopped.state.path_time, 8388608.0f);
        EXPECT_EQ(stopped.angle_x, 262144.0f);
        EXPECT_EQ(stopped.angle_y, 131072.0f);
        EXPECT_EQ(stopped.angle_z, 262144.0f);
        EXPECT_EQ(stopped.cam_z, runs[i].speed == 15 ? 268435456.0f : 4294967296.0f);
        loop_state state;
        restore(stopped, state);
        advance_camera(state);
        EXPECT_TRUE(same_clocks(stopped, take_snapshot(state)));
    }
}

TEST_P(LongRunTest, EverySceneStillCastsInterpolatesAndComposes)
{
    const int i = GetParam();
    for (int scene : {SCENE_TUNNEL, SCENE_SPHERE, SCENE_PLANES}) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        loop_state state;
        restore(snapshots[i], state);
        state.scene = scene;
        for (int frame = 0; frame < 3; frame++) {
            advance_camera(state);
            cast_scene(scene);
            lattice_copy cast;
            grid_fault fault{};
            check_cast_lattice(scene, cast, fault);
            if (scene != SCENE_SPHERE) {
                const int judged = check_coarse_v(scene);
                // Beyond 2^25 the camera's own depth puts nearly every hit
                // past 2^24.
                if (cam_z >= 33554432.0f) {
                    EXPECT_GT(judged, LATTICE_COLUMNS * LATTICE_ROWS / 2);
                }
            }
            interpolate_grid();
            check_interpolation(cast, fault);
            EXPECT_EQ(fault.what, nullptr) << fault.what << " at cell (" << fault.x << ", "
                                           << fault.y << "): " << fault.value;
            compose_and_overlay(state);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, LongRunTest, ::testing::Range(0, run_count),
                         [](const ::testing::TestParamInfo<int> &info) {
                             const long_run &run = runs[info.param];
                             return "After" + std::to_string(run.frames) + "FramesAtSpeed" +
                                    std::to_string(run.speed);
                         });
