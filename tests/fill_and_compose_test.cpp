// The fill fused with the composition against interpolate_grid followed by
// compose_grid: the same grid, cell for cell, and the same frame, pixel for
// pixel, on hand-made lattices and on the demo's own frames.  Each case
// runs through the AVX2 code itself (skipped on a CPU without AVX2), the
// SIMD128 code in the WebAssembly build of the tests, and through
// fill_and_compose(), whichever code it picks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "core/composition.h"
#include "core/fill_and_compose.h"
#include "core/frame_loop.h"
#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

struct fused_path {
    const char *name;
    void (*fill)(coord_grid &g, uint8_t *const *rows);
    bool needs_avx2;
};

void PrintTo(const fused_path &p, std::ostream *os)
{
    *os << p.name;
}

const fused_path paths[] = {
    {"avx2", fill_and_compose_avx2, true},
#if defined(__wasm_simd128__)
    {"simd128", fill_and_compose_simd128, false},
#endif
    {"chosen", fill_and_compose, false},
};

// The frame in rows of their own, each with a margin on both sides and in
// reverse order in memory, so that a path which assumed contiguous rows or
// wrote past a row's 320 pixels shows.
const int MARGIN = 16;
const uint8_t UNTOUCHED = 0x5A;

struct row_frame {
    uint8_t bytes[VIEW_HEIGHT][MARGIN + VIEW_WIDTH + MARGIN];
    uint8_t *rows[VIEW_HEIGHT];

    row_frame()
    {
        std::memset(bytes, UNTOUCHED, sizeof bytes);
        for (int y = 0; y < VIEW_HEIGHT; y++)
            rows[y] = bytes[VIEW_HEIGHT - 1 - y] + MARGIN;
    }

    uint8_t pixel(int x, int y) const { return rows[y][x]; }
};

class FillAndCompose : public ::testing::Test, public ::testing::WithParamInterface<fused_path> {
protected:
    void SetUp() override
    {
        if (GetParam().needs_avx2 && !fill_and_compose_has_avx2())
            GTEST_SKIP() << "this CPU has no AVX2";
    }

    // Runs both ways from the grid as it stands and compares every cell of
    // the grid (column 320 and row 200 included) and every byte of the two
    // frames, margins included.
    void expect_same_as_separate(const std::string &what)
    {
        *separate_grid = grid;
        interpolate_grid(*separate_grid);
        compose_grid(*separate_grid, expected->rows);

        GetParam().fill(grid, got->rows);
        expect_same_grid(what);
        for (int y = 0; y < VIEW_HEIGHT; y++)
            for (int x = -MARGIN; x < VIEW_WIDTH + MARGIN; x++)
                ASSERT_EQ(got->rows[y][x], expected->rows[y][x])
                    << what << ": pixel " << x << "," << y;
    }

    void expect_same_grid(const std::string &what)
    {
        for (int x = 0; x < GRID_COLUMNS; x++)
            for (int y = 0; y < GRID_ROWS; y++) {
                const tex_coord a = grid.cell[x][y], b = separate_grid->cell[x][y];
                ASSERT_TRUE(a.u == b.u && a.v == b.v)
                    << what << ": cell " << x << "," << y << " holds " << a.u << "," << a.v
                    << " instead of " << b.u << "," << b.v;
            }
    }

    // Every lattice cell from value(x, y); the other cells hold leftovers
    // that neither way may read.
    template <class Value>
    void set_lattice(Value value)
    {
        fill_grid(tex_coord{0x1234, 0xFEDC});
        for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP)
            for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP)
                grid.cell[x][y] = value(x, y);
    }

    void fill_grid(tex_coord value) { ::fill_grid(grid, value); }

    // gtest makes each fixture with new; these are too big for the stack.
    std::unique_ptr<row_frame> expected{new row_frame}, got{new row_frame};
    std::unique_ptr<coord_grid> separate_grid{new coord_grid};
    coord_grid grid{};
};

// Corners given for u and v of the block at (X, Y); every other lattice
// cell 0.
struct block_case {
    const char *name;
    tex_coord tl, tr, bl, br;
};

const block_case block_cases[] = {
    {"Worked", {100, 100}, {180, 180}, {20, 20}, {300, 300}},
    // Every step negative: each keeps the excess of its unsigned shift.
    {"AllStepsNegative", {60000, 50000}, {10, 7}, {3, 900}, {0, 1}},
    // The whole 16-bit range across the block, both ways.
    {"FullRangeDown", {65535, 0}, {0, 65535}, {65535, 0}, {0, 65535}},
    {"FullRangeAcross", {0, 65535}, {65535, 0}, {0, 65535}, {65535, 0}},
    // Indices at the very end of the texture: u + 256 v wraps past 65535
    // (u near 65535, v's high byte lost).
    {"IndexWraps", {65535, 255}, {65530, 511}, {65535, 65535}, {65534, 256}},
    {"Constant", {4321, 777}, {4321, 777}, {4321, 777}, {4321, 777}},
    // The cross step alone: three equal corners and one far off.
    {"CrossStepOnly", {500, 500}, {500, 500}, {500, 500}, {65000, 2}},
};

