// The PNG still: the recorder's cropped, zoomed picture through the shared
// writer.
#include "record/png_output.h"

#include "png/frame_png.h"
#include "record/picture.h"
#include "record/record_options.h"

static_assert((int)MAX_PICTURE_SIDE <= (int)MAX_PNG_WIDTH, "the writer takes every picture --zoom makes");

static void picture_row_of(int y, uint8_t *out, const void *)
{
    picture_row(y, out);
}

bool write_png(int fd, const std::string &name, std::string &error)
{
    png_colour colours[256];
    const int count = view_png_colours(options.view, options.levels, colours);
    return write_indexed_png(fd, name, picture_width(), picture_height(), colours, count, picture_row_of,
                             nullptr, error);
}
