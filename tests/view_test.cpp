// The orientation matrix, apply_matrix, normalize, view_ray and the lattice
// walk shared by the three casters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

// Half a unit in the eighth significant digit of v.
double eight_digit_tolerance(double v)
{
    return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 7);
}

TEST(MakeViewMatrix, ZeroAnglesGiveTheIdentity)
{
    mat3 M;
    std::memset(&M, 0x7f, sizeof M);
    make_view_matrix(M, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(M.m[i][j], i == j ? 1.0f : 0.0f) << "entry " << i << "," << j;
}

// The angles of the first frame, the floats nearest 0.013, 0.004, 0.009.
const float first_angles[3] = {0.013f, 0.004f, 0.009f};

TEST(MakeViewMatrix, FirstFrameMatchesEightSignificantDigits)
{
    const double expected[3][3] = {{0.99995154, 0.0089998068, -0.0039999895},
                                   {-0.0089471219, 0.99987549, 0.012999531},
                                   {0.0041164844, -0.012963112, 0.99990749}};
    mat3 M;
    make_view_matrix(M, first_angles[0], first_angles[1], first_angles[2]);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(M.m[i][j], expected[i][j], eight_digit_tolerance(expected[i][j]))
                << "entry " << i << "," << j;
}

// The last bit of each entry depends on the sines and cosines being
// rounded to float and on each entry being rounded once from extended
// precision.
TEST(MakeViewMatrix, FirstFrameEntriesBitForBit)
{
    const float expected[3][3] = {{0x1.fff9a6p-1f, 0x1.26e7dap-7f, -0x1.0624bp-8f},
                                  {-0x1.252de6p-7f, 0x1.ffefaep-1f, 0x1.a9f7f8p-7f},
                                  {0x1.0dc726p-8f, -0x1.a8c676p-7f, 0x1.fff3ep-1f}};
    mat3 M;
    make_view_matrix(M, first_angles[0], first_angles[1], first_angles[2]);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(M.m[i][j], expected[i][j]) << "entry " << i << "," << j;
}

class ViewRayTest : public CameraTest {};

struct ray_case {
    const char *name;
    float a, b, c;
    int x, y;
    double expected[3];
    double tolerance;
};

// The cosine of the float nearest pi/2 is about -4.4e-8, not 0, so the
// quarter turns hold only to a few 1e-8.
const ray_case ray_cases[] = {
    {"identity centre", 0, 0, 0, 160, 100, {0, 0, 1}, 0},
    {"identity top left", 0, 0, 0, 0, 0, {-0.71554178, -0.44721359, 0.53665632}, 5e-9},
    {"identity bottom right", 0, 0, 0, 320, 200, {0.71554178, 0.44721359, 0.53665632}, 5e-9},
    {"quarter turn about x", (float)(M_PI / 2), 0, 0, 160, 100, {0, 1, 0}, 5e-8},
    {"quarter turn about y", 0, (float)(M_PI / 2), 0, 160, 100, {-1, 0, 0}, 5e-8},
    {"quarter turn about z, centre", 0, 0, (float)(M_PI / 2), 160, 100, {0, 0, 1}, 5e-8},
    {"quarter turn about z, right edge", 0, 0, (float)(M_PI / 2), 320, 100, {0, -0.8, 0.6}, 5e-8},
};

TEST_F(ViewRayTest, KnownDirections)
{
    for (const ray_case &c : ray_cases) {
        make_view_matrix(cam.matrix, c.a, c.b, c.c);
        const vec3 d = view_ray(cam, c.x, c.y);
        EXPECT_NEAR(d.x, c.expected[0], c.tolerance) << c.name;
        EXPECT_NEAR(d.y, c.expected[1], c.tolerance) << c.name;
        EXPECT_NEAR(d.z, c.expected[2], c.tolerance) << c.name;
    }
}

TEST_F(ViewRayTest, IdentityCornersAreExactMirrorImages)
{
    make_view_matrix(cam.matrix, 0, 0, 0);
    const vec3 tl = view_ray(cam, 0, 0), br = view_ray(cam, 320, 200);
    EXPECT_EQ(br.x, -tl.x);
    EXPECT_EQ(br.y, -tl.y);
    EXPECT_EQ(br.z, tl.z);
}

// (x - 160) / 120 is rounded to the nearest float, which the float
// division of the two integers gives too; a multiplication by a rounded
// 1/120 would miss it for some x.  Under the identity and with y' = 0 the
// ray is just (x', 0, 1) normalized.
TEST_F(ViewRayTest, UnrotatedComponentIsTheNearestFloat)
{
    make_view_matrix(cam.matrix, 0, 0, 0);
    for (int x = 0; x <= 320; x++) {
        vec3 expected{(float)(x - 160) / 120.0f, 0.0f, 1.0f};
        normalize(expected);
        const vec3 d = view_ray(cam, x, 100);
        EXPECT_EQ(d.x, expected.x) << "x = " << x;
        EXPECT_EQ(d.z, expected.z) << "x = " << x;
    }
}

TEST(ApplyMatrix, SameVectorAsSourceAndDestinationEqualsSeparateVectors)
{
    mat3 first;
    make_view_matrix(first, first_angles[0], first_angles[1], first_angles[2]);
    const mat3 matrices[] = {
        first,
        mat3{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
        mat3{{{2, -3, 5}, {-7, 11, -13}, {17, 19, -23}}},
    };
    const vec3 sources[] = {{1, 2, 3}, {-0.71554178f, -0.44721359f, 0.53665632f}, {1e-3f, -7.5f, 1.0f}};
    for (const mat3 &M : matrices)
        for (const vec3 &src : sources) {
            vec3 separate;
            apply_matrix(separate, src, M);
            vec3 in_place = src;
            apply_matrix(in_place, in_place, M);
            EXPECT_EQ(in_place.x, separate.x);
            EXPECT_EQ(in_place.y, separate.y);
            EXPECT_EQ(in_place.z, separate.z);
        }
}

// Each row is summed in extended precision and rounded once: 1 + 2^-24 +
// 2^-60 lies just above the midpoint between 1 and the next float, so it
// rounds up; rounding after each step, in float or in double, loses the
// 2^-60 and the tie then goes to 1.
TEST(ApplyMatrix, RowIsRoundedOnceFromExtendedPrecision)
{
    const mat3 M{{{1, 1, 1}, {0, 0, 0}, {0, 0, 0}}};
    const vec3 src{1.0f, 0x1p-24f, 0x1p-60f};
    vec3 dst;
    apply_matrix(dst, src, M);
    EXPECT_EQ(dst.x, 1.0f + 0x1p-23f);
    EXPECT_EQ(dst.y, 0.0f);
    EXPECT_EQ(dst.z, 0.0f);
}

TEST(Normalize, ZeroVectorIsLeftUnchanged)
{
    vec3 v{0, 0, 0};
    normalize(v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_FALSE(std::signbit(v.x) || std::signbit(v.y) || std::signbit(v.z));
}

TEST(Normalize, ThreeFourZero)
{
    vec3 v{3, 4, 0};
    normalize(v);
    EXPECT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.y, 0.8f);
    EXPECT_EQ(v.z, 0.0f);
}

class LatticeWalkTest : public CameraTest {};



// Two casts over grids filled with different sentinels: a lattice cell
// that was written holds the same value after both, a cell that was not
// written keeps its sentinel; both by the extended caster of each scene
// and by cast_lattice, whichever code it takes.
TEST_F(LatticeWalkTest, WritesExactlyTheLatticeCells)
{
    const tex_coord sentinels[2] = {{0xABCD, 0x1234}, {0x5A5A, 0xC3C3}};
    set_camera(80, 40, 15);
    make_view_matrix(cam.matrix, first_angles[0], first_angles[1], first_angles[2]);
    static coord_grid first_pass;
    for (const scene_def &scene : scene_table)
        for (bool extended : {true, false}) {
            const std::string name = std::string(scene.name) + (extended ? ", extended" : ", cast_lattice");
            for (int pass = 0; pass < 2; pass++) {
                fill_grid(sentinels[pass]);
                if (extended)
                    scene.cast(frame_of(scene, cam), LATTICE_PIXELS, grid);
                else
                    cast_lattice(scene, cam, grid);
                if (pass == 0)
                    first_pass = grid;
            }
            int lattice_written = 0, others_untouched = 0;
            for (int x = 0; x < GRID_COLUMNS; x++)
                for (int y = 0; y < GRID_ROWS; y++) {
                    const tex_coord now = grid.cell[x][y], before = first_pass.cell[x][y];
                    if (is_lattice_cell(x, y)) {
                        const bool same = now.u == before.u && now.v == before.v;
                        EXPECT_TRUE(same) << name << ": lattice cell " << x << "," << y << " not written";
                        lattice_written += same;
                    } else {
                        const bool kept = now.u == sentinels[1].u && now.v == sentinels[1].v &&
                                          before.u == sentinels[0].u && before.v == sentinels[0].v;
                        EXPECT_TRUE(kept) << name << ": cell " << x << "," << y << " written";
                        others_untouched += kept;
                        if (!kept)
                            return;
                    }
                }
            EXPECT_EQ(lattice_written, LATTICE_COLUMNS * LATTICE_ROWS) << name;
            EXPECT_EQ(others_untouched, GRID_COLUMNS * GRID_ROWS - LATTICE_COLUMNS * LATTICE_ROWS) << name;
        }
}

} // namespace
