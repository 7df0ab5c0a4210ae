// The bilinear fill of the visible grid from the lattice in 8.8 fixed
// point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"

namespace {

class InterpolateGridTest : public ::testing::Test {
protected:
    void set_corners(int X, int Y, uint16_t tex_coord::*c, const uint16_t corners[4])
    {
        grid.cell[X][Y].*c = corners[0];
        grid.cell[X + 8][Y].*c = corners[1];
        grid.cell[X][Y + 8].*c = corners[2];
        grid.cell[X + 8][Y + 8].*c = corners[3];
    }

    // Random values in every cell of the grid, lattice or not.
    void fill_random(std::mt19937 &rng)
    {
        std::uniform_int_distribution<int> value(0, 65535);
        for (tex_coord &cell : grid.cell.values)
            cell = tex_coord{(uint16_t)value(rng), (uint16_t)value(rng)};
    }

    // Cell (X + i, Y + j): the bilinear value at fraction (i + 1) / 8
    // across and j / 8 down, rounded down.
    static uint16_t closed_formula(const coord_grid &cast, int X, int Y, int i, int j,
                                   uint16_t tex_coord::*c)
    {
        const int64_t tl = cast.cell[X][Y].*c, tr = cast.cell[X + 8][Y].*c;
        const int64_t bl = cast.cell[X][Y + 8].*c, br = cast.cell[X + 8][Y + 8].*c;
        const int64_t s = i + 1, t = j;
        return (uint16_t)(((8 - s) * (8 - t) * tl + s * (8 - t) * tr + (8 - s) * t * bl + s * t * br) / 64);
    }

