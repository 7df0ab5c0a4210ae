// The sphere caster: inside and outside the sphere, the poles and the
// longitude of a hit.
#include <gtest/gtest.h>

#include <cmath>

#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

class SphereTest : public CameraTest {
protected:
    tex_coord cast_one_ray(vec3 dir) { return cast_one_ray_with(SPHERE, dir); }

    // The unrounded hy of a ray, formed as the caster forms it, to show
    // that a case below really leaves the domain of asin.
    ext unrounded_hit_y(vec3 d) const;
};

struct cell_case {
    int x, y;
    uint16_t u, v;
};

struct worked_case {
    const char *name;
    vec3 camera;
    cell_case cells[3];
};

// Under the identity: from the centre every ray meets the inner surface
// ahead; from (0, 0, 700) the ray of cell (0, 0) points away from the
// sphere, both roots are negative and the point behind the camera is
// textured.
const worked_case worked_cases[] = {
    {"inside, at the centre", {0, 0, 0}, {{0, 0, 68, 203}, {320, 200, 187, 52}, {160, 96, 123, 128}}},
    {"outside, sphere behind", {0, 0, 700}, {{0, 0, 153, 100}, {0, 0, 153, 100}, {0, 0, 153, 100}}},
};

TEST_F(SphereTest, WorkedExamples)
{
    for (const worked_case &c : worked_cases) {
        set_camera(c.camera.x, c.camera.y, c.camera.z);
        make_view_matrix(cam.matrix, 0, 0, 0);
        cast_lattice(SPHERE, cam, grid);
        for (const cell_case &cell : c.cells) {
            EXPECT_EQ(grid.cell[cell.x][cell.y].u, cell.u) << c.name << " cell " << cell.x << "," << cell.y;
            EXPECT_EQ(grid.cell[cell.x][cell.y].v, cell.v) << c.name << " cell " << cell.x << "," << cell.y;
        }
    }
}

TEST_F(SphereTest, CameraInsideEveryRayHits)
{
    const vec3 positions[] = {{0, 0, 0}, {140, -140, 0}, {-100, 90, 300}};
    for (const vec3 &p : positions) {
        set_camera(p.x, p.y, p.z);
        make_view_matrix(cam.matrix, 0.013f, 0.004f, 0.009f);
        cast_lattice(SPHERE, cam, grid);
        for (int x = 0; x <= 320; x += 8)
            for (int y = 0; y <= 200; y += 8)
                EXPECT_FALSE(grid.cell[x][y].u == 0 && grid.cell[x][y].v == 0)
                    << "camera " << p.x << "," << p.y << "," << p.z << " cell " << x << "," << y;
    }
}

const ray_case ray_cases[] = {
    // From the centre along the axes: the equator and the meridians.
    {"hit at (r, 0, 0)", {0, 0, 0}, {1, 0, 0}, 128, 0},
    {"hit at (0, 0, r)", {0, 0, 0}, {0, 0, 1}, 128, 128},
    {"hit at (0, 0, -r)", {0, 0, 0}, {0, 0, -1}, 128, 128},
    {"hit at (-r, 0, 0)", {0, 0, 0}, {-1, 0, 0}, 128, 256},
    // From (600, 0, -1000) the line x = 600 touches the sphere: D = 0.
    {"tangent", {600, 0, -1000}, {0, 0, 1}, 0, 0},
    {"tangent, backwards", {600, 0, -1000}, {0, 0, -1}, 0, 0},
    // One unit further in it cuts the sphere at (599, 0, -34.6) and
    // (599, 0, 34.6), which share u and v.
    {"outside, sphere ahead", {599, 0, -1000}, {0, 0, 1}, 128, 4},
    // The camera on the sphere at (r, 0, 0): the near root is exactly 0
    // and is not taken; the far root reaches (-r, 0, 0).
    {"near root exactly 0", {600, 0, 0}, {-1, 0, 0}, 128, 256},
    {"outside, both roots negative", {0, 0, 1000}, {0, 0, 1}, 128, 128},
};

// Rays whose u or v lies so close to an integer that one rounding point
// decides it; the comment gives what the cell would hold with that value
// rounded the other way (to float, or not).
const ray_case rounding_cases[] = {
    {"k rounded to float (u 283 if not)",
     {0x1.fd173p+5f, 0x1.081004p+7f, -0x1.036d8p+6f}, {-0x1.b682a2p-2f, 0x1.c649dp-1f, -0x1.5ed8aap-3f}, 284, 190},
    {"s rounded to float (v 242 if not)",
     {0x1.6a6378p+6f, 0x1.8262c8p+5f, 0x1.8a35p+8f}, {-0x1.2c2ab6p-1f, -0x1.5d33c4p-1f, -0x1.bfab06p-2f}, 10, 243},
    {"hx rounded to float (v 185 if not)",
     {-0x1.0789cep+7f, -0x1.d0307cp+6f, 0x1.70926p+9f}, {0x1.32f3cap-1f, 0x1.9fa048p-3f, 0x1.8c64b6p-1f}, 85, 186},
    {"hy kept extended (u 24 if rounded)",
     {-0x1.9ce628p+5f, -0x1.97b1c4p+5f, 0x1.359a8p+8f}, {0x1.343f7ep-1f, -0x1.08e7e2p-1f, -0x1.375f0ep-1f}, 25, 27},
    // u below the band around -0.84 is negative: -1 in two's complement.
    {"hz rounded to float (v 76 if not)",
     {-0x1.0ffa6p+4f, 0x1.80205p+6f, 0x1.68a6fp+8f}, {0x1.401e1ep-2f, -0x1.df4b42p-1f, -0x1.49e8ap-3f}, 65535, 77},
    // From outside the sphere the near root, ahead of the camera, is taken
    // (the far root gives u 180, v 222).
    {"outside: near root taken",
     {-0x1.61e446p+6f, 0x1.3949fcp+6f, -0x1.43796cp+9f}, {-0x1.57f96ap-1f, 0x1.0dd17ap-2f, 0x1.626fbep-1f}, 151, 151},
};

