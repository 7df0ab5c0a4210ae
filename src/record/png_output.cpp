// The PNG still, written through libpng.
#include "record/png_output.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

#include "core/composition.h"
#include "core/screen_colours.h"
#include "record/picture.h"
#include "record/record_options.h"

static char png_message[200];

// libpng says only "Write Error"; errno, taken at once, says why.
[[noreturn]] static void on_png_error(png_structp png, png_const_charp message)
{
    snprintf(png_message, sizeof png_message, "%s", errno ? strerror(errno) : message);
    longjmp(png_jmpbuf(png), 1);
}

static void set_grey_palette(png_structp png, png_infop info)
{
    const int count = picture_colour_count();
    png_color colours[256];
    for (int k = 0; k < count; k++) {
        colours[k].red = screen_component(picture_colour(k).r);
        colours[k].green = screen_component(picture_colour(k).g);
        colours[k].blue = screen_component(picture_colour(k).b);
    }
    png_set_PLTE(png, info, colours, count);
}

// Returns null on success, else what went wrong.  Nothing here may need a
// destructor: libpng leaves through longjmp.
static const char *encode_png(FILE *file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, nullptr);
    if (!png)
        return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return png_message;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture_width(), picture_height(), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    set_grey_palette(png, info);
    png_write_info(png, info);
    static png_byte row[MAX_PICTURE_SIDE];
    for (int y = 0; y < picture_height(); y++) {
        picture_row(y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

bool write_png(int fd, const std::string &name, std::string &error)
{
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        const int cause = errno;
        close(fd);
        error = "cannot write " + name + ": " + strerror(cause);
        return false;
    }
    errno = 0;
    const char *problem = encode_png(file);
    const bool closed = fclose(file) == 0;
    const int cause = errno;
    if (problem || !closed) {
        error = "cannot write " + name + ": " +
                (problem ? problem : cause ? strerror(cause) : "the file could not be completed");
        return false;
    }
    return true;
}
