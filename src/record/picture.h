// The frame the recorder draws into, and the picture it writes from it:
// the frame cropped by --crop and enlarged by --zoom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/composition.h"
#include "core/raylattice.h"

// The frame of --resolution, row by row, and a pointer to each row.
extern std::vector<uint8_t> frame_pixels;
extern std::vector<uint8_t *> frame_rows;

// Makes the frame, cleared, at the size of --resolution, and points
// frame_rows at its rows.
void set_up_frame();

// The size of the frame and of its bytes: 320K x 200K, K^2 * 64,000.
int frame_width();
int frame_height();
size_t frame_bytes();

// The view of the frame the picture is made from (--view at first; the
// script's F4 can change it): its colours are that view's.
void set_picture_view(int view);
// The view set last.
int picture_view_shown();

int picture_width();
int picture_height();

// Row `row` of the picture, picture_width() colour indices.
void picture_row(int row, uint8_t *out);

// The colours of the picture in --view with --levels (core/view_colours.h).
int picture_colour_count();
const grey_level &picture_colour(int k);
