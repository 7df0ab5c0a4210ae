// F12's saved frames: the PNG of the frame in its view, under a name that
// never replaces a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/frame_loop.h"
#include "core/views.h"
#include "demo/save_frame.h"
#include "png_file.h"
#include "temp_folder.h"
#include "test_support.h"

namespace {

// An ASSERT in a helper returns from the helper alone, so after a failed open the calling test
// goes on. Empty text still creates the file, which is enough to take a name.
void write_file(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fputs(text.c_str(), f);
    fclose(f);
}

// Try 1 has no suffix and try n after it adds "-n", so the second name for frame 1234 ends in -2
// and no name ends in -1.
TEST(SavedFrameName, numbers_the_tries_after_the_first)
{
    EXPECT_EQ(saved_frame_name(0, 1), "raylattice-0.png");
    EXPECT_EQ(saved_frame_name(1234, 1), "raylattice-1234.png");
    EXPECT_EQ(saved_frame_name(1234, 2), "raylattice-1234-2.png");
    EXPECT_EQ(saved_frame_name(7, 10), "raylattice-7-10.png");
}

struct view_case {
    const char *name;
    int view;
    int colours;
    // Two entries and their 8-bit colours as the window shows them.
    int entry[2];
    // Indexed like entry: rgb[i] is the red, green and blue of palette entry entry[i].
    uint8_t rgb[2][3];
};

const view_case view_cases[] = {
    {"lattice", VIEW_LATTICE, 256, {4, 255}, {{4, 4, 4}, {255, 255, 255}}},
    {"exact", VIEW_EXACT, 256, {128, 255}, {{130, 130, 130}, {255, 255, 255}}},
    // Medium error is (63, 60, 0): 60 shows as 243, not 60 * 255 / 63.
    {"error", VIEW_ERROR, 8, {3, 4}, {{255, 243, 0}, {255, 0, 0}}},
};

TEST(SaveFrame, writes_the_frame_in_its_view_as_an_indexed_png)
{
    for (const view_case &c : view_cases) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        auto run = fresh_run();
        run->view = c.view;
        // Static, so one buffer serves all the cases; each case's steps draw over what the case
        // before left in it.
        static test_frame frame;
        for (int k = 0; k < 3; k++)
            step_frame(*run, frame.rows);
        std::string saved, error;
        ASSERT_TRUE(save_frame(folder.path, frame.rows, c.view, 2, saved, error)) << error;
        EXPECT_EQ(saved, "raylattice-2.png");
        const decoded_png png = read_png(folder / saved);
        EXPECT_EQ(png.width, VIEW_WIDTH);
        EXPECT_EQ(png.height, VIEW_HEIGHT);
        EXPECT_EQ(png.bit_depth, 8);
        EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
        // Three bytes per palette entry: 768 for 256 colours, 24 for the error view's 8. This must
        // stop the test on a mismatch, because the loop below indexes by entry.
        ASSERT_EQ(png.colours.size(), 3u * c.colours);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_EQ(png.colours[3 * c.entry[i] + j], c.rgb[i][j]) << "entry " << c.entry[i];
        // Reads as many bytes of the frame as the PNG decoded to, in one run from the first pixel,
        // so the frame's rows must lie back to back.
        EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), &frame.pixels[0][0]));
    }
}

// At resolution 2 the whole 640 x 400 frame, every row of it (a frame of
// distinct rows, so that a row saved twice or cut short shows).
TEST(SaveFrame, writes_the_whole_frame_at_its_resolution)
{
    temp_folder folder;
    const int width = 2 * VIEW_WIDTH, height = 2 * VIEW_HEIGHT;
    std::vector<uint8_t> pixels((size_t)width * height);
    std::vector<const uint8_t *> rows;
    for (int y = 0; y < height; y++) {
        // Row y starts at 3y modulo 256: row 0 runs 0, 1, 2 and row 1 runs 3, 4, 5, so
        // neighbouring rows differ.
        for (int x = 0; x < width; x++)
            pixels[(size_t)y * width + x] = (uint8_t)(x + 3 * y);
        // These pointers stay valid because pixels got its full size above and is not resized.
        rows.push_back(&pixels[(size_t)y * width]);
    }
    std::string saved, error;
    ASSERT_TRUE(save_frame(folder.path, rows.data(), VIEW_LATTICE, 5, saved, error, 2)) << error;
    const decoded_png png = read_png(folder / saved);
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    // Vector equality compares the sizes too, so missing or extra rows fail here.
    EXPECT_TRUE(png.pixels == pixels);
}

TEST(SaveFrame, never_replaces_a_file)
{
    temp_folder folder;
    static test_frame frame;
    // Tries 1 and 3 are taken beforehand. The first save gets 2; the next finds 1, 2 and 3 taken
    // and gets 4; the last gets 5, so a gap is filled and earlier saves count as taken.
    write_file(folder / "raylattice-7.png", "kept");
    write_file(folder / "raylattice-7-3.png", "kept too");
    std::string saved, error;
    for (const char *expected : {"raylattice-7-2.png", "raylattice-7-4.png", "raylattice-7-5.png"}) {
        ASSERT_TRUE(save_frame(folder.path, frame.rows, VIEW_LATTICE, 7, saved, error)) << error;
        EXPECT_EQ(saved, expected);
        EXPECT_EQ(read_png(folder / saved).width, VIEW_WIDTH);
    }
    EXPECT_EQ(file_bytes(folder / "raylattice-7.png"), "kept");
    EXPECT_EQ(file_bytes(folder / "raylattice-7-3.png"), "kept too");
}

TEST(SaveFrame, gives_one_line_and_leaves_no_file_when_it_cannot_write)
{
    temp_folder folder;
    static test_frame frame;
    std::string saved, error;
    // A missing folder is a different failure from a taken name: the error gives the first name
    // and the system's reason.
    EXPECT_FALSE(save_frame(folder / "missing", frame.rows, VIEW_LATTICE, 12, saved, error));
    EXPECT_EQ(error, "cannot write raylattice-12.png: No such file or directory");

    // Takes every name a save of frame 12 may try, from raylattice-12.png to
    // raylattice-12-1000.png.
    for (int attempt = 1; attempt <= MAX_SAVE_ATTEMPTS; attempt++)
        write_file(folder / saved_frame_name(12, attempt), "");
    EXPECT_FALSE(save_frame(folder.path, frame.rows, VIEW_LATTICE, 12, saved, error));
    EXPECT_EQ(error, "cannot save frame 12: raylattice-12-1000.png and the 999 names before it are taken");
    // The count is still that of the files made above, so the failed save left nothing extra
    // behind.
    EXPECT_EQ(folder.names().size(), (size_t)MAX_SAVE_ATTEMPTS);
}

}  // namespace
