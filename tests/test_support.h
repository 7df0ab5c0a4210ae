// What the unit tests share: a fresh run, a frame to draw into, the frame
// hash, and a fixture that aims rays from a camera of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/frame_loop.h"
#include "core/keys.h"
#include "core/raylattice.h"
#include "core/run_state.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"

// A run as the demo starts it.  On the heap: a run holds its grids.
inline std::unique_ptr<run_state> fresh_run()
{
    std::unique_ptr<run_state> run(new run_state);
    start_run(*run);
    return run;
}

// The keys named by a space-separated list of their script names, as the
// core's key table spells them: "F2 PLUS_PAD".  An unknown name fails the
// test.
inline key_mask keys_named(const std::string &names)
{
    key_mask keys = 0;
    std::istringstream in(names);
    std::string name;
    while (in >> name) {
        bool known = false;
        for (const key_info &k : key_table)
            if (k.script_name && name == k.script_name) {
                keys |= key_bit(k.id);
                known = true;
            }
        if (!known)
            ADD_FAILURE() << "unknown key " << name;
    }
    return keys;
}

// A key script: keys held down from frame first to frame last, both
// included, when the keys are polled after that frame; frame -1 is the
// poll before the first frame.  Holds that overlap add up.
struct key_hold {
    key_mask keys;
    long first, last;
};

inline key_mask keys_at(const std::vector<key_hold> &script, long frame)
{
    key_mask keys = 0;
    for (const key_hold &h : script)
        if (frame >= h.first && frame <= h.last)
            keys |= h.keys;
    return keys;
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

// The cell the scene's extended code stores for pixel (x, y)'s ray from
// the camera, cast on its own.
inline tex_coord single_ray(const scene_def &scene, const camera &cam, int x, int y)
{
    return truncate_point(scene.ray(frame_of(scene, cam), x, y));
}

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

// FNV-1a taken 32 bits at a time, a little-endian word per step: a
// quarter of the steps of the byte-wise hash, and still any changed bit
// shows.  The optimisation guard's hashes were recorded with it.
inline void fnv1a_words(uint64_t &hash, const void *bytes, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t word;
        std::memcpy(&word, p + i, 4);
        hash ^= word;
        hash *= 0x100000001b3ull;
    }
}

// Every cell of the grid, its last column and row included.
inline void fill_grid(coord_grid &grid, tex_coord value)
{
    for (tex_coord &cell : grid.cell.values)
        cell = value;
}

// A grid's cells as bytes, column by column, and two grids' cells compared.
inline const void *grid_bytes(const coord_grid &g)
{
    return g.cell.values.data();
}

inline size_t grid_size(const coord_grid &g)
{
    return g.cell.values.size() * sizeof(tex_coord);
}

inline bool same_cells(const coord_grid &a, const coord_grid &b)
{
    return grid_size(a) == grid_size(b) && std::memcmp(grid_bytes(a), grid_bytes(b), grid_size(a)) == 0;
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

    void fill_grid(tex_coord value) { ::fill_grid(grid, value); }

    static bool is_lattice_cell(int x, int y) { return x % 8 == 0 && y % 8 == 0; }

    // Casts the one ray dir into every lattice cell of the scene and gives
    // its u and v, after checking that all 1,066 cells agree.
    tex_coord cast_one_ray_with(const scene_def &scene, vec3 dir)
    {
        aim_all_rays(dir);
        fill_grid(tex_coord{0xDEAD, 0xBEEF});
        cast_lattice(scene, cam, grid);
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
    void check_rays(const scene_def &scene, const ray_case (&cases)[N]);

    camera cam = start_camera();
    // gtest makes each fixture with new, so the grid is not on the stack.
    coord_grid grid{};
};

template <size_t N>
void CameraTest::check_rays(const scene_def &scene, const ray_case (&cases)[N])
{
    for (const ray_case &c : cases) {
        set_camera(c.camera.x, c.camera.y, c.camera.z);
        const tex_coord got = cast_one_ray_with(scene, c.dir);
        EXPECT_EQ(got.u, c.u) << c.name;
        EXPECT_EQ(got.v, c.v) << c.name;
    }
}
