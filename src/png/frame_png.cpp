// A frame as a PNG in the window's colours.
#include "png/frame_png.h"

#include <cstring>

#include "core/raylattice.h"
#include "core/screen_colours.h"
#include "core/view_colours.h"

// Builds the view's palette, then lets the PNG writer fetch the rows one by one through a
// callback, so the frame is never gathered into a contiguous buffer.
int view_png_colours(int view, bool levels, png_colour *colours)
{
    const int count = view_colour_count(view, levels);
    for (int k = 0; k < count; k++) {
        const grey_level &c = view_colour(view, levels, k);
        colours[k] = png_colour{screen_component(c.r), screen_component(c.g), screen_component(c.b)};
    }
    return count;
}

struct frame_rows {
    const uint8_t *const *rows;
    int width;
};

// The context is the frame_rows on write_frame_png's stack, which lives long enough because
// write_indexed_png fetches every row before it returns.
static void frame_row(int y, uint8_t *out, const void *context)
{
    const frame_rows &frame = *(const frame_rows *)context;
    std::memcpy(out, frame.rows[y], frame.width);
}

bool write_frame_png(int fd, const std::string &name, const uint8_t *const *rows, int width, int height,
                     int view, std::string &error)
{
    png_colour colours[256];
    const int count = view_png_colours(view, false, colours);
    const frame_rows frame{rows, width};
    return write_indexed_png(fd, name, width, height, colours, count, frame_row, &frame, error);
}
