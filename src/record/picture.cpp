// The recorder's frame and its cropped, zoomed picture.
#include "record/picture.h"

#include <cstring>

#include "core/frame_loop.h"
#include "record/record_options.h"
#include "core/view_colours.h"
#include "core/views.h"

// Keeps the frame as one flat buffer of colour indices and cuts the picture out of it row by row
// when a writer asks. set_up_frame must run once the options are parsed and before a row is used,
// because the row pointers lead into the buffer. The picture itself is never stored.
std::vector<uint8_t> frame_pixels;
std::vector<uint8_t *> frame_rows;

static int picture_view = VIEW_LATTICE;

int frame_width()
{
    return VIEW_WIDTH * options.resolution;
}

int frame_height()
{
    return VIEW_HEIGHT * options.resolution;
}

size_t frame_bytes()
{
    return (size_t)frame_width() * frame_height();
}

void set_up_frame()
{
    frame_pixels.assign(frame_bytes(), 0);
    frame_rows.resize(frame_height());
    for (int y = 0; y < frame_height(); y++)
        frame_rows[y] = frame_pixels.data() + (size_t)y * frame_width();
    picture_view = options.view;
}

void set_picture_view(int view)
{
    picture_view = view;
}

int picture_view_shown()
{
    return picture_view;
}

int picture_width()
{
    return options.crop_width * options.zoom;
}

int picture_height()
{
    return options.crop_height * options.zoom;
}

int picture_colour_count()
{
    return view_colour_count(picture_view, options.levels);
}

const grey_level &picture_colour(int k)
{
    return view_colour(picture_view, options.levels, k);
}

void picture_row(int row, uint8_t *out)
{
    const uint8_t *source = frame_rows[options.crop_y + row / options.zoom] + options.crop_x;
    const int width = picture_width();
    // The error view's indices are its five classes, not grey levels.
    const int shift = options.levels && picture_view != VIEW_ERROR ? 2 : 0;
    // At zoom 3 columns 0 to 2 repeat one frame pixel. With --levels the shift by 2 merges four
    // neighbouring indices, so 255 becomes 63.
    for (int x = 0; x < width; x++)
        out[x] = (uint8_t)(source[x / options.zoom] >> shift);
}
