// A fixture that saves the camera globals, view_matrix and grid before a
// test and puts them back afterwards, so tests that aim rays by hand do not
// leak into one another.  Each test starts from the state of a fresh run:
// everything zero.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "core/raylattice.h"
#include "core/scenes/scenes.h"

struct saved_globals {
    float cam_x, cam_y, cam_z, angle_x, angle_y, angle_z;
    mat3 view_matrix;
    coord_grid grid;
};

class GlobalStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = saved_globals{cam_x, cam_y, cam_z, angle_x, angle_y, angle_z, view_matrix, grid};
        cam_x = cam_y = cam_z = 0.0f;
        angle_x = angle_y = angle_z = 0.0f;
        std::memset(&view_matrix, 0, sizeof view_matrix);
        std::memset(&grid, 0, sizeof grid);
    }

    void TearDown() override
    {
        cam_x = saved.cam_x;
        cam_y = saved.cam_y;
        cam_z = saved.cam_z;
        angle_x = saved.angle_x;
        angle_y = saved.angle_y;
        angle_z = saved.angle_z;
        view_matrix = saved.view_matrix;
        grid = saved.grid;
    }

    static void set_camera(float x, float y, float z)
    {
        cam_x = x;
        cam_y = y;
        cam_z = z;
    }

    // A matrix whose first two columns are zero sends the un-rotated
    // direction (x', y', 1) of every lattice point to its third column, so
    // all 1,066 rays become normalize(dir): one chosen ray cast everywhere.
    static void aim_all_rays(vec3 dir)
    {
        view_matrix = mat3{{{0, 0, dir.x}, {0, 0, dir.y}, {0, 0, dir.z}}};
    }

    static void fill_grid(tex_coord value)
    {
        for (auto &column : grid.cell)
            for (auto &cell : column)
                cell = value;
    }

    static bool is_lattice_cell(int x, int y) { return x % 8 == 0 && y % 8 == 0; }

    // Casts the one ray dir into every lattice cell with caster and gives
    // its u and v, after checking that all 1,066 cells agree.
    static tex_coord cast_one_ray_with(void (*caster)(), vec3 dir)
    {
        aim_all_rays(dir);
        fill_grid(tex_coord{0xDEAD, 0xBEEF});
        caster();
        const tex_coord first = grid.cell[0][0];
        for (int x = 0; x <= 320; x += 8)
            for (int y = 0; y <= 200; y += 8)
                if (grid.cell[x][y].u != first.u || grid.cell[x][y].v != first.v) {
                    ADD_FAILURE() << "lattice cells of one ray differ at " << x << "," << y;
                    return first;
                }
        return first;
    }

    // gtest makes each fixture with new, so the 258 KB copy is not on the stack.
    saved_globals saved;
};

// One ray from one camera position and the u and v it must store.
struct ray_case {
    const char *name;
    vec3 camera;
    vec3 dir;
    uint16_t u, v;
};

template <size_t N>
void check_rays(tex_coord (*cast_one_ray)(vec3), const ray_case (&cases)[N])
{
    for (const ray_case &c : cases) {
        cam_x = c.camera.x;
        cam_y = c.camera.y;
        cam_z = c.camera.z;
        const tex_coord got = cast_one_ray(c.dir);
        EXPECT_EQ(got.u, c.u) << c.name;
        EXPECT_EQ(got.v, c.v) << c.name;
    }
}
