// The sharp fill on hand-made fields of rays: each pixel at its own
// fraction of the block, truncation at the end, the split rule, and every
// ray cast once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/raylattice.h"
#include "core/interp/sharp_fill.h"
#include "core/scenes/surfaces.h"
#include "test_support.h"

namespace {

const ext INF = __builtin_infl();

// The field the fill casts its rays into, and how often each pixel's ray
// was asked for.
surface_point (*field)(int x, int y);
int calls[GRID_COLUMNS][GRID_ROWS];

surface_point counted_ray(const scene_frame &, int x, int y)
{
    calls[x][y]++;
    return field(x, y);
}

class SharpFillTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(calls, 0, sizeof calls); }

    long fill(surface_point (*f)(int, int), int threshold)
    {
        field = f;
        return sharp_fill_from(counted_ray, scene_frame{}, threshold, scratch, grid);
    }

    void fill_grid(tex_coord value) { ::fill_grid(grid, value); }

    // Every ray asked for at most once, and the count the fill returns is
    // the number asked for.
    static void expect_each_ray_once(long rays)
    {
        long asked = 0;
        for (int x = 0; x < GRID_COLUMNS; x++)
            for (int y = 0; y < GRID_ROWS; y++) {
                EXPECT_LE(calls[x][y], 1) << "ray of " << x << "," << y;
                asked += calls[x][y];
            }
        EXPECT_EQ(rays, asked);
    }

    // gtest makes each fixture with new: neither is on the stack.
    sharp_scratch scratch{};
    coord_grid grid{};
};

// The block between lattice points (8, 8) and (16, 16) gets the corners
// of the current case; every other ray hits at u = v = 0.
struct block_corners {
    ext u[4], v[4];   // TL, TR, BL, BR
};
block_corners corners;

surface_point block_field(int x, int y)
{
    const int corner_x[4] = {8, 16, 8, 16}, corner_y[4] = {8, 8, 16, 16};
    for (int k = 0; k < 4; k++)
        if (x == corner_x[k] && y == corner_y[k])
            return surface_point{true, corners.u[k], corners.v[k]};
    return surface_point{true, 0, 0};
}

struct pixel_check {
    int i, j;   // pixel (8 + i, 8 + j)
    uint16_t u, v;
};

struct block_case {
    const char *name;
    block_corners corners;
    pixel_check checks[6];
};

const ext TWO40 = 1099511627776.0L;

