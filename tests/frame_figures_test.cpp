// The F6 box's lines, and the widest figures still fitting them whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/frame_figures.h"

namespace {

// Formats fixed sets of frame figures into text lines and compares them with the expected text,
// each case carrying its own frame rate and pause state.
struct box_case {
    const char *name;
    frame_figures figures;
    double fps;
    bool paused;
    std::vector<std::string> lines;
};

// 70.04 prints as 70.0, and 91.6594 appears in no expected line. The second case's longest line,
// the p50/p90/p99 one, has 31 characters.
const box_case box_cases[] = {
    {"running, the demo's fill",
     {1234, "tunnel", VIEW_LATTICE, FILL_DEMO, DEFAULT_REFINE, 1066, "91.6594", "62.6234", 2, 9, 102},
     70.04,
     false,
     {"frame 1234 tunnel", "view lattice", "fill demo, T 32", "rays 1066", "wrong grey 62.6234%",
      "p50 2  p90 9  p99 102", "70.0 frames/s"}},
    {"paused, the sharp fill without refinement, the widest figures",
     {2147483647L, "planes", VIEW_ERROR, FILL_SHARP, REFINE_NONE, 64000, "100.0000", "100.0000", 32768, 32768,
      32768},
     99999.9,
     true,
     {"frame 2147483647 planes", "view error", "fill sharp, T none", "rays 64000", "wrong grey 100.0000%",
      "p50 32768  p90 32768  p99 32768", "99999.9 frames/s, paused"}},
};

TEST(FigureBox, lines_of_the_frame)
{
    for (const box_case &c : box_cases) {
        SCOPED_TRACE(c.name);
        figure_box box;
        figure_box_lines(c.figures, c.fps, c.paused, box);
        // Must stop the test on a mismatch, since the loop below indexes c.lines by box.lines.
        ASSERT_EQ(box.lines, (int)c.lines.size());
        for (int k = 0; k < box.lines; k++) {
            EXPECT_EQ(box.line[k], c.lines[k]);
            // strlen leaves out the terminating null, so the limit counts visible characters only.
            EXPECT_LE(strlen(box.line[k]), (size_t)FIGURE_LINE_CHARS);
        }
    }
}

}  // namespace
