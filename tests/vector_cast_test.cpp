// The vector cast against the extended-precision casters, cell for cell:
// along the camera path, after long runs, at every pixel of a view, and on
// rays chosen where a decision is close or exact (ties, zeros, tangents,
// poles, the horizon).  On a CPU without AVX2 and FMA these tests skip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/camera.h"
#include "core/interp/sharp_fill.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_cast.h"
#include "test_support.h"

namespace {

bool cpu_has_vector_path() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

// Casts the lattice (step 8) or every pixel (step 1) with the vector path
// and counts the cells that differ from the exact caster's; the first few
// are reported.
long mismatches(const scene_def &scene, const camera &cam, int step, coord_grid &grid, const std::string &where)
{
    const pixel_set &pixels = step == 1 ? VIEW_PIXELS : LATTICE_PIXELS;
    scene.cast_vector(cam, pixels, grid);
    long wrong = 0;
    for (int j = 0; j < pixels.y_count; j++)
        for (int i = 0; i < pixels.x_count; i++) {
            const int x = i * step, y = j * step;
            const tex_coord want = single_ray(scene, cam, x, y), got = grid.cell[x][y];
            if (got.u == want.u && got.v == want.v)
                continue;
            if (wrong++ < 5)
                ADD_FAILURE() << where << ": cell " << x << "," << y << " is " << got.u << "," << got.v
                              << ", the exact caster stores " << want.u << "," << want.v;
        }
    return wrong;
}

class VectorCastTest : public CameraTest {
protected:
    void SetUp() override
    {
        if (!cpu_has_vector_path())
            GTEST_SKIP() << "no AVX2 and FMA on this CPU";
    }

