// The camera path and the keyboard controls of the frame loop, run without
// a display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "core/camera.h"
#include "core/frame_loop.h"
#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

class FrameLoop : public ::testing::Test {
protected:
    std::unique_ptr<run_state> run = fresh_run();
    std::unique_ptr<test_frame> frame{new test_frame};
};

TEST_F(FrameLoop, FreshRunIsTheTunnelAtSpeed15WithThumbnail)
{
    EXPECT_EQ(run->cam.path_time, 0.0f);
    EXPECT_EQ(run->cam.z, 0.0f);
    EXPECT_EQ(run->speed, 15);
    EXPECT_EQ(run->scene, &TUNNEL);
    EXPECT_TRUE(run->thumbnail);
    EXPECT_EQ(run->view, VIEW_LATTICE);
    EXPECT_EQ(run->fill, FILL_DEMO);
    EXPECT_EQ(run->threshold, DEFAULT_REFINE);
}

// The first step puts the camera at (80, 40, 15), the sway taken at clock
// 0, and turns it by the floats nearest 0.013, 0.004 and 0.009, whose
// matrix view_test pins.
TEST(CameraPath, FirstTwoSteps)
{
    camera c = start_camera();
    step_camera(c, 15);
    EXPECT_EQ(c.x, 80.0f);
    EXPECT_EQ(c.y, 40.0f);
    EXPECT_EQ(c.z, 15.0f);
    EXPECT_EQ(c.sway_time, 0.0f);
    EXPECT_EQ(c.path_time, 0x1.0a3d7p-2f);
    EXPECT_EQ(c.angle_x, 0.013f);
    EXPECT_EQ(c.angle_y, 0.004f);
    EXPECT_EQ(c.angle_z, 0.009f);
    EXPECT_EQ(c.matrix.m[0][1], 0x1.26e7dap-7f);
    EXPECT_EQ(c.matrix.m[2][0], 0x1.0dc726p-8f);

    // The second step's sway is taken at the first step's clock, 0.26.
    step_camera(c, 15);
    EXPECT_EQ(c.sway_time, 0x1.0a3d7p-2f);
    EXPECT_EQ(c.z, 30.0f);
    EXPECT_EQ(c.x, 0x1.5212e4p+6f);
    EXPECT_EQ(c.y, 0x1.69354cp+5f);
}

TEST(CameraPath, AnglesAndClockAccumulate)
{
    camera c = start_camera();
    for (int frame = 0; frame < 100; frame++)
        step_camera(c, 15);
    EXPECT_NEAR(c.path_time, 26.0, 1e-3);
    EXPECT_NEAR(c.angle_x, 1.3, 1e-4);
    EXPECT_NEAR(c.angle_y, 0.4, 1e-4);
    EXPECT_NEAR(c.angle_z, 0.9, 1e-4);
    EXPECT_EQ(c.z, 1500.0f);
}

// Clocks alone and one aim at the end leave the camera bit for bit where
// as many whole steps do, the speed changing on the way.
TEST(CameraPath, AdvancedClocksThenAimedIsTheSteppedCamera)
{
    camera stepped = start_camera(), advanced = start_camera();
    for (int frame = 0; frame < 500; frame++) {
        const uint8_t speed = (uint8_t)(frame * 7);
        step_camera(stepped, speed);
        advance_clocks(advanced, speed);
    }
    aim_camera(advanced);
    EXPECT_EQ(std::memcmp(&stepped, &advanced, sizeof stepped), 0);
}

struct control_case {
    const char *name;
    const char *keys;
    int speed_before;
    scene_id scene_before;
    bool thumbnail_before;
    int speed_after;
    scene_id scene_after;
    bool thumbnail_after;
    bool cam_z_zeroed;
    bool ends_run;
};

