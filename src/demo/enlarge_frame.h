// The frame as the window shows it: each pixel turned into its 32-bit
// screen colour and enlarged, nearest neighbour, by the window's factor F
// over the frame's resolution K (the scale F / K, a whole number unless F7
// chose a K that does not divide F).
#pragma once

#include <cstdint>

// The first window column that shows frame column x: x * F / K rounded
// down, so that column x covers the window's columns up to the next one's
// first; at a whole scale F / K each column takes that many.
int first_window_column(int x, int factor, int resolution);

// The first window row that shows frame row `row` (row 200K gives the
// window's height, F * 200).  With aspect, 200K rows fill F * 240: row r
// covers window rows r * 6F / 5K up to the next row's first, rounded
// down, so rows alternate between taking one more window row and one
// fewer.
int first_window_row(int row, int factor, int resolution, bool aspect);

// The screen colours of the 256 colour indices, and whether they are the
// grey ramp of the frames' palette (core/composition.h: index k the 6-bit
// level k >> 2, which the screen shows as (k & 0xfc) | (k >> 6) in each
// of its three 8-bit components), whose colours are computed in lanes
// rather than looked up one by one.
struct screen_colours {
    uint32_t colour[256];
    bool grey_ramp;
};

// colour[] as given, and grey_ramp set by comparing every entry with the
// ramp's.
void set_screen_colours(screen_colours &colours, const uint32_t colour[256]);

// Writes the width x height picture `frame` (frame[y][x] is pixel (x, y),
// a colour index) into the window's 32-bit rows from column `left` on:
// window pixel (left + X, Y) is colours.colour[frame[y][x]] for the frame
// pixel (x, y) whose columns and rows hold (X, Y).  The window has at
// least left + first_window_column(width, ...) columns and
// first_window_row(height, ...) rows; nothing else is written.  `row` is
// room for first_window_column(width, ...) pixels,
// where each frame row is coloured and widened once, each colour looked up
// once per frame pixel, before it is copied to the window rows it covers.
void enlarge_frame(const uint8_t *const *frame, int width, int height, const screen_colours &colours, uint32_t *row,
                   uint32_t *const *window, int left, int factor, int resolution, bool aspect);
