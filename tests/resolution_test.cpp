// The frame at other resolutions and lattice steps: the same rays where
// two frames share a pixel of the view plane, and frames at resolution 2
// pinned by hash (tests/data/resolution_hashes.txt).
//
// After a deliberate change of the output, set
// RAYLATTICE_RECORD_RESOLUTION_HASHES to a file name and run this test to
// write a new table there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/frame_loop.h"
#include "core/raylattice.h"
#include "core/run_state.h"
#include "core/scenes/exact_view.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

// A camera of each scene, as the frame hash runs reach it: the frame
// after `frame` steps, with the scene's key pressed first.
struct scene_start {
    const char *name;
    key_mask keys;
    int frame;
};

const scene_start starts[] = {{"tunnel", 0, 40}, {"sphere", KEY_BIT_F2, 30}, {"planes", KEY_BIT_F3, 30}};

// The run at that frame's camera, not yet stepped to it.
void start_at(run_state &run, const scene_start &s, int max_resolution)
{
    start_run(run, max_resolution);
    apply_keys(run, s.keys);
    for (int f = 0; f < s.frame; f++)
        skip_frame(run);
}

camera camera_of(const scene_start &s)
{
    auto run = fresh_run();
    start_at(*run, s, 1);
    step_camera(run->cam, run->speed);
    return run->cam;
}

std::unique_ptr<coord_grid> grid_of(const frame_shape &shape)
{
    std::unique_ptr<coord_grid> g(new coord_grid);
    reshape_grid(*g, shape);
    return g;
}

class ResolutionTest : public ::testing::TestWithParam<scene_start> {
protected:
    const scene_def &scene() const
    {
        const scene_start &s = GetParam();
        return s.keys == KEY_BIT_F2 ? SPHERE : s.keys == KEY_BIT_F3 ? PLANES : TUNNEL;
    }
    const camera cam = camera_of(GetParam());
};

// Where the lattice at S and the demo's lattice of 8 both have a point,
// both cast the same ray into it: every 32nd pixel at S = 32, every 8th
// at S = 2.  The lattice at 16 and 32 runs below the frame; the rows both
// reach are compared.
TEST_P(ResolutionTest, LatticePointsAreTheSameRayAtEveryStep)
{
    for (int resolution : {1, 2})
        for (int step : {2, 4, 16, 32}) {
            SCOPED_TRACE("K " + std::to_string(resolution) + ", S " + std::to_string(step));
            const auto at_step = grid_of(make_shape(resolution, step));
            const auto demo = grid_of(make_shape(resolution, LATTICE_STEP));
            cast_lattice(scene(), cam, *at_step);
            cast_lattice(scene(), cam, *demo);
            const int both = step > LATTICE_STEP ? step : LATTICE_STEP;
            const int last_row = std::min(at_step->shape.rows, demo->shape.rows) - 1;
            int compared = 0;
            for (int x = 0; x <= demo->shape.width; x += both)
                for (int y = 0; y <= last_row; y += both, compared++) {
                    const tex_coord a = at_step->cell[x][y], b = demo->cell[x][y];
                    ASSERT_TRUE(a.u == b.u && a.v == b.v) << x << "," << y;
                }
            EXPECT_GE(compared, 11 * 7);
        }
}

