// The loop state, the camera path and the keyboard controls of the frame
// loop, run without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "core/frame_loop.h"
#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"

namespace {

// The camera globals outlive a test, so each test starts from the state of
// a fresh run.
class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        cam_x = cam_y = cam_z = 0.0f;
        angle_x = angle_y = angle_z = 0.0f;
        view_matrix = mat3{};
        grid = coord_grid{};
        state = initial_loop_state();
    }

    loop_state state;
};

// Keys named by a space-separated list: F1 F2 F3 Backspace plus minus Esc.
key_state press(const std::string &names)
{
    key_state keys{false, false, false, false, false, false, false};
    std::istringstream in(names);
    std::string name;
    while (in >> name) {
        if (name == "F1")
            keys.f1 = true;
        else if (name == "F2")
            keys.f2 = true;
        else if (name == "F3")
            keys.f3 = true;
        else if (name == "Backspace")
            keys.backspace = true;
        else if (name == "plus")
            keys.plus_pad = true;
        else if (name == "minus")
            keys.minus_pad = true;
        else if (name == "Esc")
            keys.esc = true;
        else
            ADD_FAILURE() << "unknown key " << name;
    }
    return keys;
}

void expect_same_matrix(const mat3 &a, const mat3 &b)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(a.m[i][j], b.m[i][j]) << "entry " << i << "," << j;
}

TEST_F(FrameLoop, InitialStateIsTunnelAtSpeed15WithThumbnail)
{
    EXPECT_EQ(state.path_time, 0.0f);
    EXPECT_EQ(state.speed, 15);
    EXPECT_EQ(state.scene, SCENE_TUNNEL);
    EXPECT_EQ(state.show_thumbnail, 1);
}

TEST_F(FrameLoop, FirstFrameCameraAndMatrix)
{
    advance_camera(state);

    EXPECT_EQ(cam_z, 15.0f);
    EXPECT_EQ(cam_x, 80.0f);
    EXPECT_EQ(cam_y, 40.0f);
    EXPECT_EQ(angle_x, (float)(0.0L + 0.013));
    EXPECT_EQ(angle_y, (float)(0.0L + 0.004));
    EXPECT_EQ(angle_z, (float)(0.0L + 0.009));
    EXPECT_EQ(state.path_time, (float)0.26);

    // The matrix is built from the angles just stored, not the old ones.
    mat3 expected;
    make_view_matrix(expected, angle_x, angle_y, angle_z);
    expect_same_matrix(view_matrix, expected);
    EXPECT_NE(view_matrix.m[0][1], 0.0f);
}

// The first frame's camera puts u 209, v 236 into lattice cell (0, 0); the
// interpolation then moves the surface one column left, so after the whole
// frame cell (0, 0) holds (7 * TL + TR) / 8 of the cast corners.
TEST_F(FrameLoop, FirstFrameCastsTheTunnelThenInterpolates)
{
    loop_state probe = state;
    advance_camera(probe);
    cast_tunnel();
    const tex_coord tl = grid.cell[0][0], tr = grid.cell[8][0];
    const tex_coord edge = grid.cell[VIEW_WIDTH][0];
    EXPECT_EQ(tl.u, 209);
    EXPECT_EQ(tl.v, 236);

    SetUp();
    cast_frame(state);
    EXPECT_EQ(grid.cell[0][0].u, (7 * tl.u + tr.u) / 8);
    EXPECT_EQ(grid.cell[0][0].v, (7 * tl.v + tr.v) / 8);
    EXPECT_EQ(grid.cell[7][0].u, tr.u);
    EXPECT_EQ(grid.cell[7][0].v, tr.v);
    EXPECT_EQ(grid.cell[VIEW_WIDTH][0].u, edge.u);
    EXPECT_EQ(grid.cell[VIEW_WIDTH][0].v, edge.v);
}

