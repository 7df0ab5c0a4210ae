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

#include "core/camera.h"
#include "core/frame_loop.h"
#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "grid_checks.h"
#include "test_support.h"

namespace {

bool same_clocks(const camera &a, const camera &b)
{
    return a.path_time == b.path_time && a.z == b.z && a.angle_x == b.angle_x && a.angle_y == b.angle_y &&
           a.angle_z == b.angle_z;
}

// The camera's clocks n frames on, the pose left as it was.  Once a frame
// changes none of them, no later frame will: each sum has grown past the
// point where its step rounds away.
void advance_frames(camera &c, uint8_t speed, long n)
{
    for (long frame = 0; frame < n; frame++) {
        const camera before = c;
        advance_clocks(c, speed);
        if (same_clocks(before, c))
            return;
    }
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

camera snapshots[run_count];

// The clocks of each run, reached from the previous run at the same speed.
void take_all_snapshots()
{
    for (int i = 0; i < run_count; i++) {
        long done = 0;
        if (i > 0 && runs[i - 1].speed == runs[i].speed) {
            snapshots[i] = snapshots[i - 1];
            done = runs[i - 1].frames;
        } else {
            snapshots[i] = start_camera();
        }
        advance_frames(snapshots[i], (uint8_t)runs[i].speed, runs[i].frames - done);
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
double tunnel_depth(const camera &cam, vec3 d, bool &trusted)
{
    const double a = (double)d.x * d.x + (double)d.y * d.y;
    const double b = 2 * ((double)d.x * cam.x + (double)d.y * cam.y);
    const double k = (double)cam.x * cam.x + (double)cam.y * cam.y - TUNNEL.size * TUNNEL.size;
    // Near the axis the caster's float root makes its far root differ
    // from the exact one too much to judge.
    trusted = a > 1e-6;
    return cam.z + (sqrt(b * b - 4 * a * k) - b) / (2 * a) * d.z;
}

double planes_depth(const camera &cam, vec3 d, bool &trusted)
{
    trusted = d.y != 0;
    const double h = d.y > 0 ? PLANES.size : -PLANES.size;
    return cam.z + (h - cam.y) / d.y * d.z;
}

// Every lattice v whose hit lies beyond 2^24 is a multiple of the float
// spacing there (v keeps the low 16 bits, so at most 2^16 of it shows).
// Returns the number of cells that could be judged.
int check_coarse_v(scene_id scene, const camera &cam, const coord_grid &grid)
{
    int judged = 0;
    for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP)
        for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP) {
            bool trusted;
            const vec3 d = view_ray(cam, x, y);
            const double depth =
                scene == SCENE_TUNNEL ? tunnel_depth(cam, d, trusted) : planes_depth(cam, d, trusted);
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

class LongRunTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { take_all_snapshots(); }
};

}  // namespace

// A run long enough stops: path_time at 2^23, where 0.26 is below half an
// ulp, the angles at 2^18, 2^17 and 2^18, and cam_z at 2^28 for speed 15 and
// at 2^32 for speed 255.  From there the camera no longer sways, turns or
// flies on: 3,000 more whole steps change no clock, which is also what lets
// advance_frames end early.
TEST_F(LongRunTest, ClocksStopWhereTheirStepsRoundAway)
{
    for (int i = 0; i < run_count; i++) {
        if (runs[i].frames < 100000000)
            continue;
        SCOPED_TRACE("speed " + std::to_string(runs[i].speed));
        const camera &stopped = snapshots[i];
        EXPECT_EQ(stopped.path_time, 8388608.0f);
        EXPECT_EQ(stopped.angle_x, 262144.0f);
        EXPECT_EQ(stopped.angle_y, 131072.0f);
        EXPECT_EQ(stopped.angle_z, 262144.0f);
        EXPECT_EQ(stopped.z, runs[i].speed == 15 ? 268435456.0f : 4294967296.0f);
        camera later = stopped;
        for (int frame = 0; frame < 3000; frame++)
            step_camera(later, (uint8_t)runs[i].speed);
        EXPECT_TRUE(same_clocks(stopped, later));
    }
}

TEST_P(LongRunTest, EverySceneStillCastsInterpolatesAndComposes)
{
    const int i = GetParam();
    auto run = fresh_run();
    std::unique_ptr<test_frame> frame(new test_frame);
    std::unique_ptr<coord_grid> lattice(new coord_grid);
    for (const scene_def &s : scene_table) {
        SCOPED_TRACE(s.name);
        const scene_id scene = s.id;
        run->cam = snapshots[i];
        run->speed = (uint8_t)runs[i].speed;
        run->scene = &s;
        for (int f = 0; f < 3; f++) {
            step_frame(*run, frame->rows);
            // The lattice as cast, again from the same camera: the fill
            // has overwritten the lattice cells of the run's grid.
            cast_lattice(s, run->cam, *lattice);
            lattice_copy cast;
            grid_fault fault{};
            check_cast_lattice(scene, *lattice, cast, fault);
            if (scene != SCENE_SPHERE) {
                const int judged = check_coarse_v(scene, run->cam, *lattice);
                // Beyond 2^25 the camera's own depth puts nearly every hit
                // past 2^24.
                if (run->cam.z >= 33554432.0f) {
                    EXPECT_GT(judged, LATTICE_COLUMNS * LATTICE_ROWS / 2);
                }
            }
            check_interpolation(run->grids.lattice, cast, fault);
            EXPECT_EQ(fault.what, nullptr) << fault.what << " at cell (" << fault.x << ", "
                                           << fault.y << "): " << fault.value;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, LongRunTest, ::testing::Range(0, run_count),
                         [](const ::testing::TestParamInfo<int> &info) {
                             const long_run &run = runs[info.param];
                             return "After" + std::to_string(run.frames) + "FramesAtSpeed" +
                                    std::to_string(run.speed);
                         });

// Frame 233,183 of the run without keys, in the exact view: the ray of
// pixel (250, 127) meets the tunnel at cell (116, 24586), where the same
// arithmetic in plain doubles stores (116, 24587): the cell guards the
// extended type the casters compute in.  The frames before are stepped, as
// the recorder steps the frames no output keeps.
TEST(LongRecording, Frame233183NeedsTheExtendedType)
{
    auto run = fresh_run();
    std::unique_ptr<test_frame> frame(new test_frame);
    run->view = VIEW_EXACT;
    for (long f = 0; f < 233183; f++) {
        skip_frame(*run);
        apply_keys(*run, 0);
    }
    step_frame(*run, frame->rows);
    EXPECT_EQ(run->cam.z, 3497760.0f);
    EXPECT_EQ(run->grids.exact.cell[250][127].u, 116);
    EXPECT_EQ(run->grids.exact.cell[250][127].v, 24586);
}
