// The PNG still: the recorder's cropped, zoomed picture through the shared
// writer, in the colours of the frame's view.
#include "record/png_output.h"

#include "core/screen_colours.h"
#include "png/indexed_png.h"
#include "record/picture.h"
#include "record/picture_files.h"
#include "record/record_options.h"

static_assert((int)MAX_PICTURE_SIDE <= (int)MAX_PNG_WIDTH, "the writer takes every picture --zoom makes");

// Built with gif_output.cpp, always.
bool picture_files_built()
{
    return true;
}

static void picture_row_of(int y, uint8_t *out, const void *)
{
    picture_row(y, out);
}

bool write_png(int fd, const std::string &name, std::string &error)
{
    png_colour colours[256];
    const int count = picture_colour_count();
    for (int k = 0; k < count; k++) {
        const grey_level &c = picture_colour(k);
        colours[k] = png_colour{screen_component(c.r), screen_component(c.g), screen_component(c.b)};
    }
    return write_indexed_png(fd, name, picture_width(), picture_height(), colours, count, picture_row_of,
                             nullptr, error);
}
