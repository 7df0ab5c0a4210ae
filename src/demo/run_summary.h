// The line the demo prints when its run ends: the frames shown, the
// seconds they took and the frame rate.
#pragma once

#include <cstdint>
#include <string>

#include "demo/frame_pacing.h"

// When the run's last frame ended, in nanoseconds on the monotonic clock.
// Paced, a frame lasts until the next is due, so the last ends a period
// after it was shown, when the frame after it would have been due; unpaced,
// it ends when the loop ends, now.
int64_t run_end(const frame_schedule &schedule, bool paced, int64_t now);

// "raylattice: 3 frames in 3.00 seconds, 1.0 frames per second", for
// frames shown over the nanoseconds from the start of the first to the
// end of the last; "1 frame" for one.  The rate is 0.0 when no time went by.
std::string summary_line(long frames, int64_t nanoseconds);
