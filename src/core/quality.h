// The quality figures of the lattice picture against the exact one, summed
// over the frames of one scene.  They take the two grids as arguments and
// do not care which fill made the lattice grid.
#pragma once

#include <cstdint>
#include <string>

#include "core/raylattice.h"

// The largest coordinate error: |(int16_t)d| for d = 32,768.
enum { MAX_COORD_ERROR = 32768 };

struct quality_totals {
    long frames;
    int64_t pixels;
    int64_t wrong_texel;  // pixels whose texel differs
    int64_t wrong_grey;   // pixels whose grey level (texel >> 2) differs
    int64_t pixels_with_error[MAX_COORD_ERROR + 1];  // by coordinate error
};

void clear_quality(quality_totals &totals);

// Adds one frame: the visible cells of the lattice picture's grid (320 x
// 200 at resolution 1) against the exact cells of the same frame.
void add_quality_frame(quality_totals &totals, const coord_grid &lattice, const coord_grid &exact);

// The smallest e such that at least ceil(k / 100 * total) of the total
// pixels have an error <= e, counts[e] pixels having error e, for e from 0
// to last.  k from 1 to 100; 0 when total is 0.
int error_percentile(const int64_t *counts, int last, int64_t total, int k);

// 100 * part / whole rounded to four decimals, half up, e.g. "87.4734";
// "0.0000" when whole is 0.
std::string percent_4(int64_t part, int64_t whole);

// "tunnel frames=60 wrong_texel=87.4734% wrong_grey=55.8326% p50=2 p90=11 p99=135"
std::string quality_line(const char *scene_name, const quality_totals &totals);
