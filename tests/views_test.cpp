// The exact view against single rays and the lattice casters, the error
// classes, the three views' pictures hashed frame by frame, and the
// promise that a view changes only what is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/composition.h"
#include "core/scenes/exact_view.h"
#include "core/frame_loop.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"
#include "core/views.h"
#include "test_support.h"

namespace {

// A scene from the driver's start: its key before the first frame, a speed,
// and a number of frames to bring the camera somewhere worth looking.
struct scene_case {
    const char *name;
    key_mask entry_keys;
    int speed;
    int lead_in;
};

const key_mask NONE = 0, F2 = KEY_BIT_F2, F3 = KEY_BIT_F3, F2_BACKSPACE = KEY_BIT_F2 | KEY_BIT_BACKSPACE;

const scene_case scenes[] = {
    {"tunnel", NONE, 15, 40},
    {"sphere_inside", F2, 0, 10},
    // Far outside: the sphere ahead is small and most rays miss (0, 0).
    {"sphere_outside", F2, 8, 140},
    {"planes", F3, 15, 20},
};

class ExactViewTest : public ::testing::Test {
protected:
    // The run at the camera of the scene's first frame worth looking at.
    void start(const scene_case &c)
    {
        start_run(*run);
        apply_keys(*run, c.entry_keys);
        run->speed = (uint8_t)c.speed;
        for (int f = 0; f < c.lead_in; f++)
            skip_frame(*run);
    }

