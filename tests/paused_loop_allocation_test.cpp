// The paused loop allocates nothing either: live frames, a pause, steps
// back through the history and forward again, keys acting on the frame
// shown, and the F6 figures of every frame drawn.
#include <gtest/gtest.h>

#include <memory>

#include "allocation_counter.h"
#include "core/frame_figures.h"
#include "core/paused_loop.h"
#include "test_support.h"

namespace {

TEST(PausedLoopAllocation, PollsAllocateNothing)
{
    std::unique_ptr<paused_loop> loop(new paused_loop);
    std::unique_ptr<quality_totals> counts(new quality_totals);
    std::unique_ptr<test_frame> frame(new test_frame);
    auto run = fresh_run();
    run->exact_every_frame = true;
    const key_mask none = 0, space = KEY_BIT_SPACE, back = KEY_BIT_LEFT, forward = KEY_BIT_RIGHT,
                   view = KEY_BIT_F4, planes = KEY_BIT_F3;
    const key_mask session[] = {none, none, none, space, none, back, none, back, none, view, none, forward,
                                none, forward, none, planes, none, forward, space, none, none};
    start_paused_loop(*loop);
    draw_next_frame(*loop, *run, frame->rows);
    int64_t now = 0;
    long figures_shown = 0;
    start_counting_allocations();
    for (int lap = 0; lap < 20; lap++)
        for (const key_mask keys : session) {
            now += 14000000;
            if (after_poll(*loop, *run, keys, now, frame->rows).drawn) {
                frame_figures figures;
                figure_box box;
                measure_frame(figures, *counts, *run, loop->shown, loop->rays);
                figure_box_lines(figures, 70.0, loop->pause.paused, box);
                figures_shown += box.lines;
            }
        }
    const allocation_counts allocations = stop_counting_allocations();
    EXPECT_EQ(allocations.new_calls, 0);
    EXPECT_EQ(allocations.malloc_calls, 0);
    EXPECT_GT(figures_shown, 0);
}

}  // namespace
