// The resolutions F7 goes through in a window of a fixed size.  The window
// is the frame times the scale, factor = K * scale times 320 x 200; to keep
// its size, K must divide the factor, so F7 goes through the divisors of
// the factor (those up to MAX_SHOWN_RESOLUTION) from the smallest, each
// frame pixel then a factor / K square: at factor 6, K = 1, 2, 3, 6 and
// back to 1, as squares of 6, 3, 2 and 1 window pixels.
#pragma once

// The resolution after `resolution` in a window of `factor`: the next
// divisor of the factor up to MAX_SHOWN_RESOLUTION, or 1 after the last.
int next_resolution(int resolution, int factor);

// The largest resolution F7 reaches in a window of `factor`.
int largest_resolution(int factor);