// Pixel (Kx, Ky) at resolution K lies where pixel (x, y) lies at 1: the
// same ray, in the exact view and at the lattice points, and by the
// extended code on its own (the view plane of K = 1 is the compiler's,
// the others are built at run time: they must round alike).  At K = 2 the
// whole exact view is cast, rows of 8 rays at a time; at K = 3 only the
// pixels (3x, 3y), which the vector cast gathers one by one.
TEST_P(ResolutionTest, PixelKxKyAtResolutionKIsPixelXYAtOne)
{
    const auto exact = grid_of(DEMO_SHAPE), lattice = grid_of(DEMO_SHAPE);
    cast_exact_view(scene(), cam, *exact);
    cast_lattice(scene(), cam, *lattice);
    const scene_frame at_one = frame_of(scene(), cam, 1);
    for (int k : {2, 3}) {
        SCOPED_TRACE("K " + std::to_string(k));
        const auto exact_k = grid_of(make_shape(k, LATTICE_STEP)), lattice_k = grid_of(make_shape(k, LATTICE_STEP));
        if (k == 2)
            cast_exact_view(scene(), cam, *exact_k);
        else
            cast_pixels(scene(), cam, pixel_set{0, k, VIEW_WIDTH, 0, k, VIEW_HEIGHT}, *exact_k);
        cast_lattice(scene(), cam, *lattice_k);
        for (int x = 0; x < VIEW_WIDTH; x++)
            for (int y = 0; y < VIEW_HEIGHT; y++) {
                const tex_coord a = exact_k->cell[k * x][k * y], b = exact->cell[x][y];
                ASSERT_TRUE(a.u == b.u && a.v == b.v) << "exact view at " << x << "," << y;
            }
        for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP)
            for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP) {
                const tex_coord a = lattice_k->cell[k * x][k * y], b = lattice->cell[x][y];
                ASSERT_TRUE(a.u == b.u && a.v == b.v) << "lattice at " << x << "," << y;
            }
        const scene_frame at_k = frame_of(scene(), cam, k);
        for (int x = 0; x <= VIEW_WIDTH; x += 7)
            for (int y = 0; y <= VIEW_HEIGHT; y += 5) {
                const tex_coord a = truncate_point(scene().ray(at_k, k * x, k * y));
                const tex_coord b = truncate_point(scene().ray(at_one, x, y));
                ASSERT_TRUE(a.u == b.u && a.v == b.v) << "single ray at " << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, ResolutionTest, ::testing::ValuesIn(starts),
                         [](const ::testing::TestParamInfo<scene_start> &info) {
                             return std::string(info.param.name);
                         });

// A frame of any size and the row pointers the core draws through.
struct shaped_frame {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t *> rows;

    explicit shaped_frame(const frame_shape &s) : pixels((size_t)s.width * s.height), rows(s.height)
    {
        for (int y = 0; y < s.height; y++)
            rows[y] = pixels.data() + (size_t)y * s.width;
    }
};

// One frame of each scene at resolution 2, with each fill in the lattice
// view: its pixels (the thumbnail included) and the filled grid.
uint64_t frame_at_resolution_2(const scene_start &s, int fill)
{
    auto run = fresh_run();
    start_at(*run, s, 2);
    set_shape(*run, 2, LATTICE_STEP);
    run->fill = fill;
    shaped_frame frame(run->shape);
    step_frame(*run, frame.rows.data());
    fnv1a h;
    h.bytes(frame.pixels.data(), frame.pixels.size());
    h.bytes(grid_bytes(run->grids.lattice), grid_size(run->grids.lattice));
    return h.h;
}

std::string table_path()
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "data/resolution_hashes.txt";
}

const struct {
    const char *name;
    int fill;
} fills[] = {{"demo", FILL_DEMO}, {"sharp", FILL_SHARP}};

// "scene fill hash" per line.
TEST(ResolutionFrames, ResolutionTwoMatchesTheRecordedFrames)
{
    std::map<std::string, uint64_t> got;
    for (const scene_start &s : starts)
        for (const auto &f : fills)
            got[std::string(s.name) + " " + f.name] = frame_at_resolution_2(s, f.fill);
    if (const char *record = std::getenv("RAYLATTICE_RECORD_RESOLUTION_HASHES")) {
        std::ofstream out(record);
        for (const auto &entry : got) {
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)entry.second);
            out << entry.first << ' ' << hex << '\n';
        }
        GTEST_SKIP() << "resolution hashes written to " << record;
    }
    std::ifstream in(table_path());
    ASSERT_TRUE(in) << table_path();
    std::map<std::string, uint64_t> recorded;
    std::string scene, fill, hex;
    while (in >> scene >> fill >> hex)
        recorded[scene + " " + fill] = std::strtoull(hex.c_str(), nullptr, 16);
    ASSERT_EQ(recorded.size(), got.size());
    for (const auto &entry : got)
        EXPECT_EQ(entry.second, recorded[entry.first]) << entry.first;
}

} // namespace
