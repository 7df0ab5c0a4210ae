// The frame rate the F6 box shows: the frames shown over the last half
// second or more, so that the figure holds still long enough to be read.
// Times are nanoseconds on CLOCK_MONOTONIC, passed in.
#pragma once

#include <cstdint>

struct rate_meter {
    int64_t since;   // the start of the stretch being counted
    long frames;     // frames shown in it
    double rate;     // frames per second of the last stretch; 0 before one ends
};

// Stretches of half a second.
inline constexpr int64_t RATE_STRETCH = 500000000;

rate_meter start_rate_meter(int64_t now);

// A frame shown at `now`; a stretch that has lasted RATE_STRETCH ends with
// it, and its rate is the one shown until the next ends.
void count_frame_shown(rate_meter &meter, int64_t now);
