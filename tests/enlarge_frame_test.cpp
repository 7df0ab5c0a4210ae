// The frame coloured and enlarged for --scale and --aspect: every window
// pixel is the colour of the frame pixel it lies over, and nothing outside
// the frame's part of the window is written.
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
        test_window window(VIEW_WIDTH * c.scale, first_window_row(VIEW_HEIGHT, c.scale, c.aspect));
        std::vector<uint32_t> row(window.width);
        enlarge_frame(frame.rows.data(), frame.width, frame.height, colours.screen, row.data(), window.rows.data(), 0,
                      c.scale, c.aspect);
        for (size_t y = 0; y < c.source_rows.size(); y++)
            EXPECT_EQ(window.rows[y][0], colours.colour[frame.rows[c.source_rows[y]][0]])
                << "scale " << c.scale << (c.aspect ? " aspect" : "") << ", window row " << y;
    }
}

// Every pixel of every window size, against the inverse of the row rule
// (window row Y shows source row ceil((Y + 1) * 5 / 6N) - 1 with
// --aspect), for the frame, a frame of another size (the width not a
// multiple of the eight pixels looked up together) and one written at a
// column offset (the F6 box in the window's top-right corner).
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
        for (int scale = 1; scale <= 8; scale++)
            for (bool aspect : {false, true}) {
                const int height = first_window_row(p.height, scale, aspect);
                const int width = p.left + p.width * scale;
                test_window window(width, height);
                std::vector<uint32_t> row(p.width * scale);
                enlarge_frame(frame.rows.data(), p.width, p.height, colours.screen, row.data(), window.rows.data(),
                              p.left, scale, aspect);
                int wrong = 0, guards = 0;
                for (int y = 0; y <= height; y++)
                    for (int x = 0; x <= width; x++) {
                        const uint32_t pixel = window.rows[y][x];
                        if (y == height || x < p.left || x == width) {
                            guards += pixel != GUARD;
                            continue;
                        }
                        const int source_y = aspect ? ((y + 1) * 5 - 1) / (6 * scale) : y / scale;
                        wrong += pixel != colours.colour[frame.rows[source_y][(x - p.left) / scale]];
                    }
                const std::string what = std::to_string(p.width) + "x" + std::to_string(p.height) + " at " +
                                         std::to_string(p.left) + ", scale " + std::to_string(scale) +
                                         (aspect ? " aspect" : "") + (grey_ramp ? ", grey ramp" : "");
                EXPECT_EQ(wrong, 0) << what;
                EXPECT_EQ(guards, 0) << what;
            }
    }
}

}  // namespace