    // The camera of a tie case: every ray aimed one way, or oriented.
    template <class Case> void view_of(const Case &c)
    {
        set_camera(c.camera.x, c.camera.y, c.camera.z);
        if (c.aimed)
            aim_all_rays(c.aim);
        else
            make_view_matrix(cam.matrix, c.angles.x, c.angles.y, c.angles.z);
    }
};

// Along the path: frames of every scene from the start and from the
// states the loop reaches after long runs (cam_z and path_time large), the
// lattice of every frame and every pixel of the first.
struct path_case {
    const char *name;
    const scene_def &scene;
    int speed;
    long skipped;
    int frames;
};

const path_case path_cases[] = {
    {"tunnel from the start", TUNNEL, 15, 0, 60},
    {"sphere inside", SPHERE, 0, 0, 60},
    {"sphere, leaving it", SPHERE, 2, 250, 120},
    {"sphere far outside", SPHERE, 9, 3000, 40},
    {"planes from the start", PLANES, 15, 0, 60},
    {"tunnel after 10^6 frames", TUNNEL, 15, 1000000, 20},
    {"tunnel after 3 * 10^7 frames at 255", TUNNEL, 255, 30000000, 20},
    {"planes after 10^7 frames at 255", PLANES, 255, 10000000, 20},
    {"sphere inside after 3 * 10^7 frames", SPHERE, 0, 30000000, 20},
};

TEST_F(VectorCastTest, CameraPathCellForCell)
{
    for (const path_case &c : path_cases) {
        cam = start_camera();
        for (long f = 0; f < c.skipped; f++)
            advance_clocks(cam, (uint8_t)c.speed);
        for (int f = 0; f < c.frames; f++) {
            step_camera(cam, (uint8_t)c.speed);
            const std::string where = std::string(c.name) + ", frame " + std::to_string(f);
            EXPECT_EQ(mismatches(c.scene, cam, LATTICE_STEP, grid, where), 0);
            if (f == 0) {
                EXPECT_EQ(mismatches(c.scene, cam, 1, grid, where + ", every pixel"), 0);
            }
        }
    }
}

// One ray (or a matrix) aimed where a decision is exact or close, cast at
// every pixel: the lattice columns x = 40, 160, 280 and rows y = 40, 160
// (view-plane coordinates -1, 0, 1 and -1/2, 1/2: exact sums, float ties)
// are part of every such view.
struct tie_case {
    const char *name;
    const scene_def &scene;
    vec3 camera;
    vec3 aim;      // every pixel's ray when set (aim_all_rays)
    vec3 angles;   // the orientation otherwise
    bool aimed;
};

const tie_case tie_cases[] = {
    // Camera on the axis: b = 0, and dx = +-dy or dx = 0 exactly.
    {"tube, axis camera, dx = dy", TUNNEL, {0, 0, 5}, {1, 1, 1}, {}, true},
    {"tube, axis camera, dx = -dy", TUNNEL, {0, 0, 5}, {-1, 1, 0.5f}, {}, true},
    {"tube, axis camera, dx = 0", TUNNEL, {0, 0, 5}, {0, 1, 3}, {}, true},
    {"tube, axis camera, dy = 0, toward -x", TUNNEL, {0, 0, 5}, {-1, 0, 3}, {}, true},
    {"tube, axis camera, turned view", TUNNEL, {0, 0, 0}, {}, {0, 0, 0}, false},
    {"tube, axis camera, quarter turn", TUNNEL, {0, 0, 0}, {}, {0, 0, 1.5707964f}, false},
    // The line x = 256 touches the wall: D = 0 exactly.
    {"tube, tangent", TUNNEL, {256, -300, 1000.5f}, {0, 1, 0}, {}, true},
    {"tube, camera on the wall", TUNNEL, {256, 0, 7}, {}, {0.3f, 0.2f, 0.1f}, false},
    {"tube, hz on integers", TUNNEL, {80, 40, 15}, {1, 0.5f, 0}, {}, true},
    {"sphere, centre, identity", SPHERE, {0, 0, 0}, {}, {0, 0, 0}, false},
    // Poles: hy = +-r, q = +-1 and the clamp; the polar axis hx = hz = 0.
    {"sphere, north pole", SPHERE, {0, 0, 0}, {0, 1, 0}, {}, true},
    {"sphere, south pole", SPHERE, {0, 0, 0}, {0, -1, 0}, {}, true},
    {"sphere, near the pole", SPHERE, {0, 0, 0}, {1e-4f, 1, 0}, {}, true},
    {"sphere, looking up the axis", SPHERE, {0, 0, 0}, {}, {1.5707964f, 0, 0}, false},
    {"sphere, |q| near 1 from off centre", SPHERE, {30, 20, 10}, {}, {1.45f, 0.2f, 0.1f}, false},
    // The camera on the sphere: k = 0 and a near root of exactly 0.
    {"sphere, camera on the surface", SPHERE, {0, 0, 600}, {}, {0, 0, 0}, false},
    {"sphere, camera on the surface, turned", SPHERE, {0, 0, 600}, {}, {0, 3.1415927f, 0}, false},
    {"sphere, tangent from outside", SPHERE, {600, 0, -700}, {0, 0, 1}, {}, true},
    {"sphere, outside, behind the camera", SPHERE, {0, 0, 700}, {}, {0, 0, 0}, false},
    {"sphere, equator, hx = 0", SPHERE, {0, 0, 0}, {0, 0, 1}, {}, true},
    {"sphere, meridian toward -x", SPHERE, {0, 0, 0}, {-1, 0, 0}, {}, true},
    // dy = +0 and -0, rays near and along the horizon.
    {"planes, dy = +0", PLANES, {3, 0, 4}, {1, 0, 1}, {}, true},
    {"planes, dy = -0", PLANES, {3, 0, 4}, {1, -0.0f, 1}, {}, true},
    {"planes, nearly horizontal", PLANES, {3, 0, 4}, {1, 1e-6f, 1}, {}, true},
    {"planes, horizon across the view", PLANES, {0.5f, 0, 0}, {}, {0, 0, 0}, false},
    {"planes, horizon, turned", PLANES, {-7.25f, 12, 100}, {}, {0.02f, 0.7f, 0.3f}, false},
    {"planes, hz on integers", PLANES, {2.5f, 0, 40}, {1, 1, 0}, {}, true},
    {"planes, straight up", PLANES, {-3.75f, 100, 65536}, {0, 1, 0}, {}, true},
};

TEST_F(VectorCastTest, TiesAndEdgesCellForCell)
{
    for (const tie_case &c : tie_cases) {
        view_of(c);
        EXPECT_EQ(mismatches(c.scene, cam, 1, grid, c.name), 0);
    }
}

// A matrix with an entry too small for the normalize quotients to stay
// normal floats is cast by the exact code alone: still the same cells.
TEST_F(VectorCastTest, TinyMatrixEntriesCellForCell)
{
    cam.matrix = mat3{{{1, 0x1p-60f, 0}, {0, 1, -0x1p-50f}, {0, 0, 1}}};
    set_camera(10, 20, 30);
    for (const scene_def &scene : scene_table)
        EXPECT_EQ(mismatches(scene, cam, LATTICE_STEP, grid, std::string("tiny entries, ") + scene.name), 0);
}

// The vector path assumes the library's atan2 and asin within
// LIBRARY_MARGIN of the exact functions; checked here against the
// extended-precision ones (themselves within an ulp of extended, 2^-62 of
// pi), on the directions and latitudes the casters produce and on the
// edges: the axes, the diagonals, |q| near 1.
TEST(LibraryMarginTest, Atan2AndAsinWithinTheMargin)
{
    double worst_atan2 = 0, worst_asin = 0;
    const double edges[] = {0.0, -0.0, 1e-300, 1e-20, 1e-8, 0.5, 1.0, 2.0, 255.9, 256.0, 1e8};
    auto check_atan2 = [&](double y, double x) {
        if (y == 0 && x == 0)
            return;
        const long double want = atan2l((long double)y, (long double)x);
        worst_atan2 = std::fmax(worst_atan2, (double)fabsl((long double)atan2(y, x) - want));
    };
    for (double y : edges)
        for (double x : edges)
            for (int s = 0; s < 4; s++)
                check_atan2(s & 1 ? -y : y, s & 2 ? -x : x);
    for (int i = 0; i < 200000; i++) {
        const double a = i * (6.283185307179586 / 200000) - 3.141592653589793;
        check_atan2(256 * std::sin(a) + 1e-3 * i, 256 * std::cos(a));
    }
    for (int i = 0; i <= 200000; i++) {
        const double q = -1 + i * 1e-5;
        const double near_one = 1 - std::ldexp(1.0, -(i % 53));
        const double qs[] = {q, near_one, -near_one};
        for (double v : qs) {
            const long double want = asinl((long double)v);
            worst_asin = std::fmax(worst_asin, (double)fabsl((long double)asin(v) - want));
        }
    }
    std::printf("largest library error: atan2 %.3g, asin %.3g (margin %.3g)\n", worst_atan2, worst_asin,
                vector_cast::LIBRARY_MARGIN);
    EXPECT_LT(worst_atan2, vector_cast::LIBRARY_MARGIN);
    EXPECT_LT(worst_asin, vector_cast::LIBRARY_MARGIN);
}

// The sharp fill's rays (cast_points) against the extended rays, at every
// pixel of the views above: the same hits and cells, and each unrounded
// coordinate within its bound of the double nearest the extended value
// (equal to it where the bound is 0).  And the sharp fill itself, its rays
// in batches, against the same fill cast ray by ray, at thresholds from
// every block split to none: on these views the bounds leave decisions
// open (exact sums, coordinates on integers) and the fill must settle
// them from the rays cast again.
namespace points {

sharp_scratch scratch;
coord_grid batched, per_ray;
int xs[VIEW_WIDTH * VIEW_HEIGHT], ys[VIEW_WIDTH * VIEW_HEIGHT];

// The pixels in an order that mixes columns and rows within a batch.
int every_pixel()
{
    int n = 0;
    for (int y = 0; y < VIEW_HEIGHT; y++)
        for (int x = 0; x < VIEW_WIDTH; x++) {
            xs[n] = (x * 7 + y) % VIEW_WIDTH;
            ys[n] = y;
            n++;
        }
    return n;
}

bool within(double got, double bound, ext want)
{
    const double nearest = (double)want;
    return bound == 0 ? got == nearest : std::fabs(got - nearest) <= bound;
}

long point_mismatches(const scene_def &scene, const camera &cam, const std::string &where)
{
    static point_grid got;
    reshape_columns(got, GRID_COLUMNS, GRID_ROWS, bounded_point{});
    const int n = every_pixel();
    const long open = vector_cast::cast_points(scene, cam, 1, xs, ys, n, got);
    long wrong = 0, counted = 0;
    for (int i = 0; i < n; i++) {
        const int x = xs[i], y = ys[i];
        const bounded_point &p = got[x][y];
        if (p.flags & POINT_OPEN)
            continue;
        counted++;
        const surface_point want = scene.ray(frame_of(scene, cam), x, y);
        const tex_coord cell = truncate_point(want);
        const bool same = (bool)(p.flags & POINT_HIT) == want.hit && p.cell.u == cell.u && p.cell.v == cell.v &&
                          within(p.u, p.eu, want.u) && within(p.v, p.ev, want.v);
        if (!same && wrong++ < 5)
            ADD_FAILURE() << where << ": ray " << x << "," << y << " gives " << p.u << " +- " << p.eu << ", "
                          << p.v << " +- " << p.ev << ", the extended ray " << (double)want.u << ", "
                          << (double)want.v;
    }
    EXPECT_EQ(counted + open, n) << where;
    return wrong;
}

long grid_mismatches(const scene_def &scene, const camera &cam, const std::string &where,
                     const frame_shape &shape = DEMO_SHAPE, std::initializer_list<int> thresholds = {1, 4, 32,
                                                                                                    REFINE_NONE})
{
    reshape_grid(batched, shape);
    reshape_grid(per_ray, shape);
    const int S = shape.step;
    long wrong = 0;
    for (int threshold : thresholds) {
        const long rays = sharp_fill(scene, cam, threshold, scratch, batched);
        EXPECT_EQ(sharp_fill_from(scene.ray, frame_of(scene, cam, shape.resolution), threshold, scratch, per_ray),
                  rays)
            << where << " at threshold " << threshold;
        for (int x = 0; x < shape.columns; x++)
            for (int y = 0; y < shape.rows; y++) {
                if (!(x < shape.width && y < shape.rows - 1) && !(x % S == 0 && y % S == 0))
                    continue;
                const tex_coord a = batched.cell[x][y], b = per_ray.cell[x][y];
                if ((a.u != b.u || a.v != b.v) && wrong++ < 5)
                    ADD_FAILURE() << where << " at threshold " << threshold << ": cell " << x << "," << y
                                  << " is " << a.u << "," << a.v << " batched, " << b.u << "," << b.v
                                  << " ray by ray";
            }
    }
    return wrong;
}

} // namespace points

TEST_F(VectorCastTest, SharpFillPointsWithinTheirBounds)
{
    for (const tie_case &c : tie_cases) {
        view_of(c);
        EXPECT_EQ(points::point_mismatches(c.scene, cam, c.name), 0);
        EXPECT_EQ(points::grid_mismatches(c.scene, cam, c.name), 0);
    }
    for (const path_case &c : path_cases) {
        cam = start_camera();
        for (long f = 0; f < c.skipped; f++)
            advance_clocks(cam, (uint8_t)c.speed);
        step_camera(cam, (uint8_t)c.speed);
        EXPECT_EQ(points::point_mismatches(c.scene, cam, c.name), 0);
        EXPECT_EQ(points::grid_mismatches(c.scene, cam, c.name), 0);
        // Other resolutions and steps: the same bands and levels on other
        // grids.
        for (const frame_shape &shape : {make_shape(2, 8), make_shape(1, 4), make_shape(1, 32)})
            EXPECT_EQ(points::grid_mismatches(c.scene, cam, std::string(c.name) + " at K " +
                                                                 std::to_string(shape.resolution) + ", S " +
                                                                 std::to_string(shape.step),
                                              shape, {4, 32}),
                      0);
    }
}

} // namespace