    std::unique_ptr<run_state> run = fresh_run();
};

// On the lattice the exact view must agree with the scene's own caster;
// between lattice points with the single ray of that pixel, which catches
// a transposed or shifted pixel, the wrong scene and a k formed per pixel
// from the wrong camera.
TEST_F(ExactViewTest, EveryPixelHoldsItsOwnRay)
{
    const int pixels[][2] = {{0, 0}, {1, 0}, {0, 1}, {7, 7}, {9, 3}, {159, 100}, {160, 101},
                             {313, 3}, {318, 198}, {319, 199}, {319, 0}, {0, 199}};
    for (const scene_case &c : scenes) {
        start(c);
        const camera &cam = run->cam;
        cast_lattice(*run->scene, cam, run->grids.lattice);
        cast_exact_view(*run->scene, cam, run->grids.exact);
        int misses = 0;
        for (int x = 0; x < VIEW_WIDTH; x += LATTICE_STEP)
            for (int y = 0; y < VIEW_HEIGHT; y += LATTICE_STEP) {
                const tex_coord cast = run->grids.lattice.cell[x][y], exact = run->grids.exact.cell[x][y];
                EXPECT_TRUE(cast.u == exact.u && cast.v == exact.v)
                    << c.name << " lattice point " << x << "," << y;
                misses += cast.u == 0 && cast.v == 0;
            }
        for (const auto &p : pixels) {
            const tex_coord want = single_ray(*run->scene, cam, p[0], p[1]);
            const tex_coord got = run->grids.exact.cell[p[0]][p[1]];
            EXPECT_EQ(got.u, want.u) << c.name << " pixel " << p[0] << "," << p[1];
            EXPECT_EQ(got.v, want.v) << c.name << " pixel " << p[0] << "," << p[1];
        }
        if (std::strcmp(c.name, "sphere_outside") == 0) {
            EXPECT_GT(misses, 500) << "the camera is not far outside the sphere";
        }
    }
}

// The road of the first frame: the ray of pixel (0, 0) meets the tunnel
// at u 209, v 236.
TEST_F(ExactViewTest, FirstFrameCornerPixel)
{
    step_camera(run->cam, run->speed);
    cast_exact_view(TUNNEL, run->cam, run->grids.exact);
    EXPECT_EQ(run->grids.exact.cell[0][0].u, 209);
    EXPECT_EQ(run->grids.exact.cell[0][0].v, 236);
}

// The exact cast writes the 64,000 visible cells of its grid and nothing
// else: not column 320 or row 200.
TEST_F(ExactViewTest, WritesOnlyTheVisibleCellsOfItsGrid)
{
    const tex_coord mark{0xDEAD, 0xBEEF};
    coord_grid &exact = run->grids.exact;
    for (const scene_case &c : scenes) {
        start(c);
        fill_grid(exact, mark);
        cast_exact_view(*run->scene, run->cam, exact);
        int marked_visible = 0, unmarked_edge = 0;
        for (int x = 0; x < GRID_COLUMNS; x++)
            for (int y = 0; y < GRID_ROWS; y++) {
                const tex_coord e = exact.cell[x][y];
                const bool marked = e.u == mark.u && e.v == mark.v;
                if (x < VIEW_WIDTH && y < VIEW_HEIGHT)
                    marked_visible += marked;
                else
                    unmarked_edge += !marked;
            }
        EXPECT_EQ(marked_visible, 0) << c.name;
        EXPECT_EQ(unmarked_edge, 0) << c.name;
    }
}

TEST(CoordinateError, DifferencesWrapModulo65536)
{
    struct error_case {
        tex_coord lattice, exact;
        int error;
    };
    const error_case cases[] = {
        {{10, 20}, {10, 20}, 0},
        {{0, 0}, {65535, 0}, 1},
        {{65535, 0}, {0, 0}, 1},
        {{0, 3}, {0, 65533}, 6},
        {{100, 7}, {300, 0}, 200},
        {{5, 1000}, {9, 10}, 990},
        {{0, 0}, {32767, 0}, 32767},
        {{0, 0}, {32768, 0}, 32768},
        {{32768, 0}, {0, 0}, 32768},
        {{0, 0}, {32769, 0}, 32767},
    };
    for (const error_case &c : cases)
        EXPECT_EQ(coordinate_error(c.lattice, c.exact), c.error)
            << c.lattice.u << "," << c.lattice.v << " against " << c.exact.u << "," << c.exact.v;
}

// texel(u, v) is (v & 255) XOR (u & 255) plus the carry of u's high byte
// into the row, so the cases below can be checked by hand.
TEST(ErrorClass, FiveClasses)
{
    struct class_case {
        const char *name;
        tex_coord lattice, exact;
        int error_class;
    };
    const class_case cases[] = {
        {"same cell", {77, 99}, {77, 99}, ERROR_SAME_TEXEL},
        {"same texel, far apart", {0, 32768}, {0, 0}, ERROR_SAME_TEXEL},
        {"same texel across the wrap", {65535, 0}, {0, 0}, ERROR_SAME_TEXEL},
        {"texel 5 against 4", {5, 0}, {4, 0}, ERROR_SAME_GREY},
        {"texel 0 against 3", {0, 0}, {3, 0}, ERROR_SAME_GREY},
        {"texel 3 against 4, 1 apart", {3, 0}, {4, 0}, ERROR_NEAR},
        {"v 1 apart across the wrap, texel 0 against 255", {0, 0}, {65535, 1}, ERROR_NEAR},
        {"texel 2 against 4, 2 apart", {2, 0}, {4, 0}, ERROR_MEDIUM},
        {"texel 0 against 7, 7 apart", {0, 0}, {7, 0}, ERROR_MEDIUM},
        {"texel 0 against 8, 8 apart", {0, 0}, {8, 0}, ERROR_FAR},
        {"v 8 apart", {0, 8}, {0, 0}, ERROR_FAR},
        {"half the range apart", {0, 0}, {32769, 0}, ERROR_FAR},
    };
    for (const class_case &c : cases)
        EXPECT_EQ(error_class(c.lattice, c.exact), c.error_class) << c.name;
}

// A run of the driver in one view: the frames' pictures and, separately,
// what the lattice run owns (the lattice grid, the camera, the settings),
// each hashed.
struct run_hashes {
    uint64_t picture = fnv1a().h;
    uint64_t lattice = fnv1a().h;
    uint8_t largest_index = 0;
};

const int RUN_FRAMES = 4;

class ViewRunTest : public ExactViewTest {
protected:
    run_hashes run_in_view(const scene_case &c, int view)
    {
        run_hashes h;
        fnv1a picture, lattice;
        start_run(*run);
        run->view = view;
        apply_keys(*run, c.entry_keys);
        for (int f = 0; f < RUN_FRAMES; f++) {
            step_frame(*run, frame->rows);
            picture.frame(frame->rows);
            for (const auto &row : frame->pixels)
                for (uint8_t index : row)
                    h.largest_index = index > h.largest_index ? index : h.largest_index;
            lattice.bytes(grid_bytes(run->grids.lattice), grid_size(run->grids.lattice));
            lattice.bytes(&run->cam, sizeof run->cam);
            const int settings[] = {run->speed, run->scene->id, run->thumbnail};
            lattice.bytes(settings, sizeof settings);
            // A key after the first frame: the controls act in every view.
            apply_keys(*run, f == 0 ? KEY_BIT_PLUS_PAD : 0);
        }
        h.picture = picture.h;
        h.lattice = lattice.h;
        return h;
    }

