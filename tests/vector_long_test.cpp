// The vector cast against the exact casters over more than 10^8 rays:
// every pixel of the view in frames along the demo's camera path, for
// each scene, from the start and from the states of long runs.  Four
// shards, one per path, which ctest -j runs side by side.  Built twice: on
// the core's cast, and on its own build of the cast in the portable lanes
// (VECTOR_NS vector_cast_portable).
#include <gtest/gtest.h>

#include <string>

#include "core/camera.h"
#include "core/raylattice.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_cast.h"

namespace {

#ifdef RAYLATTICE_SANITIZED
const int VIEWS_PER_STATE = 4;
#else
const int VIEWS_PER_STATE = 100;
#endif

struct long_path {
    const char *name;
    const scene_def &scene;
    int speed;
    long lead_in;
};

// Each path is cast from four states: its start and after 10^6, 10^7 and
// 3 * 10^7 frames; from each, VIEWS_PER_STATE whole views, 7 frames apart.
const long_path paths[] = {
    {"tunnel", TUNNEL, 15, 0},
    {"sphere_inside", SPHERE, 0, 0},
    {"sphere_outside", SPHERE, 2, 350},
    {"planes", PLANES, 15, 0},
};

// The cast under test: the core's (VECTOR_NS vector_cast, the scene
// table's) or this program's own build in the portable lanes.
void cast_view(const scene_def &scene, const camera &cam, coord_grid &out)
{
    long (*const casts[SCENE_COUNT])(const camera &, const pixel_set &, coord_grid &) = {
        VECTOR_NS::cast_tunnel, VECTOR_NS::cast_sphere, VECTOR_NS::cast_planes};
    casts[scene.id](cam, VIEW_PIXELS, out);
}

class VectorLongTest : public ::testing::TestWithParam<long_path> {};

TEST_P(VectorLongTest, EveryPixelOfManyFramesCellForCell)
{
#ifndef RAYLATTICE_VECTOR_PORTABLE
    if (!(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")))
        GTEST_SKIP() << "no AVX2 and FMA on this CPU";
#endif
    const long_path &p = GetParam();
    const long starts[] = {0, 1000000, 10000000, 30000000};
    long rays = 0, wrong = 0;
    static coord_grid grid;
    for (long start : starts) {
        camera cam = start_camera();
        const uint8_t speed = (uint8_t)p.speed;
        for (long f = 0; f < start + p.lead_in; f++)
            advance_clocks(cam, speed);
        for (int view = 0; view < VIEWS_PER_STATE; view++) {
            for (int f = 0; f < 7; f++)
                step_camera(cam, speed);
            cast_view(p.scene, cam, grid);
            const scene_frame frame = frame_of(p.scene, cam);
            for (int y = 0; y < VIEW_HEIGHT; y++)
                for (int x = 0; x < VIEW_WIDTH; x++) {
                    const tex_coord want = truncate_point(p.scene.ray(frame, x, y));
                    const tex_coord got = grid.cell[x][y];
                    rays++;
                    if (got.u != want.u || got.v != want.v) {
                        if (wrong++ < 5)
                            ADD_FAILURE() << p.name << " from frame " << start << ", view " << view << ", cell "
                                          << x << "," << y << ": " << got.u << "," << got.v << " against "
                                          << want.u << "," << want.v;
                    }
                }
        }
    }
    RecordProperty("rays", std::to_string(rays));
    EXPECT_EQ(wrong, 0) << "of " << rays << " rays";
}

INSTANTIATE_TEST_SUITE_P(Paths, VectorLongTest, ::testing::ValuesIn(paths),
                         [](const ::testing::TestParamInfo<long_path> &info) { return std::string(info.param.name); });

} // namespace
