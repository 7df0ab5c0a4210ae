// The frame put into the window.  The window is 32 bits a pixel, the depth
// of the X server's picture, so that the library sends the screen's rows
// as they are; the demo itself turns each colour index into its screen
// colour while it enlarges the frame, in one pass straight into the
// screen's rows, instead of the library converting an 8-bit screen on
// every present.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <string>

#include "core/frame_figures.h"

// After set_gfx_mode: the screen's rows, the F6 box's picture and the
// drawing that sends the window, which is `factor` times 320 x 200 (240
// with aspect).  false, with the reason in `error`, when the screen is not
// a 32-bit picture in memory.
bool open_screen_present(int factor, bool aspect, std::string &error);

// The screen colours of a palette of 6-bit components, as the 8-bit
// screen showed them (core/screen_colours.h).
void set_present_palette(const PALETTE colours);

// The frame at `resolution` (frame[y][x] a colour index, 320K x 200K)
// enlarged into the whole window, with the F6 box over its top-right
// corner when `box` is given, and sent to the X server.
void present_frame(const uint8_t *const *frame, int resolution, const figure_box *box);

void close_screen_present();
