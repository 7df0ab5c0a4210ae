// The frame schedule and the monotonic clock it runs on.
#include "demo/frame_pacing.h"

#include <cerrno>
#include <ctime>

static const int64_t NANOSECONDS = 1000000000;

frame_schedule start_schedule(int64_t now, int fps)
{
    return frame_schedule{now, 0, fps};
}

// frame * 10^9 / fps split into whole seconds and the rest, so that the
// product cannot overflow for any frame a run reaches (frame * 10^9 would
// pass 2^63 after about 106 days at 1000 frames per second).
int64_t frame_deadline(const frame_schedule &schedule, int64_t frame)
{
    const int64_t seconds = frame / schedule.fps;
    const int64_t rest = frame % schedule.fps;
    return schedule.start + seconds * NANOSECONDS + rest * NANOSECONDS / schedule.fps;
}

int64_t next_frame_time(frame_schedule &schedule, int64_t now)
{
    int64_t due = frame_deadline(schedule, schedule.frame);
    if (now > due) {
        schedule.start = now;
        schedule.frame = 0;
        due = now;
    }
    schedule.frame++;
    return due;
}

int64_t monotonic_now()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * NANOSECONDS + t.tv_nsec;
}

void sleep_until(int64_t when)
{
    struct timespec t;
    t.tv_sec = (time_t)(when / NANOSECONDS);
    t.tv_nsec = (long)(when % NANOSECONDS);
    // clock_nanosleep returns the error instead of setting errno; with an
    // absolute time a restart after EINTR still wakes at the same moment.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}