    std::unique_ptr<test_frame> frame{new test_frame};
};

struct view_run_case {
    scene_case scene;
    uint64_t exact_hash, error_hash;
};

const view_run_case view_runs[] = {
    {{"tunnel", NONE, 0, 0}, 0xe5586ddff37ab6f6ull, 0x1c85895bb7f9f6a1ull},
    {{"sphere_inside_no_thumbnail", F2_BACKSPACE, 0, 0}, 0x174eb4d512b54dccull, 0x6b2a5c25eec6db0dull},
    {{"planes", F3, 0, 0}, 0x4182c988df085ae0ull, 0x1f1faeb2312a8d2aull},
};

// The exact and error views' pictures, thumbnail included, pinned frame
// by frame; the lattice run under them (grid as interpolated, camera,
// settings) must be the lattice view's, bit for bit.
TEST_F(ViewRunTest, PicturesPinnedAndLatticeRunUntouched)
{
    for (const view_run_case &r : view_runs) {
        const run_hashes lattice = run_in_view(r.scene, VIEW_LATTICE);
        const run_hashes exact = run_in_view(r.scene, VIEW_EXACT);
        const run_hashes error = run_in_view(r.scene, VIEW_ERROR);
        EXPECT_EQ(exact.lattice, lattice.lattice) << r.scene.name << ": the exact view moved the run";
        EXPECT_EQ(error.lattice, lattice.lattice) << r.scene.name << ": the error view moved the run";
        EXPECT_NE(exact.picture, lattice.picture) << r.scene.name;
        EXPECT_EQ(exact.picture, r.exact_hash)
            << r.scene.name << " exact view: 0x" << std::hex << exact.picture;
        EXPECT_EQ(error.picture, r.error_hash)
            << r.scene.name << " error view: 0x" << std::hex << error.picture;
        EXPECT_LT(error.largest_index, ERROR_CLASSES) << r.scene.name;
    }
}

// With the thumbnail on, the lattice view's dots are the texels of the
// lattice cells (8i, 8j) as the fill left them, the exact view's those of
// the exact cells and the error view's the error classes of the pixels
// (8i, 8j); every other pixel is the picture without the thumbnail.
TEST_F(ViewRunTest, ThumbnailsReadTheirViewsCells)
{
    for (int f = 0; f < 20; f++)
        skip_frame(*run);
    auto bare_run = std::make_unique<run_state>();
    std::unique_ptr<test_frame> bare(new test_frame);
    for (int view : {VIEW_LATTICE, VIEW_EXACT, VIEW_ERROR}) {
        run->view = view;
        *bare_run = *run;
        bare_run->thumbnail = false;
        step_frame(*bare_run, bare->rows);
        auto shown = std::make_unique<run_state>();
        *shown = *run;
        step_frame(*shown, frame->rows);
        const frame_grids &g = shown->grids;
        int wrong_dots = 0, changed_elsewhere = 0, corner_changed = 0, differs_from_lattice_dot = 0;
        for (int y = 0; y < VIEW_HEIGHT; y++)
            for (int x = 0; x < VIEW_WIDTH; x++) {
                const uint8_t got = frame->pixels[y][x];
                if (x < 40 && y < 25) {
                    const tex_coord l = g.lattice.cell[8 * x][8 * y], e = g.exact.cell[8 * x][8 * y];
                    const int want = view == VIEW_LATTICE ? texel(l)
                                     : view == VIEW_EXACT ? texel(e)
                                                          : error_class(l, e);
                    wrong_dots += got != want;
                    corner_changed += got != bare->pixels[y][x];
                    differs_from_lattice_dot += want != texel(l);
                    EXPECT_EQ(bare->pixels[8 * y][8 * x], want) << "view " << view;
                } else {
                    changed_elsewhere += got != bare->pixels[y][x];
                }
            }
        EXPECT_EQ(wrong_dots, 0) << "view " << view;
        EXPECT_EQ(changed_elsewhere, 0) << "view " << view;
        EXPECT_GT(corner_changed, 0) << "view " << view;
        if (view != VIEW_LATTICE) {
            EXPECT_GT(differs_from_lattice_dot, 0) << "view " << view;
        }
    }
}

} // namespace
