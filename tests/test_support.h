// What the unit tests share: a fresh run, a frame to draw into, the frame
// hash, and a fixture that aims rays from a camera of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/camera.h"
#include "core/raylattice.h"
#include "core/run_state.h"
#include "core/scenes/scenes.h"

// A run as the demo starts it.  On the heap: a run holds its grids.
inline std::unique_ptr<run_state> fresh_run()
{
    std::unique_ptr<run_state> run(new run_state);
    start_run(*run);
    return run;
}

// A 320 x 200 frame of colour indices and the row pointers the core draws
// through; all 0 at first.  About 64 KB: make it static or on the heap.
struct test_frame {
    uint8_t pixels[VIEW_HEIGHT][VIEW_WIDTH];
    uint8_t *rows[VIEW_HEIGHT];

    test_frame()
    {
        std::memset(pixels, 0, sizeof pixels);
        for (int y = 0; y < VIEW_HEIGHT; y++)
            rows[y] = pixels[y];
    }
};

// FNV-1a, 64 bits, byte by byte.
struct fnv1a {
    uint64_t h = 0xcbf29ce484222325ull;

    void byte(uint8_t b)
    {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    void bytes(const void *data, size_t size)
    {
        const uint8_t *p = static_cast<const uint8_t *>(data);
        for (size_t i = 0; i < size; i++)
            byte(p[i]);
    }
    // Low byte first, whatever the machine's byte order.
    void word32(uint32_t w)
    {
        for (int i = 0; i < 4; i++)
            byte((uint8_t)(w >> (8 * i)));
    }
    void cell(tex_coord c) { word32(c.u | (uint32_t)c.v << 16); }
    // The 64,000 colour indices of a frame, row by row.
    void frame(const uint8_t *const *rows)
    {
        for (int y = 0; y < VIEW_HEIGHT; y++)
            bytes(rows[y], VIEW_WIDTH);
    }
};

inline uint64_t frame_hash(const uint8_t *const *rows)
{
    fnv1a h;
    h.frame(rows);
    return h.h;
}

// One ray from one camera position and the u and v it must store.
struct ray_case {
    const char *name;
    vec3 camera;
    vec3 dir;
    uint16_t u, v;
};

// A camera and a grid of the test's own, and rays aimed by hand.
class CameraTest : public ::testing::Test {
protected:
    void set_camera(float x, float y, float z)
    {
        cam.x = x;
        cam.y = y;
        cam.z = z;
    }

    // A matrix whose first two columns are zero sends the un-rotated
    // direction (x', y', 1) of every pixel to its third column, so every
    // ray becomes normalize(dir): one chosen ray cast everywhere.
    void aim_all_rays(vec3 dir) { cam.matrix = mat3{{{0, 0, dir.x}, {0, 0, dir.y}, {0, 0, dir.z}}}; }

    void fill_grid(tex_coord value)
    {
        for (auto &column : grid.cell)
            for (auto &cell : column)
                cell = value;
    }

    static bool is_lattice_cell(int x, int y) { return x % 8 == 0 && y % 8 == 0; }

    typedef void (*caster)(const camera &, coord_grid &);

    // Casts the one ray dir into every lattice cell with cast and gives its
    // u and v, after checking that all 1,066 cells agree.
    tex_coord cast_one_ray_with(caster cast, vec3 dir)
    {
        aim_all_rays(dir);
        fill_grid(tex_coord{0xDEAD, 0xBEEF});
        cast(cam, grid);
        const tex_coord first = grid.cell[0][0];
        for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP)
            for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP)
                if (grid.cell[x][y].u != first.u || grid.cell[x][y].v != first.v) {
                    ADD_FAILURE() << "lattice cells of one ray differ at " << x << "," << y;
                    return first;
                }
        return first;
    }

    // Each case's ray from its camera, against the u and v it must store.
    template <size_t N>
    void check_rays(caster cast, const ray_case (&cases)[N]);

    camera cam = start_camera();
    // gtest makes each fixture with new, so the grid is not on the stack.
    coord_grid grid{};
};

template <size_t N>
void CameraTest::check_rays(caster cast, const ray_case (&cases)[N])
{
    for (const ray_case &c : cases) {
        set_camera(c.camera.x, c.camera.y, c.camera.z);
        const tex_coord got = cast_one_ray_with(cast, c.dir);
        EXPECT_EQ(got.u, c.u) << c.name;
        EXPECT_EQ(got.v, c.v) << c.name;
    }
}