const control_case control_cases[] = {
    {"NoKey", "", 15, SCENE_SPHERE, true, 15, SCENE_SPHERE, true, false, false},
    {"F1", "F1", 15, SCENE_PLANES, true, 15, SCENE_TUNNEL, true, false, false},
    {"F2", "F2", 15, SCENE_TUNNEL, true, 0, SCENE_SPHERE, true, true, false},
    {"F3", "F3", 15, SCENE_TUNNEL, true, 15, SCENE_PLANES, true, false, false},
    {"BackspaceOn", "BACKSPACE", 15, SCENE_TUNNEL, false, 15, SCENE_TUNNEL, true, false, false},
    {"BackspaceOff", "BACKSPACE", 15, SCENE_TUNNEL, true, 15, SCENE_TUNNEL, false, false, false},
    {"Plus", "PLUS_PAD", 15, SCENE_TUNNEL, true, 16, SCENE_TUNNEL, true, false, false},
    {"Minus", "MINUS_PAD", 15, SCENE_TUNNEL, true, 14, SCENE_TUNNEL, true, false, false},
    {"PlusWrapsTo0", "PLUS_PAD", 255, SCENE_TUNNEL, true, 0, SCENE_TUNNEL, true, false, false},
    {"MinusWrapsTo255", "MINUS_PAD", 0, SCENE_TUNNEL, true, 255, SCENE_TUNNEL, true, false, false},
    {"ESC", "ESC", 15, SCENE_PLANES, false, 15, SCENE_PLANES, false, false, true},
    {"F2WinsOverF1", "F1 F2", 15, SCENE_TUNNEL, true, 0, SCENE_SPHERE, true, true, false},
    {"F3WinsOverF1", "F1 F3", 15, SCENE_SPHERE, true, 15, SCENE_PLANES, true, false, false},
    {"F3WinsOverF2ButF2StillStops", "F2 F3", 15, SCENE_TUNNEL, true, 0, SCENE_PLANES, true, true, false},
    {"F1F2F3", "F1 F2 F3", 40, SCENE_SPHERE, true, 0, SCENE_PLANES, true, true, false},
    {"F2ThenPlus", "F2 PLUS_PAD", 15, SCENE_TUNNEL, true, 1, SCENE_SPHERE, true, true, false},
    {"F2ThenMinus", "F2 MINUS_PAD", 15, SCENE_TUNNEL, true, 255, SCENE_SPHERE, true, true, false},
    {"PlusAndMinusCancel", "PLUS_PAD MINUS_PAD", 15, SCENE_TUNNEL, true, 15, SCENE_TUNNEL, true, false, false},
    {"PlusAndMinusAt0", "PLUS_PAD MINUS_PAD", 0, SCENE_TUNNEL, true, 0, SCENE_TUNNEL, true, false, false},
    {"PlusAndMinusAt255", "PLUS_PAD MINUS_PAD", 255, SCENE_TUNNEL, true, 255, SCENE_TUNNEL, true, false, false},
    {"F2KeepsThumbnail", "F2", 15, SCENE_TUNNEL, false, 0, SCENE_SPHERE, false, true, false},
    {"EverythingAtOnce", "F1 F2 F3 BACKSPACE PLUS_PAD MINUS_PAD ESC", 15, SCENE_TUNNEL, true, 0, SCENE_PLANES, false,
     true, true},
};

class Controls : public FrameLoop, public ::testing::WithParamInterface<control_case> {};

