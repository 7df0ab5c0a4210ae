// The F6 box drawn over the window's picture.
#pragma once

#include <allegro.h>

#include "core/frame_figures.h"

// The colour indices the box is drawn in: white on black in the grey
// palette, and in the error view's, whose entry 255 the demo makes white
// (its frames use entries 0 to 4 only).
enum { FIGURE_TEXT_COLOUR = 255, FIGURE_BACK_COLOUR = 0 };

// The box in the top-right corner of `window`, the picture as the window
// shows it (the enlarged one when the window is scaled, so that the text
// stays at the window's own resolution), in the library's 8 x 8 font.
void draw_figures_box(BITMAP *window, const figure_box &box);
