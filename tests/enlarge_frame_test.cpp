// The frame enlarged for --scale and --aspect: every window pixel is the
// frame pixel it lies over, and nothing outside the window is written.
#include <gtest/gtest.h>

#include <vector>

#include "demo/enlarge_frame.h"
#include "core/raylattice.h"

namespace {

const uint8_t GUARD = 0xA5;

// A frame whose neighbouring pixels all differ, and never equal GUARD.
struct test_frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(VIEW_WIDTH * VIEW_HEIGHT);
    std::vector<uint8_t *> rows;
    test_frame()
    {
        for (int y = 0; y < VIEW_HEIGHT; y++) {
            for (int x = 0; x < VIEW_WIDTH; x++) {
                uint8_t value = (uint8_t)(x * 7 + y * 31);
                pixels[y * VIEW_WIDTH + x] = value == GUARD ? 0 : value;
            }
            rows.push_back(&pixels[y * VIEW_WIDTH]);
        }
    }
};

// A window of the given rows and columns, with a guard column on the right
// of every row and a guard row below the last.
struct test_window {
    int width, height;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t *> rows;
    test_window(int w, int h) : width(w), height(h), pixels((w + 1) * (h + 1), GUARD)
    {
        for (int y = 0; y <= h; y++)
            rows.push_back(&pixels[y * (w + 1)]);
    }
    bool guards_intact() const
    {
        for (int y = 0; y <= height; y++)
            for (int x = (y < height ? width : 0); x <= width; x++)
                if (rows[y][x] != GUARD)
                    return false;
        return true;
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
    test_frame frame;
    for (const rows_case &c : rows_cases) {
        test_window window(VIEW_WIDTH * c.scale, first_window_row(VIEW_HEIGHT, c.scale, c.aspect));
        enlarge_frame(frame.rows.data(), window.rows.data(), c.scale, c.aspect);
        for (size_t y = 0; y < c.source_rows.size(); y++)
            EXPECT_EQ(window.rows[y][0], frame.rows[c.source_rows[y]][0])
                << "scale " << c.scale << (c.aspect ? " aspect" : "") << ", window row " << y;
    }
}

// Every pixel of every window size, against the inverse of the row rule:
// window row Y shows source row ceil((Y + 1) * 5 / 6N) - 1 with --aspect.
TEST(EnlargeFrame, EveryPixelIsItsSquare)
{
    test_frame frame;
    for (int scale = 1; scale <= 8; scale++)
        for (bool aspect : {false, true}) {
            const int height = aspect ? 240 * scale : 200 * scale;
            ASSERT_EQ(first_window_row(VIEW_HEIGHT, scale, aspect), height);
            test_window window(320 * scale, height);
            enlarge_frame(frame.rows.data(), window.rows.data(), scale, aspect);
            int wrong = 0;
            for (int y = 0; y < height; y++) {
                const int source_y = aspect ? ((y + 1) * 5 - 1) / (6 * scale) : y / scale;
                for (int x = 0; x < 320 * scale; x++)
                    wrong += window.rows[y][x] != frame.rows[source_y][x / scale];
            }
            EXPECT_EQ(wrong, 0) << "scale " << scale << (aspect ? " aspect" : "");
            EXPECT_TRUE(window.guards_intact()) << "scale " << scale << (aspect ? " aspect" : "");
        }
}

}  // namespace