TEST_F(SphereTest, SingleRays) { check_rays(SPHERE, ray_cases); }

TEST_F(SphereTest, RoundingPoints) { check_rays(SPHERE, rounding_cases); }

// 128 + 64 pi = 329.06 at hy = r; 128 - 64 pi = -73.06 at hy = -r, kept in
// two's complement.
TEST_F(SphereTest, Poles)
{
    set_camera(0, 0, 0);
    EXPECT_EQ(cast_one_ray(vec3{0, 1, 0}).u, 329);
    EXPECT_EQ(cast_one_ray(vec3{0, -1, 0}).u, 0xFFB7);
}

// On the polar axis hx = hz = +0 and the longitude is atan2(+0, +0) = 0.
TEST_F(SphereTest, PolarAxisTakesTheLongitudeAtan2GivesThere)
{
    set_camera(0, 0, 0);
    EXPECT_EQ(cast_one_ray(vec3{0, 1, 0}).v, 0);
    EXPECT_EQ(cast_one_ray(vec3{0, -1, 0}).v, 0);
}

ext SphereTest::unrounded_hit_y(vec3 d) const
{
    const int r = SPHERE.size;
    const float k = (float)((ext)cam.x * cam.x + (ext)cam.y * cam.y + (ext)cam.z * cam.z - r * r);
    const ext a = (ext)d.x * d.x + (ext)d.y * d.y + (ext)d.z * d.z;
    const ext h = (ext)d.x * cam.x + (ext)d.y * cam.y + (ext)d.z * cam.z;
    const ext b = h + h;
    const float s = (float)std::sqrt((double)(b * b - (4 * a) * k));
    const ext t1 = (-b - s) / (a + a), t2 = (s - b) / (a + a);
    return cam.y + (t1 > 0 ? t1 : t2) * d.y;
}

struct pole_overshoot_case {
    const char *name;
    vec3 camera;
    vec3 dir;
    uint16_t u;
};

// Rays from inside that meet the sphere within 0.2 of a pole, where the
// rounded k and s push |hy| past r by parts in 10^8.  They take the pole's
// own value, as their neighbours nearly do.
const pole_overshoot_case pole_overshoot_cases[] = {
    {"north", {0x1.cbb3cp+6f, -0x1.069676p+6f, -0x1.c26584p+5f}, {-0x1.5b3dd4p-3f, 0x1.f6ca22p-1f, 0x1.54680ap-4f}, 329},
    {"south", {0x1.11c32p+7f, 0x1.67d2fp+5f, 0x1.15f21p+6f}, {-0x1.a70f76p-3f, -0x1.f21144p-1f, -0x1.add0ap-4f}, 0xFFB7},
};

TEST_F(SphereTest, HitJustBeyondAPoleGetsThePoleValue)
{
    for (const pole_overshoot_case &c : pole_overshoot_cases) {
        set_camera(c.camera.x, c.camera.y, c.camera.z);
        const tex_coord got = cast_one_ray(c.dir);
        const vec3 d = view_ray(cam, 0, 0);
        ASSERT_GT(std::fabs((double)(unrounded_hit_y(d) / SPHERE.size)), 1.0) << c.name << ": no overshoot";
        EXPECT_EQ(got.u, c.u) << c.name;
    }
}

// (x, y, z) and (x, y, -z) share v; (x, y, z) and (x, -y, z) do not share
// u, which runs from pole to pole without mirroring.
TEST_F(SphereTest, LongitudeMirroredLatitudeNot)
{
    const vec3 dirs[] = {{0.3f, 0.7f, 0.2f}, {-0.9f, 0.1f, 0.5f}, {0.05f, -0.4f, 1}};
    set_camera(0, 0, 0);
    for (const vec3 &d : dirs) {
        const tex_coord base = cast_one_ray(d);
        const tex_coord mirror_z = cast_one_ray(vec3{d.x, d.y, -d.z});
        const tex_coord mirror_y = cast_one_ray(vec3{d.x, -d.y, d.z});
        EXPECT_EQ(mirror_z.v, base.v);
        EXPECT_EQ(mirror_z.u, base.u);
        EXPECT_EQ(mirror_y.v, base.v);
        EXPECT_NE(mirror_y.u, base.u);
    }
}

} // namespace
