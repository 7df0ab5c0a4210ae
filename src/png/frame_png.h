// A frame of the demo as an indexed PNG in the colours the window shows.
#pragma once

#include <cstdint>
#include <string>

#include "png/indexed_png.h"

// The colour table of a picture in `view` (core/view_colours.h), each
// component as the window shows it (core/screen_colours.h), into
// colours[0..255]; returns the count.
int view_png_colours(int view, bool levels, png_colour *colours);

// The whole width x height frame (320 x 200 at resolution 1), rows[y][x]
// being pixel (x, y), in the view's 256 indices or 8 error colours, to fd,
// which is closed; the recorder's PNG of the same frame and view without
// --crop, --zoom or --levels, byte for byte.  `name` is the file as
// messages show it.
bool write_frame_png(int fd, const std::string &name, const uint8_t *const *rows, int width, int height,
                     int view, std::string &error);