// cam_x and cam_y come from path_time as it stood at the start of the frame.
TEST_F(FrameLoop, SecondFrameUsesTheClockOfItsStart)
{
    advance_camera(state);
    advance_camera(state);

    const double t = (float)0.26;
    EXPECT_EQ(cam_z, 30.0f);
    EXPECT_NEAR(cam_x, 80 * cos(t / 2) + 60 * sin(t / 3), 1e-4);
    EXPECT_NEAR(cam_y, 40 * cos(t) + 100 * sin(t / 4), 1e-4);
}

TEST_F(FrameLoop, AnglesAndClockAccumulate)
{
    for (int frame = 0; frame < 100; frame++)
        advance_camera(state);
    EXPECT_NEAR(state.path_time, 26.0, 1e-3);
    EXPECT_NEAR(angle_x, 1.3, 1e-4);
    EXPECT_NEAR(angle_y, 0.4, 1e-4);
    EXPECT_NEAR(angle_z, 0.9, 1e-4);
    EXPECT_EQ(cam_z, 1500.0f);
}

struct control_case {
    const char *name;
    const char *keys;
    int speed_before;
    int scene_before;
    int thumbnail_before;
    int speed_after;
    int scene_after;
    int thumbnail_after;
    bool cam_z_zeroed;
    bool ends_run;
};

const control_case control_cases[] = {
    {"NoKey", "", 15, SCENE_SPHERE, 1, 15, SCENE_SPHERE, 1, false, false},
    {"F1", "F1", 15, SCENE_PLANES, 1, 15, SCENE_TUNNEL, 1, false, false},
    {"F2", "F2", 15, SCENE_TUNNEL, 1, 0, SCENE_SPHERE, 1, true, false},
    {"F3", "F3", 15, SCENE_TUNNEL, 1, 15, SCENE_PLANES, 1, false, false},
    {"BackspaceOn", "Backspace", 15, SCENE_TUNNEL, 0, 15, SCENE_TUNNEL, 1, false, false},
    {"BackspaceOff", "Backspace", 15, SCENE_TUNNEL, 1, 15, SCENE_TUNNEL, 0, false, false},
    {"Plus", "plus", 15, SCENE_TUNNEL, 1, 16, SCENE_TUNNEL, 1, false, false},
    {"Minus", "minus", 15, SCENE_TUNNEL, 1, 14, SCENE_TUNNEL, 1, false, false},
    {"PlusWrapsTo0", "plus", 255, SCENE_TUNNEL, 1, 0, SCENE_TUNNEL, 1, false, false},
    {"MinusWrapsTo255", "minus", 0, SCENE_TUNNEL, 1, 255, SCENE_TUNNEL, 1, false, false},
    {"Esc", "Esc", 15, SCENE_PLANES, 0, 15, SCENE_PLANES, 0, false, true},
    {"F2WinsOverF1", "F1 F2", 15, SCENE_TUNNEL, 1, 0, SCENE_SPHERE, 1, true, false},
    {"F3WinsOverF1", "F1 F3", 15, SCENE_SPHERE, 1, 15, SCENE_PLANES, 1, false, false},
    {"F3WinsOverF2ButF2StillStops", "F2 F3", 15, SCENE_TUNNEL, 1, 0, SCENE_PLANES, 1, true, false},
    {"F1F2F3", "F1 F2 F3", 40, SCENE_SPHERE, 1, 0, SCENE_PLANES, 1, true, false},
    {"F2ThenPlus", "F2 plus", 15, SCENE_TUNNEL, 1, 1, SCENE_SPHERE, 1, true, false},
    {"F2ThenMinus", "F2 minus", 15, SCENE_TUNNEL, 1, 255, SCENE_SPHERE, 1, true, false},
    {"PlusAndMinusCancel", "plus minus", 15, SCENE_TUNNEL, 1, 15, SCENE_TUNNEL, 1, false, false},
    {"PlusAndMinusAt0", "plus minus", 0, SCENE_TUNNEL, 1, 0, SCENE_TUNNEL, 1, false, false},
    {"PlusAndMinusAt255", "plus minus", 255, SCENE_TUNNEL, 1, 255, SCENE_TUNNEL, 1, false, false},
    {"F2KeepsThumbnail", "F2", 15, SCENE_TUNNEL, 0, 0, SCENE_SPHERE, 0, true, false},
    {"EverythingAtOnce", "F1 F2 F3 Backspace plus minus Esc", 15, SCENE_TUNNEL, 1, 0,
     SCENE_PLANES, 0, true, true},
};