TEST_P(Controls, ApplyInTableOrder)
{
    const control_case &c = GetParam();
    run->speed = (uint8_t)c.speed_before;
    run->scene = &scene_table[c.scene_before];
    run->thumbnail = c.thumbnail_before;
    for (int frame = 0; frame < 40; frame++)
        step_camera(run->cam, 31);
    const camera before = run->cam;

    const key_outcome outcome = apply_keys(*run, keys_named(c.keys));

    EXPECT_EQ(outcome.end, c.ends_run);
    EXPECT_FALSE(outcome.view_changed);
    EXPECT_FALSE(outcome.fill_changed);
    EXPECT_EQ(run->speed, c.speed_after);
    EXPECT_EQ(run->scene, &scene_table[c.scene_after]);
    EXPECT_EQ(run->thumbnail, c.thumbnail_after);
    EXPECT_EQ(run->cam.z, c.cam_z_zeroed ? 0.0f : before.z);
    // No key touches the clock, the sideways position or the turning.
    camera others = run->cam;
    others.z = before.z;
    EXPECT_EQ(std::memcmp(&others, &before, sizeof before), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, Controls, ::testing::ValuesIn(control_cases),
                         [](const ::testing::TestParamInfo<control_case> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(FrameLoop, BackspaceHeldFlipsOncePerFrame)
{
    for (int frames = 1; frames <= 4; frames++) {
        run->thumbnail = true;
        for (int frame = 0; frame < frames; frame++)
            apply_keys(*run, keys_named("BACKSPACE"));
        EXPECT_EQ(run->thumbnail, frames % 2 == 0) << frames << " frames";
    }
}

// F4 acts once per press while the seven keys beside it keep acting in
// every frame they are held; neither touches what the other owns.
TEST_F(FrameLoop, F4StepsTheViewOncePerPressBesideTheControls)
{
    struct poll {
        const char *keys;
        bool view_changes;
        int view;
        scene_id scene;
        int speed;
        bool thumbnail;
    };
    const poll polls[] = {
        {"F4", true, VIEW_EXACT, SCENE_TUNNEL, 15, true},
        {"F4 BACKSPACE", false, VIEW_EXACT, SCENE_TUNNEL, 15, false},
        {"F4 BACKSPACE", false, VIEW_EXACT, SCENE_TUNNEL, 15, true},
        {"", false, VIEW_EXACT, SCENE_TUNNEL, 15, true},
        {"F4 F3", true, VIEW_ERROR, SCENE_PLANES, 15, true},
        {"", false, VIEW_ERROR, SCENE_PLANES, 15, true},
        {"", false, VIEW_ERROR, SCENE_PLANES, 15, true},
        {"F4 PLUS_PAD", true, VIEW_LATTICE, SCENE_PLANES, 16, true},
        {"F4 PLUS_PAD", false, VIEW_LATTICE, SCENE_PLANES, 17, true},
        {"", false, VIEW_LATTICE, SCENE_PLANES, 17, true},
        {"F4 F1", true, VIEW_EXACT, SCENE_TUNNEL, 17, true},
    };
    int n = 0;
    for (const poll &p : polls) {
        const key_outcome outcome = apply_keys(*run, keys_named(p.keys));
        EXPECT_EQ(outcome.view_changed, p.view_changes) << "poll " << n;
        EXPECT_FALSE(outcome.fill_changed) << "poll " << n;
        EXPECT_EQ(run->view, p.view) << "poll " << n;
        EXPECT_EQ(run->scene, &scene_table[p.scene]) << "poll " << n;
        EXPECT_EQ(run->speed, p.speed) << "poll " << n;
        EXPECT_EQ(run->thumbnail, p.thumbnail) << "poll " << n;
        n++;
    }
}

// F5, keypad * and keypad / each act once per press, alone or together,
// and leave the view, the scene and the speed alone.
TEST_F(FrameLoop, FillKeysActOncePerPress)
{
    struct poll {
        const char *keys;
        bool changes;
        int fill, threshold;
        const char *title;
    };
    const poll polls[] = {
        {"", false, FILL_DEMO, 32, "raylattice"},
        {"F5", true, FILL_SHARP, 32, "raylattice - sharp fill, T 32"},
        {"F5", false, FILL_SHARP, 32, "raylattice - sharp fill, T 32"},
        {"ASTERISK", true, FILL_SHARP, 16, "raylattice - sharp fill, T 16"},
        {"ASTERISK", false, FILL_SHARP, 16, "raylattice - sharp fill, T 16"},
        {"", false, FILL_SHARP, 16, "raylattice - sharp fill, T 16"},
        {"ASTERISK", true, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        // Both T keys pressed at once: halved, then doubled.
        {"", false, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        {"ASTERISK SLASH_PAD", false, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        {"SLASH_PAD", false, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        {"", false, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        {"F5 SLASH_PAD", true, FILL_DEMO, 16, "raylattice - demo fill, T 16"},
        {"", false, FILL_DEMO, 16, "raylattice - demo fill, T 16"},
        {"SLASH_PAD", true, FILL_DEMO, 32, "raylattice"},
    };
    int n = 0;
    for (const poll &p : polls) {
        const key_outcome outcome = apply_keys(*run, keys_named(std::string(p.keys) + (n % 2 ? " PLUS_PAD" : "")));
        EXPECT_EQ(outcome.fill_changed, p.changes) << "poll " << n;
        EXPECT_FALSE(outcome.view_changed) << "poll " << n;
        EXPECT_EQ(run->fill, p.fill) << "poll " << n;
        EXPECT_EQ(run->threshold, p.threshold) << "poll " << n;
        char title[48];
        fill_title(*run, title, sizeof title);
        EXPECT_STREQ(title, p.title) << "poll " << n;
        EXPECT_EQ(run->view, VIEW_LATTICE) << "poll " << n;
        EXPECT_EQ(run->scene, &TUNNEL) << "poll " << n;
        EXPECT_EQ(run->speed, 15 + (n + 1) / 2) << "poll " << n;
        n++;
    }
}

// F7 steps the resolution up to the run's largest and back to its
// smallest, F8 doubles the step from 2 to 32 and back to 2, each once per
// press; the grids take the shape at once, and only a new shape is
// reported.  A run whose largest resolution is 1 stays at 1.
TEST_F(FrameLoop, ShapeKeysActOncePerPress)
{
    struct poll {
        const char *keys;
        bool changes;
        int resolution, step;
    };
    const struct {
        int min_resolution, max_resolution;
        std::vector<poll> polls;
    } runs[] = {
        {1, 3, {{"F7", true, 2, 8}, {"F7", false, 2, 8}, {"", false, 2, 8}, {"F7 F8", true, 3, 16},
                {"", false, 3, 16}, {"F7", true, 1, 16}, {"", false, 1, 16}, {"F8", true, 1, 32},
                {"", false, 1, 32}, {"F8", true, 1, 2}, {"", false, 1, 2}, {"F8", true, 1, 4}}},
        {1, 1, {{"F7", false, 1, 8}, {"", false, 1, 8}, {"F7", false, 1, 8}}},
        {2, 2, {{"F7", false, 2, 8}, {"", false, 2, 8}, {"F8", true, 2, 16}}},
    };
    for (const auto &r : runs) {
        start_run(*run, r.max_resolution);
        run->min_resolution = r.min_resolution;
        set_shape(*run, r.min_resolution, LATTICE_STEP);
        int n = 0;
        for (const poll &p : r.polls) {
            SCOPED_TRACE("up to " + std::to_string(r.max_resolution) + ", poll " + std::to_string(n++));
            const key_outcome outcome = apply_keys(*run, keys_named(p.keys));
            EXPECT_EQ(outcome.shape_changed, p.changes);
            EXPECT_FALSE(outcome.view_changed || outcome.fill_changed);
            EXPECT_EQ(run->shape.resolution, p.resolution);
            EXPECT_EQ(run->shape.step, p.step);
            const frame_shape want = make_shape(p.resolution, p.step);
            EXPECT_EQ(run->grids.lattice.cell.columns, want.columns);
            EXPECT_EQ(run->grids.exact.cell.rows, want.rows);
        }
    }
}

// Keypad / doubles up to 256 and then turns refinement off; keypad *
// comes back from none to 256 and halves down to 1.  Both stop at the end.
TEST(Threshold, StepsBetweenOneAndNone)
{
    const int up[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, REFINE_NONE, REFINE_NONE};
    for (int k = 0; k + 1 < (int)(sizeof up / sizeof up[0]); k++)
        EXPECT_EQ(doubled_threshold(up[k]), up[k + 1]) << up[k];
    const int down[] = {REFINE_NONE, 256, 128, 64, 32, 16, 8, 4, 2, 1, 1};
    for (int k = 0; k + 1 < (int)(sizeof down / sizeof down[0]); k++)
        EXPECT_EQ(halved_threshold(down[k]), down[k + 1]) << down[k];
    // Thresholds off the powers of two, as the recorder allows: the next
    // power of two is not assumed.
    EXPECT_EQ(doubled_threshold(48), 96);
    EXPECT_EQ(halved_threshold(48), 24);
    EXPECT_EQ(doubled_threshold(200), REFINE_NONE);
    EXPECT_EQ(halved_threshold(3), 1);
}

// The first frame's camera casts u 209, v 236 into lattice cell (0, 0) and
// 207, 244 into (8, 0); the interpolation then moves the surface one
// column left, so after the whole frame cell (0, 0) holds (7 TL + TR) / 8
// and cell (7, 0) TR, while column 320 keeps its cast 21, 143.
TEST_F(FrameLoop, FirstFrameCastsTheTunnelThenInterpolates)
{
    EXPECT_EQ(step_frame(*run, frame->rows), 1066);
    const coord_grid &g = run->grids.lattice;
    EXPECT_EQ(g.cell[0][0].u, 208);
    EXPECT_EQ(g.cell[0][0].v, 237);
    EXPECT_EQ(g.cell[7][0].u, 207);
    EXPECT_EQ(g.cell[7][0].v, 244);
    EXPECT_EQ(g.cell[VIEW_WIDTH][0].u, 21);
    EXPECT_EQ(g.cell[VIEW_WIDTH][0].v, 143);
}

// Every view with either fill draws the frame from the same camera and the
// same filled grid; only the picture differs.  A skipped frame steps the
// camera as a drawn one does.  The sharp fill counts its extra rays.
TEST_F(FrameLoop, EveryViewAndFillStepsTheSameRun)
{
    auto drawn = fresh_run();
    for (int frame = 0; frame < 30; frame++)
        skip_frame(*run);
    for (int frame = 0; frame < 30; frame++)
        step_frame(*drawn, this->frame->rows);
    EXPECT_EQ(std::memcmp(&run->cam, &drawn->cam, sizeof(camera)), 0);

    static coord_grid lattice[2];
    uint64_t pictures[2][VIEW_COUNT];
    long rays[2][VIEW_COUNT];
    for (int fill : {FILL_DEMO, FILL_SHARP})
        for (int view = 0; view < VIEW_COUNT; view++) {
            *drawn = *run;
            drawn->fill = fill;
            drawn->view = view;
            rays[fill][view] = step_frame(*drawn, this->frame->rows);
            pictures[fill][view] = frame_hash(this->frame->rows);
            if (view == VIEW_LATTICE)
                lattice[fill] = drawn->grids.lattice;
            EXPECT_TRUE(same_cells(drawn->grids.lattice, lattice[fill]))
                << "fill " << fill << ", view " << view;
        }
    for (int view = 0; view < VIEW_COUNT; view++) {
        EXPECT_EQ(rays[FILL_DEMO][view], 1066);
        EXPECT_GT(rays[FILL_SHARP][view], 1066);
        EXPECT_EQ(rays[FILL_SHARP][view], rays[FILL_SHARP][VIEW_LATTICE]);
    }
    // The exact view is the same whatever the fill; the others are not.
    EXPECT_EQ(pictures[FILL_DEMO][VIEW_EXACT], pictures[FILL_SHARP][VIEW_EXACT]);
    EXPECT_NE(pictures[FILL_DEMO][VIEW_LATTICE], pictures[FILL_SHARP][VIEW_LATTICE]);
    EXPECT_NE(pictures[FILL_DEMO][VIEW_ERROR], pictures[FILL_SHARP][VIEW_ERROR]);
    EXPECT_NE(pictures[FILL_DEMO][VIEW_LATTICE], pictures[FILL_DEMO][VIEW_EXACT]);
}

TEST_F(FrameLoop, F2AndMinusShowInTheNextFrame)
{
    skip_frame(*run);
    apply_keys(*run, keys_named("F2 MINUS_PAD"));
    EXPECT_EQ(run->cam.z, 0.0f);

    skip_frame(*run);
    EXPECT_EQ(run->cam.z, 255.0f);
    skip_frame(*run);
    EXPECT_EQ(run->cam.z, 510.0f);
}

TEST_F(FrameLoop, SceneSwitchRunsTheNewCasterNextFrame)
{
    step_frame(*run, frame->rows);
    apply_keys(*run, keys_named("F3"));
    camera cam = run->cam;
    step_frame(*run, frame->rows);

    // The same frame again, with the planes caster called directly.
    static coord_grid again;
    again = run->grids.lattice;
    step_camera(cam, run->speed);
    PLANES.cast(frame_of(PLANES, cam), LATTICE_PIXELS, again);
    interpolate_grid(again);
    EXPECT_TRUE(same_cells(again, run->grids.lattice));
}

TEST_F(FrameLoop, F2HeldKeepsCamZAtZeroWhileTheCameraSways)
{
    apply_keys(*run, keys_named("F2"));
    float last_x = run->cam.x, last_y = run->cam.y;
    for (int frame = 0; frame < 20; frame++) {
        skip_frame(*run);
        EXPECT_EQ(run->cam.z, 0.0f) << "frame " << frame;
        EXPECT_NE(run->cam.x, last_x) << "frame " << frame;
        EXPECT_NE(run->cam.y, last_y) << "frame " << frame;
        last_x = run->cam.x;
        last_y = run->cam.y;
        apply_keys(*run, keys_named("F2"));
        EXPECT_EQ(run->scene, &SPHERE);
        EXPECT_EQ(run->speed, 0);
    }
    EXPECT_NEAR(run->cam.path_time, 20 * 0.26, 1e-4);
    EXPECT_NEAR(run->cam.angle_x, 20 * 0.013, 1e-5);
}

// 80 + 60 and 40 + 100 bound the sway, so the camera stays inside the
// tunnel and between the planes.
TEST(CameraPath, StaysNearTheAxis)
{
    camera c = start_camera();
    float max_x = 0, max_y = 0;
    for (int frame = 0; frame < 600; frame++) {
        step_camera(c, 15);
        ASSERT_LE(std::fabs(c.x), 140.0f) << "frame " << frame;
        ASSERT_LE(std::fabs(c.y), 140.0f) << "frame " << frame;
        ASSERT_LT(std::sqrt((double)c.x * c.x + (double)c.y * c.y), 198.0) << "frame " << frame;
        max_x = std::fmax(max_x, std::fabs(c.x));
        max_y = std::fmax(max_y, std::fabs(c.y));
    }
    // The path really sweeps most of that range.
    EXPECT_GT(max_x, 100.0f);
    EXPECT_GT(max_y, 100.0f);
}

TEST(CameraPath, RepeatsAfter24Pi)
{
    const double period = 24 * M_PI;
    for (float start : {0.0f, 1.3f, 20.8f, 47.0f}) {
        camera c = start_camera();
        c.path_time = start;
        step_camera(c, 15);
        const float x = c.x, y = c.y;

        c.path_time = (float)(start + period);
        step_camera(c, 15);
        EXPECT_NEAR(c.x, x, 1e-3) << "path_time " << start;
        EXPECT_NEAR(c.y, y, 1e-3) << "path_time " << start;
    }
}

// About 290 frames make one period; the clock steps do not hit 24 pi
// exactly, so the frames only come close to repeating.
TEST(CameraPath, ComesBackAfter290Frames)
{
    camera c = start_camera();
    float xs[310], ys[310];
    for (int frame = 0; frame < 310; frame++) {
        step_camera(c, 15);
        xs[frame] = c.x;
        ys[frame] = c.y;
    }
    EXPECT_NEAR(xs[300], xs[10], 0.2);
    EXPECT_NEAR(ys[300], ys[10], 0.2);
    // Half a period on, cam_x is back but cam_y is not.
    EXPECT_NEAR(xs[155], xs[10], 0.2);
    EXPECT_GT(std::fabs(ys[155] - ys[10]), 10.0f);
}

} // namespace
