// The F6 box's frame rate.
#include "demo/frame_rate.h"

// Counts frames until a stretch reaches RATE_STRETCH, then divides by its real length: 36 frames
// in 600 ms give 60.0.
rate_meter start_rate_meter(int64_t now)
{
    return rate_meter{now, 0, 0.0};
}

void count_frame_shown(rate_meter &meter, int64_t now)
{
    meter.frames++;
    const int64_t elapsed = now - meter.since;
    if (elapsed < RATE_STRETCH)
        return;
    meter.rate = meter.frames * 1e9 / (double)elapsed;
    meter.since = now;
    meter.frames = 0;
}
