// The frame coloured and enlarged for --scale, --aspect and a resolution
// F7 chose: every window pixel is the colour of the frame pixel it lies
// over, and nothing outside the frame's part of the window is written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "demo/enlarge_frame.h"
#include "core/raylattice.h"

namespace {

const uint32_t GUARD = 0xA5A5A5A5;

// Colours whose every entry differs from the others and from GUARD; or
// the grey ramp, which is computed instead of looked up.
struct test_colours {
    screen_colours screen;
    const uint32_t *colour = screen.colour;
    explicit test_colours(bool grey_ramp = false)
    {
        uint32_t colour[256];
        for (int k = 0; k < 256; k++)
            colour[k] = grey_ramp ? (uint32_t)((k & 0xfc) | (k >> 6)) * 0x010101u : 0x5A000000u | (uint32_t)k * 0x010203u;
        set_screen_colours(screen, colour);
    }
};

TEST(EnlargeFrame, TheGreyRampIsToldFromOtherColours)
{
    EXPECT_TRUE(test_colours(true).screen.grey_ramp);
    EXPECT_FALSE(test_colours(false).screen.grey_ramp);
    uint32_t colour[256];
    memcpy(colour, test_colours(true).colour, sizeof colour);
    colour[255] = 0xffffff - 1;
    screen_colours almost;
    set_screen_colours(almost, colour);
    EXPECT_FALSE(almost.grey_ramp);
}

// A frame whose neighbouring pixels all differ.
struct test_frame {
    int width, height;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t *> rows;
    test_frame(int w, int h) : width(w), height(h), pixels(w * h)
    {
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++)
                pixels[y * w + x] = (uint8_t)(x * 7 + y * 31);
            rows.push_back(&pixels[y * w]);
        }
    }
};

// A window of the given rows and columns, with a guard column on the right
// of every row and a guard row below the last.
struct test_window {
    int width, height;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t *> rows;
    test_window(int w, int h) : width(w), height(h), pixels((w + 1) * (h + 1), GUARD)
    {
        for (int y = 0; y <= h; y++)
            rows.push_back(&pixels[y * (w + 1)]);
    }
};

// Window rows as hand-worked from the 4:3 rule: source row r covers
// window rows floor(r * 6N / 5) to floor((r + 1) * 6N / 5) - 1.
struct rows_case {
    int scale;
    bool aspect;
    std::vector<int> source_rows;  // of window rows 0, 1, ...
};

const rows_case rows_cases[] = {
    {1, false, {0, 1, 2, 3, 4, 5}},
    {3, false, {0, 0, 0, 1, 1, 1, 2}},
    {1, true, {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 9, 10}},
    {2, true, {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5}},
    {5, true, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2}},
};

TEST(EnlargeFrame, WindowRowsFollowTheRule)
{
    const test_colours colours;
    test_frame frame(VIEW_WIDTH, VIEW_HEIGHT);
    for (const rows_case &c : rows_cases) {
        test_window window(VIEW_WIDTH * c.scale, first_window_row(VIEW_HEIGHT, c.scale, 1, c.aspect));
        std::vector<uint32_t> row(window.width);
        enlarge_frame(frame.rows.data(), frame.width, frame.height, colours.screen, row.data(), window.rows.data(), 0,
                      c.scale, 1, c.aspect);
        for (size_t y = 0; y < c.source_rows.size(); y++)
            EXPECT_EQ(window.rows[y][0], colours.colour[frame.rows[c.source_rows[y]][0]])
                << "scale " << c.scale << (c.aspect ? " aspect" : "") << ", window row " << y;
    }
}

// Every pixel of every window size, against the inverse of the column and
// row rules (window column X shows frame column ceil((X + 1) K / F) - 1,
// row Y row ceil((Y + 1) 5K / 6F) - 1 with --aspect), for the frame, a
// frame of another size (the width not a multiple of the pixels looked up
// together) and one written at a column offset (the F6 box in the window's
// top-right corner); at whole scales F / K and at the uneven ones of a K
// that does not divide F.
struct picture_case {
    int width, height, left;
};

const picture_case picture_cases[] = {
    {VIEW_WIDTH, VIEW_HEIGHT, 0},
    {13, 7, 0},
    {21, 5, 40},
    {19, 3, 3},
    {70, 2, 1},
};

TEST(EnlargeFrame, EveryPixelIsItsSquareInItsColour)
{
    for (bool grey_ramp : {false, true})
    for (const picture_case &p : picture_cases) {
        const test_colours colours(grey_ramp);
        test_frame frame(p.width, p.height);
        for (int factor = 1; factor <= 8; factor++)
            for (int resolution : {1, 3, 6})
            for (bool aspect : {false, true}) {
                if (resolution > factor)
                    continue;
                const int height = first_window_row(p.height, factor, resolution, aspect);
                const int width = p.left + first_window_column(p.width, factor, resolution);
                test_window window(width, height);
                std::vector<uint32_t> row(width - p.left);
                enlarge_frame(frame.rows.data(), p.width, p.height, colours.screen, row.data(), window.rows.data(),
                              p.left, factor, resolution, aspect);
                int wrong = 0, guards = 0;
                for (int y = 0; y <= height; y++)
                    for (int x = 0; x <= width; x++) {
                        const uint32_t pixel = window.rows[y][x];
                        if (y == height || x < p.left || x == width) {
                            guards += pixel != GUARD;
                            continue;
                        }
                        const int source_y = aspect ? ((y + 1) * 5 * resolution - 1) / (6 * factor)
                                                    : ((y + 1) * resolution - 1) / factor;
                        const int source_x = ((x - p.left + 1) * resolution - 1) / factor;
                        wrong += pixel != colours.colour[frame.rows[source_y][source_x]];
                    }
                const std::string what = std::to_string(p.width) + "x" + std::to_string(p.height) + " at " +
                                         std::to_string(p.left) + ", factor " + std::to_string(factor) +
                                         " over resolution " + std::to_string(resolution) +
                                         (aspect ? " aspect" : "") + (grey_ramp ? ", grey ramp" : "");
                EXPECT_EQ(wrong, 0) << what;
                EXPECT_EQ(guards, 0) << what;
            }
    }
}

}  // namespace
