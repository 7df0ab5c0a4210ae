// The XOR texture, the grey palette, the composition of a frame from the
// grid and the lattice thumbnail, drawn into a plain array.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/composition.h"
#include "core/raylattice.h"

namespace {

const uint8_t UNTOUCHED = 0xA5;

class Composition : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One row past the frame, also handed over as row 200, catches a
        // write beyond pixel (319, 199) or into a row 200.
        memset(frame, UNTOUCHED, sizeof frame);
        for (int y = 0; y <= VIEW_HEIGHT; y++)
            rows[y] = frame[y];
    }

    // Every cell, column 320 and row 200 included, from a fixed seed.
    void fill_grid_randomly(unsigned seed)
    {
        std::mt19937 random(seed);
        for (int x = 0; x < GRID_COLUMNS; x++)
            for (int y = 0; y < GRID_ROWS; y++)
                grid.cell[x][y] = tex_coord{(uint16_t)random(), (uint16_t)random()};
    }

    void draw_thumbnail_into_frame()
    {
        draw_thumbnail_of(grid, [this](int x, int y, int colour) {
            ASSERT_TRUE(x >= 0 && x < 40 && y >= 0 && y < 25) << x << "," << y;
            frame[y][x] = (uint8_t)colour;
        });
    }

    coord_grid grid{};
    uint8_t frame[VIEW_HEIGHT + 1][VIEW_WIDTH];
    uint8_t *rows[VIEW_HEIGHT + 1];
};

// The texel of (u, v) worked out the long way: only v's low byte survives
// as the row, u carries into it, all modulo 65536.
uint8_t expected_texel(tex_coord c)
{
    const unsigned index = ((c.v & 0xFFu) * 256u + c.u) % 65536u;
    return (uint8_t)((index >> 8) ^ (index & 0xFF));
}

TEST_F(Composition, TextureHoldsRowXorColumn)
{
    for (int row = 0; row < 256; row++)
        for (int column = 0; column < 256; column++)
            ASSERT_EQ(texture.texel[row * 256 + column], row ^ column) << row << "," << column;
}

TEST_F(Composition, PaletteIsSixtyFourGreyLevels)
{
    struct entry {
        int first, last, level;
    };
    for (const entry &e : {entry{0, 3, 0}, entry{4, 7, 1}, entry{128, 131, 32}, entry{252, 255, 63}})
        for (int k = e.first; k <= e.last; k++) {
            EXPECT_EQ(grey_palette.colour[k].r, e.level) << "entry " << k;
            EXPECT_EQ(grey_palette.colour[k].g, e.level) << "entry " << k;
            EXPECT_EQ(grey_palette.colour[k].b, e.level) << "entry " << k;
        }
    for (int k = 1; k < 256; k++)
        EXPECT_LE(grey_palette.colour[k - 1].r, grey_palette.colour[k].r) << "entry " << k;
}

struct index_case {
    const char *name;
    uint16_t u, v;
    unsigned index;
    uint8_t texel;
};

class TexelIndex : public Composition, public ::testing::WithParamInterface<index_case> {};

TEST_P(TexelIndex, LooksUpTheIndexedByte)
{
    const index_case &c = GetParam();
    EXPECT_EQ(texture.texel[c.index], c.texel);
    EXPECT_EQ(texel(tex_coord{c.u, c.v}), c.texel);
}

const index_case index_cases[] = {
    {"Plain", 5, 3, 773, 6},
    {"UHighByteMovesToRow1", 256, 0, 256, 1},
    {"UMinus1", 65535, 0, 65535, 0},
    {"VHighByteLost", 5, 256, 5, 5},
    {"VMinus1", 0, 65535, 65280, 255},
    {"UCarriesPastTheEnd", 300, 255, 44, 44},
    {"LastTexel", 255, 255, 65535, 0},
};