    // gtest makes each fixture with new: the grids are not on the stack.
    coord_grid grid{}, cast{};
};

// Made-up corners 100, 180, 20, 300; the down step is negative, so its
// unsigned shift leaves the 2^29 excess that the stored bits never see.
TEST_F(InterpolateGridTest, WorkedBlock)
{
    const uint16_t expected[8][8] = {
        {110, 120, 130, 140, 150, 160, 170, 180}, {103, 116, 129, 142, 155, 168, 181, 195},
        {96, 112, 128, 145, 161, 177, 193, 210},  {89, 108, 128, 147, 166, 186, 205, 225},
        {82, 105, 127, 150, 172, 195, 217, 240},  {75, 101, 126, 152, 178, 203, 229, 255},
        {68, 97, 126, 155, 183, 212, 241, 270},   {61, 93, 125, 157, 189, 221, 253, 285},
    };
    const uint16_t corners[4] = {100, 180, 20, 300};
    const int places[][2] = {{0, 0}, {152, 96}, {312, 192}};
    for (const auto &place : places)
        for (uint16_t tex_coord::*c : {&tex_coord::u, &tex_coord::v}) {
            grid = coord_grid{};
            const int X = place[0], Y = place[1];
            set_corners(X, Y, c, corners);
            interpolate_grid(grid);
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    EXPECT_EQ(grid.cell[X + i][Y + j].*c, expected[j][i])
                        << "block " << X << "," << Y << " row " << j << " column " << i;
        }
}

struct block_case {
    const char *name;
    uint16_t corners[4];
    uint16_t row[8];
};

// Every row of these blocks is the same; the corners are unsigned, so the
// values run through the whole range, not across the wrap.
const block_case uniform_row_cases[] = {
    {"65,535 left, 0 right", {65535, 0, 65535, 0}, {57343, 49151, 40959, 32767, 24575, 16383, 8191, 0}},
    {"0 left, 65,535 right", {0, 65535, 0, 65535}, {8191, 16383, 24575, 32767, 40959, 49151, 57343, 65535}},
    {"all four 65,535", {65535, 65535, 65535, 65535}, {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535}},
    {"all four 12,345", {12345, 12345, 12345, 12345}, {12345, 12345, 12345, 12345, 12345, 12345, 12345, 12345}},
};

TEST_F(InterpolateGridTest, BlocksWithEqualRows)
{
    for (const block_case &b : uniform_row_cases)
        for (uint16_t tex_coord::*c : {&tex_coord::u, &tex_coord::v}) {
            grid = coord_grid{};
            set_corners(40, 40, c, b.corners);
            interpolate_grid(grid);
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    EXPECT_EQ(grid.cell[40 + i][40 + j].*c, b.row[i]) << b.name << " row " << j << " column " << i;
        }
}

// Lattices of different texture: the whole range, values close to each
// other (the usual case of a smooth scene) and values near the wrap.
struct lattice_kind {
    const char *name;
    int low, high;
};

const lattice_kind lattice_kinds[] = {
    {"full range", 0, 65535},
    {"narrow", 30000, 30015},
    {"extremes", 65528, 65535},
};

TEST_F(InterpolateGridTest, RandomLatticesFollowTheClosedFormula)
{
    std::mt19937 rng(20240611);
    for (const lattice_kind &kind : lattice_kinds)
        for (int round = 0; round < 3; round++) {
            fill_random(rng);
            std::uniform_int_distribution<int> value(kind.low, kind.high);
            for (int x = 0; x <= 320; x += 8)
                for (int y = 0; y <= 200; y += 8)
                    grid.cell[x][y] = tex_coord{(uint16_t)value(rng), (uint16_t)value(rng)};
            cast = grid;
            interpolate_grid(grid);
            int mismatches = 0;
            for (uint16_t tex_coord::*c : {&tex_coord::u, &tex_coord::v})
                for (int Y = 0; Y < 200; Y += 8)
                    for (int X = 0; X < 320; X += 8) {
                        const uint16_t tl = cast.cell[X][Y].*c, tr = cast.cell[X + 8][Y].*c;
                        const uint16_t bl = cast.cell[X][Y + 8].*c, br = cast.cell[X + 8][Y + 8].*c;
                        const uint16_t low = std::min({tl, tr, bl, br}), high = std::max({tl, tr, bl, br});
                        for (int j = 0; j < 8; j++)
                            for (int i = 0; i < 8; i++) {
                                const uint16_t got = grid.cell[X + i][Y + j].*c;
                                const bool ok = got == closed_formula(cast, X, Y, i, j, c) && got >= low &&
                                                got <= high;
                                if (!ok && ++mismatches <= 5)
                                    ADD_FAILURE() << kind.name << ": cell " << X + i << "," << Y + j << " holds "
                                                  << got << ", expected "
                                                  << closed_formula(cast, X, Y, i, j, c) << " within "
                                                  << low << ".." << high;
                            }
                    }
            EXPECT_EQ(mismatches, 0) << kind.name;
        }
}

// Blocks of every other step S in 8.8 as the demo's of 8: the value at
// fraction (i + 1) / S across and j / S down, rounded down.  Up to 16 the
// steps are exact (256 / S^2 is whole); at 32 the cross step d / 4 is
// rounded down, which leaves a cell at most (31 * 32 * 3/4) / 256 < 3
// below the formula.  The lattice at 16 and 32 reaches below row 200.
TEST_F(InterpolateGridTest, BlocksOfEveryStepFollowTheClosedFormula)
{
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> value(0, 65535);
    for (int step : {2, 4, 16, 32}) {
        const frame_shape shape = make_shape(1, step);
        reshape_grid(grid, shape);
        for (tex_coord &cell : grid.cell.values)
            cell = tex_coord{(uint16_t)value(rng), (uint16_t)value(rng)};
        cast = grid;
        interpolate_grid(grid);
        const int64_t S = step, below = step == 32 ? 3 : 0;
        int mismatches = 0;
        for (uint16_t tex_coord::*c : {&tex_coord::u, &tex_coord::v})
            for (int X = 0; X < shape.width; X += step)
                for (int Y = 0; Y < shape.rows - 1; Y += step) {
                    const int64_t tl = cast.cell[X][Y].*c, tr = cast.cell[X + step][Y].*c;
                    const int64_t bl = cast.cell[X][Y + step].*c, br = cast.cell[X + step][Y + step].*c;
                    for (int64_t i = 0; i < S; i++)
                        for (int64_t t = 0; t < S; t++) {
                            const int64_t s = i + 1;
                            const int64_t sum = (S - s) * (S - t) * tl + s * (S - t) * tr + (S - s) * t * bl + s * t * br;
                            const uint16_t formula = (uint16_t)(sum / (S * S));
                            const uint16_t got = grid.cell[X + i][Y + t].*c;
                            if ((uint16_t)(formula - got) > below && ++mismatches <= 5)
                                ADD_FAILURE() << "S " << step << ": cell " << X + i << "," << Y + t << " holds " << got
                                              << ", the formula " << formula;
                        }
                }
        EXPECT_EQ(mismatches, 0) << "S " << step;
    }
}

// The store follows the step, so each block's own lattice cell becomes
// floor((7 TL + TR) / 8) and its last column in row Y is TR itself; in the
// last column of blocks that is the cast value of column 320.
TEST_F(InterpolateGridTest, LatticeCellAndRightEdgeOfEachBlock)
{
    std::mt19937 rng(7);
    fill_random(rng);
    cast = grid;
    interpolate_grid(grid);
    for (uint16_t tex_coord::*c : {&tex_coord::u, &tex_coord::v})
        for (int Y = 0; Y < 200; Y += 8)
            for (int X = 0; X < 320; X += 8) {
                const unsigned tl = cast.cell[X][Y].*c, tr = cast.cell[X + 8][Y].*c;
                EXPECT_EQ(grid.cell[X][Y].*c, (7 * tl + tr) / 8) << X << "," << Y;
                EXPECT_EQ(grid.cell[X + 7][Y].*c, tr) << X + 7 << "," << Y;
            }
    for (int y = 0; y < 200; y += 8) {
        EXPECT_EQ(grid.cell[319][y].u, cast.cell[320][y].u) << "row " << y;
        EXPECT_EQ(grid.cell[319][y].v, cast.cell[320][y].v) << "row " << y;
    }
}

TEST_F(InterpolateGridTest, EdgeColumnAndRowAreLeftAlone)
{
    std::mt19937 rng(11);
    fill_random(rng);
    cast = grid;
    interpolate_grid(grid);
    for (int y = 0; y < GRID_ROWS; y++) {
        EXPECT_EQ(grid.cell[320][y].u, cast.cell[320][y].u) << "column 320 row " << y;
        EXPECT_EQ(grid.cell[320][y].v, cast.cell[320][y].v) << "column 320 row " << y;
    }
    for (int x = 0; x < GRID_COLUMNS; x++) {
        EXPECT_EQ(grid.cell[x][200].u, cast.cell[x][200].u) << "row 200 column " << x;
        EXPECT_EQ(grid.cell[x][200].v, cast.cell[x][200].v) << "row 200 column " << x;
    }
}

// Changing only one component of the lattice leaves the other component
// of every cell as it was.
TEST_F(InterpolateGridTest, ComponentsAreIndependent)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> value(0, 65535);
    for (uint16_t tex_coord::*changed : {&tex_coord::u, &tex_coord::v}) {
        uint16_t tex_coord::*kept = changed == &tex_coord::u ? &tex_coord::v : &tex_coord::u;
        fill_random(rng);
        cast = grid;
        interpolate_grid(grid);
        static coord_grid before;
        before = grid;
        grid = cast;
        for (int x = 0; x <= 320; x += 8)
            for (int y = 0; y <= 200; y += 8)
                grid.cell[x][y].*changed = (uint16_t)value(rng);
        interpolate_grid(grid);
        int differing = 0;
        for (int x = 0; x < GRID_COLUMNS; x++)
            for (int y = 0; y < GRID_ROWS; y++)
                differing += grid.cell[x][y].*kept != before.cell[x][y].*kept;
        EXPECT_EQ(differing, 0) << (changed == &tex_coord::u ? "u changed" : "v changed");
    }
}

} // namespace
