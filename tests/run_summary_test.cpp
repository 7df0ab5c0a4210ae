// The summary line of a run: paced, the frames over the periods they were
// shown for; unpaced, over the time they took; "1 frame" for one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "demo/frame_pacing.h"
#include "demo/run_summary.h"

namespace {

const int64_t SECOND = 1000000000;

// A paced run whose frames are ready at the given times (after start),
// shown at the times the schedule gives; the summary as the demo prints it.
std::string paced_summary(int fps, const std::vector<int64_t> &ready)
{
    const int64_t start = 5 * SECOND;
    frame_schedule schedule = start_schedule(start, fps);
    int64_t shown = start;
    for (int64_t at : ready)
        shown = next_frame_time(schedule, start + at);
    return summary_line((long)ready.size(), run_end(schedule, true, shown) - start);
}

TEST(RunSummary, PacedRunsCountWholePeriods)
{
    // Frames ready at once: shown at 0, 1 and 2 s, the last until 3 s.
    EXPECT_EQ(paced_summary(1, {0, 1000, 2000}), "raylattice: 3 frames in 3.00 seconds, 1.0 frames per second");
    EXPECT_EQ(paced_summary(1, {0}), "raylattice: 1 frame in 1.00 seconds, 1.0 frames per second");
    EXPECT_EQ(paced_summary(70, std::vector<int64_t>(350, 0)),
              "raylattice: 350 frames in 5.00 seconds, 70.0 frames per second");
    // The second frame is ready only at 2.5 s: shown then, the schedule
    // starts again from it, and the third is due at 3.5 s, shown until 4.5.
    EXPECT_EQ(paced_summary(1, {0, 2500 * 1000000LL, 2600 * 1000000LL}),
              "raylattice: 3 frames in 4.50 seconds, 0.7 frames per second");
}

TEST(RunSummary, UnpacedRunsCountTheTimeTheyTook)
{
    const frame_schedule unused = start_schedule(0, 1);
    EXPECT_EQ(run_end(unused, false, 1234), 1234);
    EXPECT_EQ(summary_line(2000, SECOND / 2), "raylattice: 2000 frames in 0.50 seconds, 4000.0 frames per second");
    EXPECT_EQ(summary_line(1, SECOND / 4), "raylattice: 1 frame in 0.25 seconds, 4.0 frames per second");
    EXPECT_EQ(summary_line(1, 0), "raylattice: 1 frame in 0.00 seconds, 0.0 frames per second");
}

} // namespace