TEST_P(FillAndCompose, HandMadeBlocks)
{
    // The first block, one inside, the last of the first column, the last
    // of the first row and the last of all (its corners in column 320 and
    // row 200).
    const int places[][2] = {{0, 0}, {152, 96}, {0, 192}, {312, 0}, {312, 192}};
    for (const block_case &c : block_cases)
        for (const auto &place : places) {
            const int X = place[0], Y = place[1];
            set_lattice([](int, int) { return tex_coord{0, 0}; });
            grid.cell[X][Y] = c.tl;
            grid.cell[X + 8][Y] = c.tr;
            grid.cell[X][Y + 8] = c.bl;
            grid.cell[X + 8][Y + 8] = c.br;
            expect_same_as_separate(std::string(c.name) + " at " + std::to_string(X) + "," +
                                    std::to_string(Y));
        }
}

struct lattice_case {
    const char *name;
    tex_coord (*value)(int x, int y, std::mt19937 &random);
};

const lattice_case lattice_cases[] = {
    {"Random", [](int, int, std::mt19937 &r) { return tex_coord{(uint16_t)r(), (uint16_t)r()}; }},
    // Neighbours far apart, so most steps of most blocks are negative.
    {"Alternating",
     [](int x, int y, std::mt19937 &) {
         const bool odd = (x / 8 + y / 8) % 2;
         return tex_coord{(uint16_t)(odd ? 65535 - x : x), (uint16_t)(odd ? y : 65535 - y)};
     }},
    // Small values and their wrap below 0, as the sphere's latitude and
    // the planes store them.
    {"AroundZero",
     [](int, int, std::mt19937 &r) {
         return tex_coord{(uint16_t)((int)(r() % 64) - 32), (uint16_t)((int)(r() % 600) - 300)};
     }},
    // Column 320 and row 200 differ from the rest: only the last column
    // and row of blocks see them.
    {"EdgesDiffer",
     [](int x, int y, std::mt19937 &) {
         if (x == VIEW_WIDTH || y == VIEW_HEIGHT)
             return tex_coord{65535, 65535};
         return tex_coord{(uint16_t)(x * 3), (uint16_t)(y * 5)};
     }},
};

TEST_P(FillAndCompose, WholeLattices)
{
    std::mt19937 random(11);
    for (const lattice_case &c : lattice_cases) {
        set_lattice([&](int x, int y) { return c.value(x, y, random); });
        expect_same_as_separate(c.name);
    }
}

// Nothing of the frame before survives, whatever the rows held.
TEST_P(FillAndCompose, EveryPixelWrittenAfresh)
{
    set_lattice([](int, int) { return tex_coord{0, 0}; });
    for (int y = 0; y < VIEW_HEIGHT; y++)
        std::memset(got->rows[y], 0xFF, VIEW_WIDTH);
    GetParam().fill(grid, got->rows);
    for (int y = 0; y < VIEW_HEIGHT; y++)
        for (int x = 0; x < VIEW_WIDTH; x++)
            ASSERT_EQ(got->pixel(x, y), 0) << x << "," << y;
}

// The demo's own frames of every scene: the lattice of each filled both
// ways.
struct scene_run {
    const char *name;
    key_mask keys;
    int speed;
};

TEST_P(FillAndCompose, DemoFramesOfEveryScene)
{
    const scene_run runs[] = {
        {"tunnel", keys_named(""), 15},
        {"sphere inside", keys_named("F2"), 0},
        {"sphere flying out", keys_named("F2"), 40},
        {"planes, fast", keys_named("F3"), 200},
    };
    const int frames = 40;
    auto run = fresh_run();
    for (const scene_run &r : runs) {
        start_run(*run);
        apply_keys(*run, r.keys);
        run->speed = (uint8_t)r.speed;
        for (int f = 0; f < frames; f++) {
            step_camera(run->cam, run->speed);
            cast_lattice(*run->scene, run->cam, grid);
            expect_same_as_separate(std::string(r.name) + " frame " + std::to_string(f));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FillAndCompose, ::testing::ValuesIn(paths),
                         [](const ::testing::TestParamInfo<fused_path> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
