// The summary of a run.
#include "demo/run_summary.h"

#include <cstdio>

int64_t run_end(const frame_schedule &schedule, bool paced, int64_t now)
{
    // After the last frame's next_frame_time, schedule.frame counts it, so
    // its deadline is the one of the frame after it.
    return paced ? frame_deadline(schedule, schedule.frame) : now;
}

std::string summary_line(long frames, int64_t nanoseconds)
{
    const double seconds = nanoseconds / 1e9;
    char line[128];
    std::snprintf(line, sizeof line, "raylattice: %ld %s in %.2f seconds, %.1f frames per second", frames,
                  frames == 1 ? "frame" : "frames", seconds, seconds > 0 ? frames / seconds : 0.0);
    return line;
}
