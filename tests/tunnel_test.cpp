// The tunnel caster: the hit test, the root choice and how a hit on the
// tube wall becomes u and v.
#include <gtest/gtest.h>

#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

class TunnelTest : public CameraTest {
protected:
    // Casts with every lattice ray along dir and returns the cell value,
    // after checking that all lattice cells agree.
    tex_coord cast_one_ray(vec3 dir) { return cast_one_ray_with(TUNNEL, dir); }
};

TEST_F(TunnelTest, FirstFrameCells)
{
    set_camera(80, 40, 15);
    make_view_matrix(cam.matrix, 0.013f, 0.004f, 0.009f);
    fill_grid(tex_coord{0xDEAD, 0xBEEF});
    cast_lattice(TUNNEL, cam, grid);
    EXPECT_EQ(grid.cell[0][0].u, 209);
    EXPECT_EQ(grid.cell[0][0].v, 236);
    EXPECT_EQ(grid.cell[320][200].u, 42);
    EXPECT_EQ(grid.cell[320][200].v, 120);
    // The picture centre is not a lattice point (100 is not a multiple of 8).
    EXPECT_EQ(grid.cell[160][100].u, 0xDEAD);
    EXPECT_EQ(grid.cell[160][100].v, 0xBEEF);
}

// The centre ray of the first frame is the third column of its matrix;
// cast at every lattice point it gives the centre's own u and v.
TEST_F(TunnelTest, FirstFrameCentreRay)
{
    set_camera(80, 40, 15);
    mat3 M;
    make_view_matrix(M, 0.013f, 0.004f, 0.009f);
    const tex_coord c = cast_one_ray(vec3{M.m[0][2], M.m[1][2], M.m[2][2]});
    EXPECT_EQ(c.u, 123);
    EXPECT_EQ(c.v, 16601);
}

TEST_F(TunnelTest, CameraInsideEveryRayOffTheAxisHits)
{
    set_camera(80, 40, 15);
    make_view_matrix(cam.matrix, 0.013f, 0.004f, 0.009f);
    cast_lattice(TUNNEL, cam, grid);
    for (int x = 0; x <= 320; x += 8)
        for (int y = 0; y <= 200; y += 8)
            EXPECT_FALSE(grid.cell[x][y].u == 0 && grid.cell[x][y].v == 0) << x << "," << y;
}

const ray_case ray_cases[] = {
    // dx = dy = 0: a = b = 0, D = 0.
    {"along the axis", {80, 40, 15}, {0, 0, 1}, 0, 0},
    {"along the axis backwards", {80, 40, 15}, {0, 0, -1}, 0, 0},
    // From (256, -300) the line x = 256 touches the wall: b^2 = 4ak exactly.
    {"tangent, ahead", {256, -300, 1000.5f}, {0, 1, 0}, 0, 0},
    {"tangent, behind", {256, -300, 1000.5f}, {0, -1, 0}, 0, 0},
    // One unit further in the line cuts the wall at (255, -22.6) and
    // (255, 22.6), which share u and v.
    {"outside, wall ahead", {255, -300, 1000.5f}, {0, 1, 0}, 7, 1000},
    {"outside, wall behind", {255, -300, 1000.5f}, {0, -1, 0}, 7, 1000},
    // The camera on the wall at (256, 0): the near root is exactly 0 and
    // is not taken; the far root reaches the wall opposite, at theta = pi.
    {"near root exactly 0", {256, 0, 77.25f}, {-1, 0, 0}, 256, 77},
    // Camera on the axis: u depends only on the direction of (dx, dy).
    {"on the axis, +x", {0, 0, 5}, {1, 0, 0}, 0, 5},
    {"on the axis, -x: |theta| = pi", {0, 0, 5}, {-1, 0, 0}, 256, 5},
    {"on the axis, -x, lower half", {0, 0, 5}, {-1, -0.0f, 0}, 256, 5},
    {"on the axis, dx = 0, +y", {0, 0, 5}, {0, 1, 0}, 128, 5},
    {"on the axis, dx = 0, -y", {0, 0, 5}, {0, -1, 0}, 128, 5},
    {"on the axis, dx = 0, looking ahead", {0, 0, 5}, {0, 0.6f, 0.8f}, 128, 346},
    {"on the axis, dx = dy", {0, 0, 5}, {0.5f, 0.5f, 0}, 64, 5},
    {"on the axis, dx = dy, looking ahead", {0, 0, 5}, {0.25f, 0.25f, 1}, 64, 729},
    // v is trunc(|hz|) modulo 65,536 of the float hz.
    {"hz = 65,540.7", {0, 0, 65540.7f}, {0, 1, 0}, 128, 4},
    {"hz = -3.9", {0, 0, -3.9f}, {0, 1, 0}, 128, 3},
    {"hz just below 65,536", {0, 0, 65535.5f}, {0, 1, 0}, 128, 65535},
    {"hz just above 65,536", {0, 0, 65536.5f}, {0, 1, 0}, 128, 0},
    // hz = 2^24 + 1.4 is rounded to the float 2^24 + 2 before truncation.
    {"hz rounded to float", {0, 0, 16777216}, {0, 1, 0.00546875f}, 128, 2},
};

