// The frame the recorder draws into, and the picture it writes from it:
// the frame cropped by --crop and enlarged by --zoom.
#pragma once

#include <cstdint>

#include "core/composition.h"
#include "core/raylattice.h"

extern uint8_t frame_pixels[VIEW_HEIGHT][VIEW_WIDTH];
extern uint8_t *frame_rows[VIEW_HEIGHT];

// Points frame_rows at the rows of frame_pixels and clears the frame.
void set_up_frame();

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
