// The pacing of the frame loop at a fixed number of frames per second.
//
// Frame k of a run is shown at start + k / fps seconds.  Each deadline is
// computed from the start, never by adding a rounded period to the last
// one, so the rate does not drift however long the run.  A frame ready
// only after its deadline is shown at once and the schedule starts again
// from that moment: late frames are not followed by a burst of catch-up
// frames.
//
// Times are nanoseconds on CLOCK_MONOTONIC.  The schedule itself is pure
// arithmetic; only monotonic_now and sleep_until touch the clock.
#pragma once

#include <cstdint>

struct frame_schedule {
    int64_t start;    // when frame 0 of the current stretch is due
    int64_t frame;    // the next frame to show, counted from start
    int fps;          // 1 or more
};

frame_schedule start_schedule(int64_t now, int fps);

// start + frame / fps seconds, rounded down to the nanosecond.
int64_t frame_deadline(const frame_schedule &schedule, int64_t frame);

// When to show the next frame, which is ready at `now`: its deadline, or
// `now` itself when the deadline has passed, in which case the schedule
// restarts with that frame due now.  Call once per frame, then show the
// frame no earlier than the time returned.
int64_t next_frame_time(frame_schedule &schedule, int64_t now);

int64_t monotonic_now();

// Sleeps until `when` on CLOCK_MONOTONIC; a signal does not cut it short.
void sleep_until(int64_t when);