class Controls : public FrameLoop, public ::testing::WithParamInterface<control_case> {};

TEST_P(Controls, ApplyInTableOrder)
{
    const control_case &c = GetParam();
    state.path_time = 12.5f;
    state.speed = (uint8_t)c.speed_before;
    state.scene = c.scene_before;
    state.show_thumbnail = c.thumbnail_before;
    cam_x = 30.25f;
    cam_y = -70.5f;
    cam_z = 1234.5f;
    angle_x = 1.5f;
    angle_y = 0.5f;
    angle_z = 1.25f;

    const bool ends = apply_controls(state, press(c.keys));

    EXPECT_EQ(ends, c.ends_run);
    EXPECT_EQ(state.speed, c.speed_after);
    EXPECT_EQ(state.scene, c.scene_after);
    EXPECT_EQ(state.show_thumbnail, c.thumbnail_after);
    EXPECT_EQ(cam_z, c.cam_z_zeroed ? 0.0f : 1234.5f);
    // No key touches the clock, the sideways position or the turning.
    EXPECT_EQ(state.path_time, 12.5f);
    EXPECT_EQ(cam_x, 30.25f);
    EXPECT_EQ(cam_y, -70.5f);
    EXPECT_EQ(angle_x, 1.5f);
    EXPECT_EQ(angle_y, 0.5f);
    EXPECT_EQ(angle_z, 1.25f);
}