// Rays whose u or v lies so close to an integer that one rounding point
// decides it; the comment gives what the cell would hold with that value
// rounded the other way (to float, or not).
const ray_case rounding_cases[] = {
    {"k rounded to float (v 2481 if not)",
     {-0x1.f454a6p+6f, 0x1.d6b1cp+4f, 0x1.e0851p+10f}, {0x1.07b29cp-1f, -0x1.d0c098p-3f, 0x1.a7361cp-1f}, 41, 2482},
    {"s rounded to float (v 1215 if not)",
     {0x1.02435p+7f, -0x1.dabfc8p+6f, -0x1.0c50ccp+10f}, {0x1.38fb9ep-1f, 0x1.69597cp-2f, -0x1.6ab00ap-1f}, 15, 1214},
    {"hx kept extended (u 193 if rounded)",
     {-0x1.11badep+6f, 0x1.e02f38p+6f, -0x1.797c18p+10f}, {-0x1.69d48ep-1f, 0x1.724888p-2f, -0x1.375c4ep-1f}, 192, 1608},
    {"hy kept extended (u 170 if rounded)",
     {-0x1.0fb104p+7f, -0x1.52a694p+6f, -0x1.45af3cp+9f}, {0x1.4148e4p-6f, -0x1.1ee9fcp-2f, -0x1.eb63ap-1f}, 169, 1124},
    {"hz rounded to float (v 1044 if not)",
     {-0x1.68b754p+5f, 0x1.775678p+6f, 0x1.2f597p+9f}, {0x1.36ae2ep-3f, -0x1.39e576p-1f, 0x1.8cf6cap-1f}, 114, 1045},
    // From outside the tube the near root, ahead of the camera, is taken
    // (the far root gives u 186, v 31).
    {"outside: near root taken",
     {0x1.05e17cp+8f, -0x1.6d3e58p+6f, 0x1.113fp+6f}, {-0x1.f04cd4p-1f, -0x1.da44b4p-3f, -0x1.50c476p-4f}, 31, 66},
};

TEST_F(TunnelTest, SingleRays) { check_rays(TUNNEL, ray_cases); }

TEST_F(TunnelTest, RoundingPoints) { check_rays(TUNNEL, rounding_cases); }

// Mirror images across y = 0 and across z = 0 give the same u and v.
TEST_F(TunnelTest, MirroredRaysFromAMirroredCameraAgree)
{
    const vec3 dirs[] = {{0.3f, 0.7f, 0.2f}, {-0.9f, 0.1f, 0.5f}, {0.05f, -0.4f, -1}};
    for (const vec3 &d : dirs) {
        set_camera(30, 20, 400);
        const tex_coord base = cast_one_ray(d);
        set_camera(30, -20, 400);
        const tex_coord mirror_y = cast_one_ray(vec3{d.x, -d.y, d.z});
        set_camera(30, 20, -400);
        const tex_coord mirror_z = cast_one_ray(vec3{d.x, d.y, -d.z});
        EXPECT_EQ(mirror_y.u, base.u);
        EXPECT_EQ(mirror_y.v, base.v);
        EXPECT_EQ(mirror_z.u, base.u);
        EXPECT_EQ(mirror_z.v, base.v);
    }
}

struct truncate_case {
    ext value;
    uint16_t stored;
};

TEST(TruncateCoord, LowSixteenBitsOfTheTruncatedValue)
{
    const ext two63 = 9223372036854775808.0L;
    const ext inf = __builtin_infl();
    const truncate_case cases[] = {
        {0, 0},
        {0.999L, 0},
        {-0.999L, 0},
        {3.9L, 3},
        {-3.9L, 0xFFFD},
        {65540.7L, 4},
        {65535.99L, 65535},
        {65536.5L, 0},
        {70000.25L, 4464},
        {329.06L, 329},
        {-73.06L, 0xFFB7},
        {two63 - 1, 0xFFFF},
        {-(two63 - 1), 0x0001},
        // Beyond the 64-bit range, and for infinities and NaN: 0.
        {two63, 0},
        {-two63 - 2048, 0},
        {1e30L, 0},
        {inf, 0},
        {-inf, 0},
        {__builtin_nanl(""), 0},
    };
    for (const truncate_case &c : cases)
        EXPECT_EQ(truncate_coord(c.value), c.stored) << "value " << (double)c.value;
}

} // namespace