const block_case block_cases[] = {
    // Pixel (i, j) at fractions (i / 8, j / 8): row 0 runs from TL in
    // steps of 10, the corner pixel keeps TL, and nothing is offset by a
    // column.  (1, 1): (49 * 100 + 7 * 180 + 7 * 20 + 300) / 64 = 103.125.
    {"true fractions",
     {{100, 180, 20, 300}, {2.5L, 2.5L, 2.5L, 2.5L}},
     {{0, 0, 100, 2}, {1, 0, 110, 2}, {7, 0, 170, 2}, {1, 1, 103, 2}, {7, 7, 253, 2}, {0, 7, 30, 2}}},
    {"v filled like u",
     {{2.5L, 2.5L, 2.5L, 2.5L}, {100, 180, 20, 300}},
     {{0, 0, 2, 100}, {1, 0, 2, 110}, {7, 0, 2, 170}, {1, 1, 2, 103}, {7, 7, 2, 253}, {4, 4, 2, 150}}},
    // Truncating the corners first would give 10 and 11, and 10 at (4, 0).
    {"truncated at the end",
     {{10.9L, 11.9L, 10.9L, 11.9L}, {0.75L, 0.75L, 8.75L, 8.75L}},
     {{0, 0, 10, 0}, {1, 0, 11, 0}, {4, 0, 11, 0}, {4, 1, 11, 1}, {4, 3, 11, 3}, {7, 7, 11, 7}}},
    // Toward zero, kept in two's complement: -3.5 stores -3, -0.875 stores
    // 0 (rounding down would give -4 and -1).
    {"toward zero",
     {{-3.5L, -3.5L, -0.5L, -0.5L}, {1, 1, 1, 1}},
     {{0, 0, 0xFFFD, 1}, {3, 0, 0xFFFD, 1}, {0, 4, 0xFFFE, 1}, {0, 6, 0xFFFF, 1}, {0, 7, 0, 1}, {5, 7, 0, 1}}},
    // The unrounded values run on through 65,536; only the truncation
    // wraps.
    {"across the 16-bit wrap",
     {{65535.5L, 65537.5L, 65535.5L, 65537.5L}, {1, 1, 1, 1}},
     {{0, 0, 65535, 1}, {1, 0, 65535, 1}, {2, 0, 0, 1}, {4, 0, 0, 1}, {6, 0, 1, 1}, {7, 5, 1, 1}}},
    // Too large for the double path: 2^40 + 0.5 + i keeps i in its low bits.
    {"corners of 2^40",
     {{TWO40 + 0.5L, TWO40 + 8.5L, TWO40 + 0.5L, TWO40 + 8.5L}, {1, 1, 1, 1}},
     {{0, 0, 0, 1}, {1, 0, 1, 1}, {3, 5, 3, 1}, {5, 2, 5, 1}, {7, 0, 7, 1}, {7, 7, 7, 1}}},
    // Rays toward the horizon of the planes: a corner beyond the 64-bit
    // range, or infinite, weighs nothing in its block's left column, which
    // keeps its neighbours' values (no 0 * infinity there), and the pixels
    // it weighs on by a half or more leave the range and store 0.
    {"an infinite corner",
     {{5.5L, INF, 5.5L, INF}, {1, 1, 1, 1}},
     {{0, 0, 5, 1}, {0, 4, 5, 1}, {0, 7, 5, 1}, {4, 0, 0, 1}, {4, 4, 0, 1}, {7, 7, 0, 1}}},
    {"a corner beyond 2^63",
     {{5.5L, 1e30L, 5.5L, 5.5L}, {1, 1, 1, 1}},
     {{0, 0, 5, 1}, {0, 4, 5, 1}, {0, 7, 5, 1}, {4, 0, 0, 1}, {7, 0, 0, 1}, {5, 1, 0, 1}}},
};

TEST_F(SharpFillTest, HandMadeBlocks)
{
    for (const block_case &c : block_cases) {
        corners = c.corners;
        const long rays = fill(block_field, REFINE_NONE);
        EXPECT_EQ(rays, LATTICE_COLUMNS * LATTICE_ROWS) << c.name;
        for (const pixel_check &p : c.checks) {
            const tex_coord got = grid.cell[8 + p.i][8 + p.j];
            EXPECT_EQ(got.u, p.u) << c.name << " pixel " << p.i << "," << p.j;
            EXPECT_EQ(got.v, p.v) << c.name << " pixel " << p.i << "," << p.j;
        }
    }
}

// u rises by 5 a pixel up to x = 8 and stays 40 beyond, in every row: only
// the first column of blocks has corners 40 apart.
surface_point ramp_field(int x, int)
{
    return surface_point{true, 5.0L * (x < 8 ? x : 8) + 0.5L, 3.5L};
}

struct ramp_case {
    const char *name;
    int threshold;
    long rays;
};

// Split into four at T = 32 (spread 40), each quarter spreading 20: the
// new rays are x = 4 in every fourth row (51) and x = 0 and x = 8 halfway
// down each block (2 * 25), each shared by the blocks or quarters beside it
// and cast once.
const ramp_case ramp_cases[] = {
    {"spread 40 above T = 32: split once", 32, 1066 + 51 + 50},
    {"spread 40 above T = 39: split once", 39, 1066 + 51 + 50},
    {"spread exactly T = 40: not split", 40, 1066},
    {"no refinement", REFINE_NONE, 1066},
    // Quarters spread 20 and eighths 10: every pixel of x = 0..7 in rows
    // 0..199 but the lattice's (1,600 - 25), x = 8 in rows 2, 4 and 6 of
    // each block (75), and x = 2, 4, 6 in row 200 (3), the edge midpoints
    // of the sub-blocks of 4 and 8.
    {"T = 5: down to pixels", 5, 1066 + 1575 + 75 + 3},
};