INSTANTIATE_TEST_SUITE_P(Keys, Controls, ::testing::ValuesIn(control_cases),
                         [](const ::testing::TestParamInfo<control_case> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(FrameLoop, BackspaceHeldFlipsOncePerFrame)
{
    for (int frames = 1; frames <= 4; frames++) {
        state.show_thumbnail = 1;
        for (int frame = 0; frame < frames; frame++)
            apply_controls(state, press("Backspace"));
        EXPECT_EQ(state.show_thumbnail, frames % 2 == 1 ? 0 : 1) << frames << " frames";
    }
}

// F4 acts once per press while the seven keys beside it keep acting in
// every frame they are held; neither touches what the other owns.
TEST_F(FrameLoop, F4StepsTheViewOncePerPressBesideTheControls)
{
    struct poll {
        const char *keys;
        bool f4;
        bool view_changes;
        int view, scene, speed, thumbnail;
    };
    const poll polls[] = {
        {"", true, true, VIEW_EXACT, SCENE_TUNNEL, 15, 1},
        {"Backspace", true, false, VIEW_EXACT, SCENE_TUNNEL, 15, 0},
        {"Backspace", true, false, VIEW_EXACT, SCENE_TUNNEL, 15, 1},
        {"", false, false, VIEW_EXACT, SCENE_TUNNEL, 15, 1},
        {"F3", true, true, VIEW_ERROR, SCENE_PLANES, 15, 1},
        {"", false, false, VIEW_ERROR, SCENE_PLANES, 15, 1},
        {"", false, false, VIEW_ERROR, SCENE_PLANES, 15, 1},
        {"plus", true, true, VIEW_LATTICE, SCENE_PLANES, 16, 1},
        {"plus", true, false, VIEW_LATTICE, SCENE_PLANES, 17, 1},
        {"", false, false, VIEW_LATTICE, SCENE_PLANES, 17, 1},
        {"F1", true, true, VIEW_EXACT, SCENE_TUNNEL, 17, 1},
    };
    view_state views = initial_view_state();
    EXPECT_EQ(views.view, VIEW_LATTICE);
    int n = 0;
    for (const poll &p : polls) {
        apply_controls(state, press(p.keys));
        EXPECT_EQ(apply_view_key(views, p.f4), p.view_changes) << "poll " << n;
        EXPECT_EQ(views.view, p.view) << "poll " << n;
        EXPECT_EQ(state.scene, p.scene) << "poll " << n;
        EXPECT_EQ(state.speed, p.speed) << "poll " << n;
        EXPECT_EQ(state.show_thumbnail, p.thumbnail) << "poll " << n;
        n++;
    }
}

// F5, keypad * and keypad / each act once per press, alone or together,
// and leave the view, the scene and the speed alone.
TEST_F(FrameLoop, FillKeysActOncePerPress)
{
    struct poll {
        bool f5, asterisk, slash;
        bool changes;
        int fill, threshold;
        const char *title;
    };
    const poll polls[] = {
        {false, false, false, false, FILL_DEMO, 32, "raylattice"},
        {true, false, false, true, FILL_SHARP, 32, "raylattice - sharp fill, T 32"},
        {true, false, false, false, FILL_SHARP, 32, "raylattice - sharp fill, T 32"},
        {false, true, false, true, FILL_SHARP, 16, "raylattice - sharp fill, T 16"},
        {false, true, false, false, FILL_SHARP, 16, "raylattice - sharp fill, T 16"},
        {false, false, false, false, FILL_SHARP, 16, "raylattice - sharp fill, T 16"},
        {false, true, false, true, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        // Both T keys pressed at once: halved, then doubled.
        {false, false, false, false, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        {false, true, true, false, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        {false, false, true, false, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        {false, false, false, false, FILL_SHARP, 8, "raylattice - sharp fill, T 8"},
        {true, false, true, true, FILL_DEMO, 16, "raylattice - demo fill, T 16"},
        {false, false, false, false, FILL_DEMO, 16, "raylattice - demo fill, T 16"},
        {false, false, true, true, FILL_DEMO, 32, "raylattice"},
    };
    fill_state fills = initial_fill_state();
    view_state views = initial_view_state();
    int n = 0;
    for (const poll &p : polls) {
        apply_controls(state, press(n % 2 ? "plus" : ""));
        EXPECT_EQ(apply_fill_keys(fills, p.f5, p.asterisk, p.slash), p.changes) << "poll " << n;
        EXPECT_EQ(fills.fill, p.fill) << "poll " << n;
        EXPECT_EQ(fills.threshold, p.threshold) << "poll " << n;
        char title[48];
        fill_title(fills, title, sizeof title);
        EXPECT_STREQ(title, p.title) << "poll " << n;
        EXPECT_EQ(views.view, VIEW_LATTICE) << "poll " << n;
        EXPECT_EQ(state.scene, SCENE_TUNNEL) << "poll " << n;
        EXPECT_EQ(state.speed, 15 + (n + 1) / 2) << "poll " << n;
        n++;
    }
}

// Keypad / doubles up to 256 and then turns refinement off; keypad *
// comes back from none to 256 and halves down to 1.  Both stop at the end.
TEST_F(FrameLoop, ThresholdStepsBetweenOneAndNone)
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

// The demo's fill casts the lattice and leaves the frame the demo has
// always drawn; the sharp one counts its extra rays.
TEST_F(FrameLoop, CastFrameFilled)
{
    loop_state other = initial_loop_state();
    cast_frame(other);
    const coord_grid demo = grid;
    grid = coord_grid{};
    cam_x = cam_y = cam_z = 0.0f;
    angle_x = angle_y = angle_z = 0.0f;
    EXPECT_EQ(cast_frame_filled(state, FILL_DEMO, 1), 1066);
    EXPECT_EQ(std::memcmp(&demo, &grid, sizeof grid), 0);
    EXPECT_GT(cast_frame_filled(state, FILL_SHARP, 32), 1066);
    EXPECT_EQ(cast_frame_filled(state, FILL_SHARP, REFINE_NONE), 1066);
}

TEST_F(FrameLoop, F2AndMinusShowInTheNextFrame)
{
    advance_camera(state);
    apply_controls(state, press("F2 minus"));
    EXPECT_EQ(cam_z, 0.0f);

    advance_camera(state);
    EXPECT_EQ(cam_z, 255.0f);
    advance_camera(state);
    EXPECT_EQ(cam_z, 510.0f);
}

TEST_F(FrameLoop, SceneSwitchRunsTheNewCasterNextFrame)
{
    cast_frame(state);
    apply_controls(state, press("F3"));
    const loop_state before = state;
    const float z = cam_z, x = cam_x, y = cam_y;
    const float ax = angle_x, ay = angle_y, az = angle_z;
    cast_frame(state);
    const coord_grid from_frame = grid;

    // The same frame again, with the planes caster called directly.
    loop_state again = before;
    cam_z = z;
    cam_x = x;
    cam_y = y;
    angle_x = ax;
    angle_y = ay;
    angle_z = az;
    advance_camera(again);
    cast_planes();
    interpolate_grid();
    EXPECT_EQ(0, memcmp(&from_frame, &grid, sizeof grid));
}

TEST_F(FrameLoop, F2HeldKeepsCamZAtZeroWhileTheCameraSways)
{
    apply_controls(state, press("F2"));
    float last_x = cam_x, last_y = cam_y;
    for (int frame = 0; frame < 20; frame++) {
        advance_camera(state);
        EXPECT_EQ(cam_z, 0.0f) << "frame " << frame;
        EXPECT_NE(cam_x, last_x) << "frame " << frame;
        EXPECT_NE(cam_y, last_y) << "frame " << frame;
        last_x = cam_x;
        last_y = cam_y;
        apply_controls(state, press("F2"));
        EXPECT_EQ(state.scene, SCENE_SPHERE);
        EXPECT_EQ(state.speed, 0);
    }
    EXPECT_NEAR(state.path_time, 20 * 0.26, 1e-4);
    EXPECT_NEAR(angle_x, 20 * 0.013, 1e-5);
}

// 80 + 60 and 40 + 100 bound the sway, so the camera stays inside the
// tunnel and between the planes.
TEST_F(FrameLoop, CameraPathStaysNearTheAxis)
{
    float max_x = 0, max_y = 0;
    for (int frame = 0; frame < 600; frame++) {
        advance_camera(state);
        ASSERT_LE(std::fabs(cam_x), 140.0f) << "frame " << frame;
        ASSERT_LE(std::fabs(cam_y), 140.0f) << "frame " << frame;
        ASSERT_LT(std::sqrt((double)cam_x * cam_x + (double)cam_y * cam_y), 198.0)
            << "frame " << frame;
        max_x = std::fmax(max_x, std::fabs(cam_x));
        max_y = std::fmax(max_y, std::fabs(cam_y));
    }
    // The path really sweeps most of that range.
    EXPECT_GT(max_x, 100.0f);
    EXPECT_GT(max_y, 100.0f);
}

TEST_F(FrameLoop, CameraPathRepeatsAfter24Pi)
{
    const double period = 24 * M_PI;
    for (float start : {0.0f, 1.3f, 20.8f, 47.0f}) {
        state.path_time = start;
        advance_camera(state);
        const float x = cam_x, y = cam_y;

        state.path_time = (float)(start + period);
        advance_camera(state);
        EXPECT_NEAR(cam_x, x, 1e-3) << "path_time " << start;
        EXPECT_NEAR(cam_y, y, 1e-3) << "path_time " << start;
    }
}

// About 290 frames make one period; the clock steps do not hit 24 pi
// exactly, so the frames only come close to repeating.
TEST_F(FrameLoop, CameraPathComesBackAfter290Frames)
{
    float xs[310], ys[310];
    for (int frame = 0; frame < 310; frame++) {
        advance_camera(state);
        xs[frame] = cam_x;
        ys[frame] = cam_y;
    }
    EXPECT_NEAR(xs[300], xs[10], 0.2);
    EXPECT_NEAR(ys[300], ys[10], 0.2);
    // Half a period on, cam_x is back but cam_y is not.
    EXPECT_NEAR(xs[155], xs[10], 0.2);
    EXPECT_GT(std::fabs(ys[155] - ys[10]), 10.0f);
}

} // namespace
