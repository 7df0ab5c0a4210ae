// The frame schedule, run against made-up clocks: nothing here sleeps.
#include <gtest/gtest.h>

#include <vector>

#include "demo/frame_pacing.h"

namespace {

const int64_t SECOND = 1000000000;

struct deadline_case {
    int fps;
    int64_t frame;
    int64_t offset;  // frame * 10^9 / fps, rounded down, worked out by hand
};

const deadline_case deadline_cases[] = {
    {70, 0, 0},
    {70, 1, 14285714},
    {70, 2, 28571428},
    {70, 69, 985714285},
    {70, 70, SECOND},
    {70, 71, SECOND + 14285714},
    {70, 1000000, 14285714285714},
    {1, 5, 5 * SECOND},
    {3, 1, 333333333},
    {3, 2, 666666666},
    {1000, 1, 1000000},
    {1000, 999, 999000000},
    // Past the frame where frame * 10^9 would overflow 64 bits.
    {1000, 10000000000LL, 10000000 * SECOND},
    {70, 70000000001LL, 1000000000 * SECOND + 14285714},
};

TEST(FramePacing, DeadlineOfFrameK)
{
    const int64_t start = 123456789012345;
    for (const deadline_case &c : deadline_cases) {
        const frame_schedule s = start_schedule(start, c.fps);
        EXPECT_EQ(frame_deadline(s, c.frame), start + c.offset)
            << "frame " << c.frame << " at " << c.fps << " fps";
    }
}

// A loop whose frames are always ready early is shown exactly on the
// deadlines: frame k at start + k / fps, however many frames have passed.
TEST(FramePacing, DoesNotDriftOverAMillionFrames)
{
    const int fps_values[] = {1, 3, 60, 70, 144, 1000};
    const int64_t work = 100000;  // each frame is ready 0.1 ms after the last was shown
    for (int fps : fps_values) {
        const int64_t start = 5 * SECOND;
        frame_schedule s = start_schedule(start, fps);
        int64_t previous = start - work;
        for (int64_t k = 0; k < 1000000; k++) {
            const int64_t shown = next_frame_time(s, previous + work);
            ASSERT_GT(shown, previous) << fps << " fps, frame " << k;
            ASSERT_LE(shown - previous, SECOND / fps + 1) << fps << " fps, frame " << k;
            previous = shown;
        }
        // Frame 999999 is due 999999 / fps seconds after the start.
        EXPECT_EQ(previous, start + (int64_t)((__int128)999999 * SECOND / fps)) << fps << " fps";
        EXPECT_EQ(s.start, start) << fps << " fps: the schedule restarted";
    }
}

const int64_t MS = 1000000;

struct step {
    int64_t ready;  // when the frame is ready
    int64_t shown;  // when it is to be shown
};

struct late_case {
    const char *name;
    std::vector<step> steps;  // at 100 fps: 10 ms a frame, from 0
};

const late_case late_cases[] = {
    {"on time", {{0, 0}, {3 * MS, 10 * MS}, {12 * MS, 20 * MS}, {20 * MS, 30 * MS}, {29 * MS, 40 * MS}}},
    {"ready at the deadline is on time", {{0, 0}, {10 * MS, 10 * MS}, {20 * MS, 20 * MS}}},
    {"late by a nanosecond", {{0, 0}, {3 * MS, 10 * MS}, {20 * MS + 1, 20 * MS + 1}, {21 * MS, 30 * MS + 1}}},
    // Frame 2 is ready 15 ms late: shown at once, and the next frames
    // follow it at 10 ms steps instead of catching up.
    {"one late frame", {{0, 0}, {2 * MS, 10 * MS}, {35 * MS, 35 * MS}, {36 * MS, 45 * MS},
                        {46 * MS, 55 * MS}, {58 * MS, 65 * MS}}},
    {"late again after a restart", {{0, 0}, {25 * MS, 25 * MS}, {40 * MS, 40 * MS}, {41 * MS, 50 * MS}}},
    {"every frame slower than the period", {{0, 0}, {14 * MS, 14 * MS}, {28 * MS, 28 * MS}, {42 * MS, 42 * MS}}},
    // A frame long overdue, as after the process was stopped for a while.
    {"a stop of an hour", {{0, 0}, {3600000 * MS, 3600000 * MS}, {3600001 * MS, 3600010 * MS}}},
};

TEST(FramePacing, LateFrameRestartsTheSchedule)
{
    for (const late_case &c : late_cases) {
        frame_schedule s = start_schedule(0, 100);
        for (size_t i = 0; i < c.steps.size(); i++)
            EXPECT_EQ(next_frame_time(s, c.steps[i].ready), c.steps[i].shown)
                << c.name << ", frame " << i;
    }
}

// The clock really is monotonic, and a sleep to a moment already past
// returns at once.
TEST(FramePacing, SleepUntilThePastReturns)
{
    const int64_t before = monotonic_now();
    sleep_until(before - SECOND);
    sleep_until(0);
    EXPECT_GE(monotonic_now(), before);
}

}  // namespace