TEST_F(SharpFillTest, SplitWhereTheCornersSpreadMoreThanT)
{
    for (const ramp_case &c : ramp_cases) {
        std::memset(calls, 0, sizeof calls);
        const long rays = fill(ramp_field, c.threshold);
        expect_each_ray_once(rays);
        EXPECT_EQ(rays, c.rays) << c.name;
        // The ramp is linear, so split or not every pixel holds its own value.
        for (int x = 0; x < 16; x++)
            for (int y = 0; y < VIEW_HEIGHT; y += 7) {
                EXPECT_EQ(grid.cell[x][y].u, x < 8 ? 5 * x : 40) << c.name << " " << x << "," << y;
                EXPECT_EQ(grid.cell[x][y].v, 3) << c.name << " " << x << "," << y;
            }
    }
}

// A ray shared by two blocks one above the other, their bottom and top
// edge midpoints: cast once.
TEST_F(SharpFillTest, RayOnTheEdgeOfTwoBlocksCastOnce)
{
    fill(ramp_field, 32);
    EXPECT_EQ(calls[4][8], 1);
    EXPECT_EQ(calls[4][96], 1);
    EXPECT_EQ(calls[8][4], 1);
}

// Hits only for x <= 2.
surface_point edge_field(int x, int)
{
    if (x > 2)
        return surface_point{false, 0, 0};
    return surface_point{true, 7.5L, 9.5L};
}

struct edge_check {
    int x, y;
    uint16_t u, v;
};

TEST_F(SharpFillTest, MixedHitAndMissSplitsDownToPixels)
{
    // Any threshold: the first column of blocks mixes hits (x = 0) and
    // misses (x = 8), quarter by quarter down to the pixels at x = 2 and 3.
    const long rays = fill(edge_field, 256);
    expect_each_ray_once(rays);
    EXPECT_GT(rays, 1066);
    const edge_check checks[] = {
        {0, 0, 7, 9}, {1, 0, 7, 9}, {2, 5, 7, 9}, {3, 5, 0, 0}, {1, 13, 7, 9}, {3, 199, 0, 0}, {5, 3, 0, 0},
    };
    for (const edge_check &c : checks) {
        EXPECT_EQ(grid.cell[c.x][c.y].u, c.u) << c.x << "," << c.y;
        EXPECT_EQ(grid.cell[c.x][c.y].v, c.v) << c.x << "," << c.y;
    }
    // Blocks whose four corners all miss are not split.
    for (int y = 0; y <= VIEW_HEIGHT; y++)
        for (int x = 9; x <= VIEW_WIDTH; x++)
            if (x % 8 != 0 || y % 8 != 0) {
                EXPECT_EQ(calls[x][y], 0) << x << "," << y;
            }
}

TEST_F(SharpFillTest, MixedBlockWithoutRefinementInterpolatesTheMiss)
{
    const long rays = fill(edge_field, REFINE_NONE);
    EXPECT_EQ(rays, 1066);
    // A miss is 0, 0: pixel (1, 0) at 7/8 of 7.5, (3, 0) at 5/8.
    EXPECT_EQ(grid.cell[1][0].u, 6);
    EXPECT_EQ(grid.cell[3][0].u, 4);
    EXPECT_EQ(grid.cell[3][0].v, 5);
}

surface_point miss_field(int, int)
{
    return surface_point{false, 0, 0};
}

