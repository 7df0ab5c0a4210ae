// The surface tests' coordinates before truncation: they keep the
// fractional part, and truncated they are exactly what the casters store.
#include <gtest/gtest.h>

#include <cmath>

#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"
#include "test_support.h"

namespace {

struct view_setting {
    const char *name;
    const scene_def &scene;
    vec3 camera;
    float angles[3];
};

const view_setting first_tunnel_frame{"tunnel, first frame", TUNNEL, {80, 40, 15}, {0.013f, 0.004f, 0.009f}};
const view_setting sphere_centre{"sphere, at the centre", SPHERE, {0, 0, 0}, {0, 0, 0}};
const view_setting sphere_outside{"sphere, from (0, 0, 700)", SPHERE, {0, 0, 700}, {0, 0, 0}};
const view_setting planes_origin{"planes, at the origin", PLANES, {0, 0, 0}, {0, 0, 0}};

class SurfacePointTest : public CameraTest {
protected:
    void set_view(const view_setting &s)
    {
        set_camera(s.camera.x, s.camera.y, s.camera.z);
        make_view_matrix(cam.matrix, s.angles[0], s.angles[1], s.angles[2]);
    }

    surface_point point_of(const scene_def &scene, int x, int y)
    {
        return scene.ray(frame_of(scene, cam), x, y);
    }
};

struct worked_ray {
    const view_setting *view;
    int x, y;
    uint16_t u, v;        // as the caster stores them
    double exact_u, exact_v;  // the hit's coordinates, to 10^-3
};

// The hit points of the worked examples: the tunnel's cell (0, 0) at
// (-215.76, -137.77, 236.085), |theta| 256 / pi = 209.69; the sphere's
// (-429.33, -268.33, 321.99) from the centre; the planes' at x = -409.6,
// z = 307.2.
const worked_ray worked_rays[] = {
    {&first_tunnel_frame, 0, 0, 209, 236, 209.692, 236.085},
    {&first_tunnel_frame, 320, 200, 42, 120, 42.785, 120.292},
    {&sphere_centre, 0, 0, 68, 203, 68.653, 203.563},
    {&sphere_centre, 320, 200, 187, 52, 187.347, 52.437},
    {&sphere_centre, 160, 96, 123, 128, 123.735, 128.000},
    {&sphere_outside, 0, 0, 153, 100, 153.957, 100.683},
    {&planes_origin, 0, 0, 409, 307, 409.600, 307.200},
    {&planes_origin, 320, 200, 409, 307, 409.600, 307.200},
};

TEST_F(SurfacePointTest, WorkedRaysKeepTheirFractionAndTruncateToTheStoredCell)
{
    for (const worked_ray &r : worked_rays) {
        set_view(*r.view);
        const surface_point p = point_of(r.view->scene, r.x, r.y);
        EXPECT_TRUE(p.hit) << r.view->name << " " << r.x << "," << r.y;
        EXPECT_NEAR((double)p.u, r.exact_u, 1e-3) << r.view->name << " " << r.x << "," << r.y;
        EXPECT_NEAR((double)p.v, r.exact_v, 1e-3) << r.view->name << " " << r.x << "," << r.y;
        const tex_coord c = truncate_point(p);
        EXPECT_EQ(c.u, r.u) << r.view->name << " " << r.x << "," << r.y;
        EXPECT_EQ(c.v, r.v) << r.view->name << " " << r.x << "," << r.y;
    }
}

// Every lattice ray of each worked view, against the caster's own cell.
TEST_F(SurfacePointTest, TruncatedTheyAreTheCastLattice)
{
    const view_setting *views[] = {&first_tunnel_frame, &sphere_centre, &sphere_outside, &planes_origin};
    for (const view_setting *s : views) {
        set_view(*s);
        cast_lattice(s->scene, cam, grid);
        for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP)
            for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP) {
                const tex_coord c = truncate_point(point_of(s->scene, x, y));
                EXPECT_EQ(c.u, grid.cell[x][y].u) << s->name << " " << x << "," << y;
                EXPECT_EQ(c.v, grid.cell[x][y].v) << s->name << " " << x << "," << y;
            }
    }
}

TEST_F(SurfacePointTest, MissesAreFlagged)
{
    set_camera(80, 40, 15);
    // Along the tube's axis; past a sphere seen from afar;
    // parallel to the planes.
    const surface_point along_axis = tunnel_point(cam, vec3{0, 0, 1}, tunnel_k(cam));
    set_camera(0, 0, 5000);
    const surface_point away = sphere_point(cam, vec3{1, 0, 0}, sphere_k(cam));
    const surface_point level = planes_point(cam, vec3{0.6f, 0, 0.8f}, 0.0f);
    for (const surface_point &p : {along_axis, away, level}) {
        EXPECT_FALSE(p.hit);
        EXPECT_EQ(p.u, 0);
        EXPECT_EQ(p.v, 0);
        EXPECT_EQ(truncate_point(p).u | truncate_point(p).v, 0);
    }
}

} // namespace
