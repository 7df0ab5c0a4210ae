// The planes caster: the choice of plane by the sign of dy, the mirrored
// coordinates and the rays toward the horizon.
#include <gtest/gtest.h>

#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

class PlanesTest : public CameraTest {
protected:
    tex_coord cast_one_ray(vec3 dir) { return cast_one_ray_with(PLANES, dir); }
};

// Under the identity from the origin: cell (0, 0) looks down to y = -256,
// cell (320, 200) up to y = +256, both at t = 572.43, at (-409.6, 307.2) and
// (409.6, 307.2).
TEST_F(PlanesTest, WorkedExample)
{
    make_view_matrix(cam.matrix, 0, 0, 0);
    cast_lattice(PLANES, cam, grid);
    EXPECT_EQ(grid.cell[0][0].u, 409);
    EXPECT_EQ(grid.cell[0][0].v, 307);
    EXPECT_EQ(grid.cell[320][200].u, 409);
    EXPECT_EQ(grid.cell[320][200].v, 307);
}

const ray_case ray_cases[] = {
    {"parallel to the planes", {12, 34, 56}, {1, 0, 0}, 0, 0},
    {"parallel to the planes, ahead", {12, 34, 56}, {0, 0, 1}, 0, 0},
    {"parallel to the planes, -0", {12, 34, 56}, {0.6f, -0.0f, 0.8f}, 0, 0},
    // Straight up or down the hit is the camera's own x and z.
    {"up: x = -3.7", {-3.7f, 100, 70000.25f}, {0, 1, 0}, 3, 4464},
    {"down: x = -3.7", {-3.7f, 100, 70000.25f}, {0, -1, 0}, 3, 4464},
    {"x = 0.9", {0.9f, 0, -0.9f}, {0, 1, 0}, 0, 0},
    {"x = -0.9", {-0.9f, 0, 0.9f}, {0, -1, 0}, 0, 0},
    {"|x| = 65,536.5", {-65536.5f, -140, 65536.5f}, {0, 1, 0}, 0, 0},
    {"x = 70,000.25", {70000.25f, 140, -70000.25f}, {0, -1, 0}, 4464, 4464},
    // x and z = 2^24 + 1.4: hx stays in extended precision, hz is rounded
    // to the float 2^24 + 2 first.
    {"hx unrounded, hz rounded", {16777216, 0, 16777216}, {0.00546875f, 1, 0.00546875f}, 1, 2},
    // Toward the horizon: |hx| and |hz| of 2^63 or more, and a float hz
    // that overflows to infinity, store 0.
    {"horizon, dy = 1e-30", {5.5f, 0, 9.5f}, {1, 1e-30f, 1}, 0, 0},
    {"horizon, dy = -1e-37: hz infinite", {5.5f, 0, 9.5f}, {1, -1e-37f, 1}, 0, 0},
    {"horizon, dx = 0", {5.5f, 0, 9.5f}, {0, 1e-30f, 1}, 5, 0},
    {"horizon, dz = 0", {5.5f, 0, 9.5f}, {1, -1e-30f, 0}, 0, 9},
    // Far toward the horizon but still in range.
    {"near the horizon, in range", {0.5f, 0, 0.5f}, {0.001f, 0.001f, 1}, 256, 59392},
};

TEST_F(PlanesTest, SingleRays) { check_rays(PLANES, ray_cases); }

// With cam_y = 0 the two planes are equally far, so (dx, dy, dz) and
// (dx, -dy, dz) meet them at the same x and z.
TEST_F(PlanesTest, FloorAndCeilingAgreeWhenTheCameraIsMidway)
{
    const vec3 dirs[] = {{0.3f, 0.7f, 0.2f}, {-0.9f, 0.1f, 0.5f}, {0.05f, 0.01f, 1}, {2, 1e-3f, -3}};
    set_camera(-77.25f, 0, 1234.5f);
    for (const vec3 &d : dirs) {
        const tex_coord up = cast_one_ray(d);
        const tex_coord down = cast_one_ray(vec3{d.x, -d.y, d.z});
        EXPECT_EQ(down.u, up.u);
        EXPECT_EQ(down.v, up.v);
    }
}

// The texture is mirrored at x = 0 and at z = 0.
TEST_F(PlanesTest, MirroredAtXZeroAndZZero)
{
    const vec3 dirs[] = {{0.3f, 0.7f, 0.2f}, {-0.9f, -0.1f, 0.5f}, {0.05f, 0.01f, 1}};
    for (const vec3 &d : dirs) {
        set_camera(40.5f, 100, 300.25f);
        const tex_coord base = cast_one_ray(d);
        set_camera(-40.5f, 100, -300.25f);
        const tex_coord mirrored = cast_one_ray(vec3{-d.x, d.y, -d.z});
        EXPECT_EQ(mirrored.u, base.u);
        EXPECT_EQ(mirrored.v, base.v);
    }
}

} // namespace