TEST_F(SharpFillTest, EverythingMissedCostsTheLatticeAlone)
{
    fill_grid(tex_coord{0xDEAD, 0xBEEF});
    EXPECT_EQ(fill(miss_field, 1), 1066);
    for (int x = 0; x < VIEW_WIDTH; x++)
        for (int y = 0; y < VIEW_HEIGHT; y++)
            ASSERT_EQ(grid.cell[x][y].u | grid.cell[x][y].v, 0) << x << "," << y;
}

// The lattice cells of column 320 and row 200 take their rays' values, as
// a caster writes them; cells beside them are not the fill's.
TEST_F(SharpFillTest, EdgeLatticeCellsAsCast)
{
    fill_grid(tex_coord{0xDEAD, 0xBEEF});
    fill(ramp_field, REFINE_NONE);
    EXPECT_EQ(grid.cell[320][0].u, 40);
    EXPECT_EQ(grid.cell[320][200].u, 40);
    EXPECT_EQ(grid.cell[0][200].u, 0);
    EXPECT_EQ(grid.cell[8][200].v, 3);
    EXPECT_EQ(grid.cell[320][1].u, 0xDEAD);
    EXPECT_EQ(grid.cell[1][200].u, 0xDEAD);
}

struct split_case {
    const char *name;
    surface_point corners[4];
    int threshold;
    bool split;
};

const ext NAN_VALUE = __builtin_nanl("");

const split_case split_cases[] = {
    {"all equal", {{true, 9, 9}, {true, 9, 9}, {true, 9, 9}, {true, 9, 9}}, 1, false},
    {"spread exactly T in u", {{true, 0, 5}, {true, 16, 5}, {true, 8, 5}, {true, 3, 5}}, 16, false},
    {"spread just above T in u", {{true, 0, 5}, {true, 16.25L, 5}, {true, 8, 5}, {true, 3, 5}}, 16, true},
    {"spread above T in v only", {{true, 1, 0}, {true, 1, 0}, {true, 1, 0}, {true, 1, 17}}, 16, true},
    {"spread between BL and TR", {{true, 8, 8}, {true, 40, 8}, {true, 7, 8}, {true, 8, 8}}, 32, true},
    // The unrounded values do not wrap: 65,535.5 and 65,536.5 are 1 apart
    // although they store 65,535 and 0.
    {"across the 16-bit wrap", {{true, 65535.5L, 0}, {true, 65536.5L, 0}, {true, 65535.5L, 0}, {true, 65536.5L, 0}}, 1, false},
    {"negative latitudes", {{true, -73, 0}, {true, -40, 0}, {true, -73, 0}, {true, -73, 0}}, 32, true},
    {"hit and miss", {{true, 0, 0}, {false, 0, 0}, {true, 0, 0}, {true, 0, 0}}, 256, true},
    {"one hit", {{false, 0, 0}, {false, 0, 0}, {false, 0, 0}, {true, 0, 0}}, 256, true},
    {"all miss", {{false, 0, 0}, {false, 0, 0}, {false, 0, 0}, {false, 0, 0}}, 0, false},
    {"no refinement, hit and miss", {{true, 0, 0}, {false, 0, 0}, {true, 0, 0}, {true, 0, 0}}, REFINE_NONE, false},
    {"no refinement, wide spread", {{true, 0, 0}, {true, 1e9L, 0}, {true, 0, 0}, {true, 0, 0}}, REFINE_NONE, false},
    {"infinite corner", {{true, 0, 0}, {true, INF, 0}, {true, 0, 0}, {true, 0, 0}}, 256, true},
    {"NaN corner", {{true, 0, 0}, {true, 0, NAN_VALUE}, {true, 0, 0}, {true, 0, 0}}, 256, true},
};

TEST(SplitRule, Cases)
{
    for (const split_case &c : split_cases)
        EXPECT_EQ(must_split(c.corners, c.threshold), c.split) << c.name;
}

} // namespace