INSTANTIATE_TEST_SUITE_P(Examples, TexelIndex, ::testing::ValuesIn(index_cases),
                         [](const ::testing::TestParamInfo<index_case> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(Composition, EveryPixelTakesTheTexelOfItsCell)
{
    fill_grid_randomly(1);
    compose_grid(grid, rows);
    for (int y = 0; y < VIEW_HEIGHT; y++)
        for (int x = 0; x < VIEW_WIDTH; x++)
            ASSERT_EQ(frame[y][x], expected_texel(grid.cell[x][y])) << x << "," << y;
    for (int x = 0; x < VIEW_WIDTH; x++)
        ASSERT_EQ(frame[VIEW_HEIGHT][x], UNTOUCHED) << "written below the frame at " << x;
}

TEST_F(Composition, EdgeColumnAndRowOfTheGridAreNotShown)
{
    fill_grid_randomly(2);
    compose_grid(grid, rows);
    draw_thumbnail_into_frame();
    uint8_t first[VIEW_HEIGHT][VIEW_WIDTH];
    memcpy(first, frame, sizeof first);

    for (int y = 0; y < GRID_ROWS; y++)
        grid.cell[VIEW_WIDTH][y] = tex_coord{(uint16_t)(grid.cell[VIEW_WIDTH][y].u + 77), 9};
    for (int x = 0; x < GRID_COLUMNS; x++)
        grid.cell[x][VIEW_HEIGHT] = tex_coord{13, (uint16_t)(grid.cell[x][VIEW_HEIGHT].v + 1)};
    compose_grid(grid, rows);
    draw_thumbnail_into_frame();
    EXPECT_EQ(0, memcmp(first, frame, sizeof first));
}

// The thumbnail reads the grid, not the buffer, so dot (i, j) shows the
// composed pixel (8i, 8j) even where that pixel lies under the thumbnail.
TEST_F(Composition, ThumbnailSamplesEveryEighthPixel)
{
    fill_grid_randomly(3);
    compose_grid(grid, rows);
    uint8_t composed[VIEW_HEIGHT][VIEW_WIDTH];
    memcpy(composed, frame, sizeof composed);

    int dots = 0;
    bool seen[25][40] = {};
    draw_thumbnail_of(grid, [&](int x, int y, int colour) {
        ASSERT_TRUE(x >= 0 && x < 40 && y >= 0 && y < 25) << x << "," << y;
        EXPECT_FALSE(seen[y][x]) << "dot " << x << "," << y << " drawn twice";
        seen[y][x] = true;
        dots++;
        frame[y][x] = (uint8_t)colour;
    });
    EXPECT_EQ(dots, 1000);

    for (int j = 0; j < 25; j++)
        for (int i = 0; i < 40; i++)
            ASSERT_EQ(frame[j][i], composed[8 * j][8 * i]) << "dot " << i << "," << j;
    EXPECT_EQ(frame[0][0], composed[0][0]);
    EXPECT_EQ(frame[24][39], composed[192][312]);
    EXPECT_EQ(frame[3][4], composed[24][32]); // a source pixel inside the thumbnail

    // Outside its 40 x 25 corner the frame is as composed.
    for (int y = 0; y < VIEW_HEIGHT; y++)
        for (int x = 0; x < VIEW_WIDTH; x++)
            if (x >= 40 || y >= 25) {
                ASSERT_EQ(frame[y][x], composed[y][x]) << x << "," << y;
            }
}

TEST_F(Composition, AllZeroGridGivesABlackFrame)
{
    compose_grid(grid, rows);
    draw_thumbnail_into_frame();
    for (int y = 0; y < VIEW_HEIGHT; y++)
        for (int x = 0; x < VIEW_WIDTH; x++)
            ASSERT_EQ(frame[y][x], 0) << x << "," << y;
    EXPECT_EQ(grey_palette.colour[0].r + grey_palette.colour[0].g + grey_palette.colour[0].b, 0);
}

// A new frame leaves nothing of the one before.
TEST_F(Composition, EachFrameOverwritesTheLast)
{
    fill_grid_randomly(5);
    compose_grid(grid, rows);
    draw_thumbnail_into_frame();
    grid = coord_grid{};
    compose_grid(grid, rows);
    for (int y = 0; y < VIEW_HEIGHT; y++)
        for (int x = 0; x < VIEW_WIDTH; x++)
            ASSERT_EQ(frame[y][x], 0) << x << "," << y;
}

} // namespace
