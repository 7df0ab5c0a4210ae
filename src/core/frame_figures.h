// The figures of one frame: its number, scene, view, fill and T, the rays
// it cast and its quality against its own exact view, as --quality counts
// them over many frames (core/quality.h).  The recorder's --quality-frames
// prints them as one line; the demo's F6 box shows them as a few.
#pragma once

#include <cstdint>

#include "core/quality.h"
#include "core/run_state.h"

struct frame_figures {
    long frame;               // counted from 0, as the recorder's --frame
    const char *scene;        // "tunnel", "sphere" or "planes"
    int view, fill, threshold;
    long rays;                // cast by the fill for this frame
    char wrong_texel[16];     // percent, four decimals: "87.4734"
    char wrong_grey[16];
    int p50, p90, p99;        // coordinate-error percentiles
};

// The figures of the frame the run just drew, which cast `rays`: its
// lattice grid against its exact grid, which must have been cast for
// this frame (exact_every_frame).  `scratch` holds the frame's counts.
void measure_frame(frame_figures &figures, quality_totals &scratch, const run_state &run, long frame, long rays);

// "12 tunnel wrong_texel=87.4734% wrong_grey=55.8326% p50=2 p90=11 p99=135 rays=1066":
// the frame first, for a plot along the path; the figures named as in the
// --quality line of the frame alone.
void frame_quality_line(const frame_figures &figures, char *line, int size);

// The F6 box: up to FIGURE_LINES lines of at most FIGURE_LINE_CHARS
// characters, e.g.
//   frame 1234 tunnel
//   view lattice
//   fill sharp, T 32
//   rays 1066
//   wrong grey 55.8326%
//   p50 2  p90 11  p99 135
//   70.0 frames/s, paused
// `fps` is the rate the window is redrawn at.
enum { FIGURE_LINES = 7, FIGURE_LINE_CHARS = 32 };
struct figure_box {
    char line[FIGURE_LINES][FIGURE_LINE_CHARS + 1];
    int lines;
};
void figure_box_lines(const frame_figures &figures, double fps, bool paused, figure_box &box);

// The names of the settings as --view and --fill spell them.
const char *view_name(int view);
const char *fill_name(int fill);
