// The F6 box's frame rate over stretches of half a second.
#include <gtest/gtest.h>

#include "demo/frame_rate.h"

namespace {

TEST(FrameRate, holds_each_stretchs_rate_until_the_next_ends)
{
    const int64_t ms = 1000000, t0 = 5000 * ms;
    rate_meter meter = start_rate_meter(t0);
    for (int k = 1; k <= 35; k++)
        count_frame_shown(meter, t0 + 14 * k * ms);
    EXPECT_EQ(meter.rate, 0.0) << "35 frames by 490 ms: no stretch over yet";
    // The 36th frame ends the stretch, and the rate divides by the 504 ms really elapsed, not by
    // 500.
    count_frame_shown(meter, t0 + 504 * ms);
    EXPECT_DOUBLE_EQ(meter.rate, 36 / 0.504);
    for (int k = 1; k <= 4; k++) {
        count_frame_shown(meter, t0 + (504 + 100 * k) * ms);
        EXPECT_DOUBLE_EQ(meter.rate, 36 / 0.504) << "held while the next stretch lasts";
    }
    // Counting began again at 504 ms, so this fifth frame comes exactly 500 ms in, which already
    // ends the stretch: 5 / 0.5 = 10.
    count_frame_shown(meter, t0 + 1004 * ms);
    EXPECT_DOUBLE_EQ(meter.rate, 10.0);
}

}  // namespace
