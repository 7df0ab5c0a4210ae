// The F6 box, drawn for the top-right corner of the window.
#pragma once

#include <allegro.h>

#include "core/frame_figures.h"

// The colour indices the box is drawn in: white on black in the grey
// palette, and in the error view's, whose entry 255 the demo makes white
// (its frames use entries 0 to 4 only).
enum { FIGURE_TEXT_COLOUR = 255, FIGURE_BACK_COLOUR = 0 };

// An 8-bit picture large enough for any box; nullptr if it cannot be made.
BITMAP *create_figures_picture();

// The box drawn into the top-left corner of `picture` in the library's
// 8 x 8 font, at the window's own resolution (it is not enlarged with the
// frame); its width and height in pixels.
void draw_figures_box(BITMAP *picture, const figure_box &box, int &width, int &height);
