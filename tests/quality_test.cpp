// The quality figures: counts on a hand-made pair of grids where every
// pixel's class is known, the percentile's rounding at its edges, and the
// figures' text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/composition.h"
#include "core/quality.h"
#include "core/raylattice.h"

namespace {

struct percentile_case {
    const char *name;
    int64_t counts[10];
    int64_t total;
    int k;
    int e;
};

// ceil(k / 100 * total) pixels must lie at or below e: exactly that many
// is enough, one fewer is not.
TEST(ErrorPercentile, CeilingOfTheShareAtItsEdges)
{
    const percentile_case cases[] = {
        {"half of 10 is 5, all at 0", {5, 0, 0, 4, 0, 0, 0, 0, 0, 1}, 10, 50, 0},
        {"5.1 rounds up to 6", {5, 0, 0, 4, 0, 0, 0, 0, 0, 1}, 10, 51, 3},
        {"9 of 10 exactly", {5, 0, 0, 4, 0, 0, 0, 0, 0, 1}, 10, 90, 3},
        {"9.1 rounds up to 10", {5, 0, 0, 4, 0, 0, 0, 0, 0, 1}, 10, 91, 9},
        {"all", {5, 0, 0, 4, 0, 0, 0, 0, 0, 1}, 10, 100, 9},
        {"0.1 of a pixel asks for one", {5, 0, 0, 4, 0, 0, 0, 0, 0, 1}, 10, 1, 0},
        {"nothing at the small errors", {0, 0, 7}, 7, 1, 2},
        {"0.99 of one pixel", {1, 1, 1}, 3, 33, 0},
        {"1.02 asks for two", {1, 1, 1}, 3, 34, 1},
        {"1.98 asks for two", {1, 1, 1}, 3, 66, 1},
        {"2.01 asks for three", {1, 1, 1}, 3, 67, 2},
        {"no pixels", {0}, 0, 99, 0},
    };
    for (const percentile_case &c : cases)
        EXPECT_EQ(error_percentile(c.counts, 9, c.total, c.k), c.e) << c.name;
}

TEST(Percent4, RoundsHalfUpToFourDecimals)
{
    struct percent_case {
        int64_t part, whole;
        const char *text;
    };
    const percent_case cases[] = {
        {0, 5, "0.0000"},       {5, 5, "100.0000"},    {1, 3, "33.3333"},
        {2, 3, "66.6667"},      {1, 64000, "0.0016"},  {1, 128000, "0.0008"},
        {1, 2000000, "0.0001"}, {1, 2000001, "0.0000"}, {639999, 640000, "99.9998"},
        {3, 0, "0.0000"},
    };
    for (const percent_case &c : cases)
        EXPECT_EQ(percent_4(c.part, c.whole), c.text) << c.part << " of " << c.whole;
}

// The exact grid is all (0, 0), texel 0, so every pixel's class follows
// from its lattice cell alone.  Columns, 200 pixels each:
//     0.. 99  (0, 0)       right                                 error 0
//   100..159  (65535, 0)   texel 0, right, across the u wrap     error 1
//   160..219  (1, 0)       texel 1, same grey level              error 1
//   220..287  (0, 65535)   texel 255, across the v wrap          error 1
//   288..315  (6, 0)       texel 6, grey level 1                 error 6
//   316       rows 0..159 (40, 0), texel 40                      error 40
//             rows 160..199 and columns 317..319 (0, 32768),
//             texel 0 (v's high byte is lost), right             error 32768
// Column 320 and row 200 hold values that must not count.
void fill_hand_made(coord_grid &lattice, coord_grid &exact)
{
    for (int x = 0; x < GRID_COLUMNS; x++)
        for (int y = 0; y < GRID_ROWS; y++) {
            tex_coord l{0, 0};
            if (x >= VIEW_WIDTH || y >= VIEW_HEIGHT)
                l = tex_coord{77, 77};
            else if (x >= 316 && !(x == 316 && y < 160))
                l = tex_coord{0, 32768};
            else if (x == 316)
                l = tex_coord{40, 0};
            else if (x >= 288)
                l = tex_coord{6, 0};
            else if (x >= 220)
                l = tex_coord{0, 65535};
            else if (x >= 160)
                l = tex_coord{1, 0};
            else if (x >= 100)
                l = tex_coord{65535, 0};
            lattice.cell[x][y] = l;
            exact.cell[x][y] = tex_coord{0, 0};
        }
}

// 57,600 pixels (90 %) have an error of at most 1 and 63,360 (99 %) of at
// most 40, both exactly at the edge of their share.  A second frame with
// no error at all then halves the shares and moves every percentile.
TEST(Quality, HandMadeGridsCountEveryPixel)
{
    auto lattice = std::make_unique<coord_grid>();
    auto exact = std::make_unique<coord_grid>();
    auto totals = std::make_unique<quality_totals>();
    fill_hand_made(*lattice, *exact);
    clear_quality(*totals);

    add_quality_frame(*totals, *lattice, *exact);
    EXPECT_EQ(totals->frames, 1);
    EXPECT_EQ(totals->pixels, 64000);
    EXPECT_EQ(totals->wrong_texel, 12000 + 13600 + 5600 + 160);
    EXPECT_EQ(totals->wrong_grey, 13600 + 5600 + 160);
    EXPECT_EQ(totals->pixels_with_error[0], 20000);
    EXPECT_EQ(totals->pixels_with_error[1], 37600);
    EXPECT_EQ(totals->pixels_with_error[6], 5600);
    EXPECT_EQ(totals->pixels_with_error[40], 160);
    EXPECT_EQ(totals->pixels_with_error[32768], 40 + 3 * 200);
    EXPECT_EQ(quality_line("tunnel", *totals),
              "tunnel frames=1 wrong_texel=49.0000% wrong_grey=30.2500% p50=1 p90=1 p99=40");

    add_quality_frame(*totals, *exact, *exact);
    EXPECT_EQ(quality_line("planes", *totals),
              "planes frames=2 wrong_texel=24.5000% wrong_grey=15.1250% p50=0 p90=1 p99=6");
}

// The figures read the lattice grid as given: the same pair with the roles
// swapped has the same errors (they are symmetric) but other texel counts
// only where the texels differ, which here is nowhere new.
TEST(Quality, ClearStartsAgain)
{
    auto lattice = std::make_unique<coord_grid>();
    auto exact = std::make_unique<coord_grid>();
    auto totals = std::make_unique<quality_totals>();
    fill_hand_made(*lattice, *exact);
    clear_quality(*totals);
    add_quality_frame(*totals, *lattice, *exact);
    clear_quality(*totals);
    add_quality_frame(*totals, *exact, *lattice);
    EXPECT_EQ(quality_line("sphere", *totals),
              "sphere frames=1 wrong_texel=49.0000% wrong_grey=30.2500% p50=1 p90=1 p99=40");
}

} // namespace
