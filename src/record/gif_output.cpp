// The animated GIF, written frame by frame through giflib.
#include "record/gif_output.h"

#include <cerrno>
#include <cstring>
#include <gif_lib.h>
#include <unistd.h>

#include "core/composition.h"
#include "core/screen_colours.h"
#include "record/picture.h"
#include "record/record_options.h"

// Keeps one GIF open at a time in file-wide state, which the calls share. The order is gif_begin,
// then gif_add_frame for each picture, then gif_end; gif_abandon replaces the last step after a
// failure. Pixels, size and colours come from the picture module as it stands at each call, so the
// view must be set before a frame is added. Failures pass through gif_failed, which puts the
// output's name before the reason.
static GifFileType *gif;
static std::string gif_name;
// The view whose colours the screen's table holds; a frame of another view
// (F4 in the key script) carries a table of its own.
static int table_view;

// giflib says only that a write failed; errno, taken at once, says why.
static bool gif_failed(int code, std::string &error)
{
    const int cause = errno;
    const bool write_error =
        code == E_GIF_ERR_WRITE_FAILED || code == E_GIF_ERR_DISK_IS_FULL || code == E_GIF_ERR_CLOSE_FAILED;
    error = "cannot write " + gif_name + ": " +
            (write_error && cause ? strerror(cause) : GifErrorString(code));
    return false;
}

// The caller owns the map and must free it. GifMakeMapObject copies the colours, so the local
// array may go, and it accepts only a count that is a power of two.
static ColorMapObject *grey_colour_map()
{
    const int count = picture_colour_count();
    GifColorType colours[256];
    for (int k = 0; k < count; k++) {
        colours[k].Red = screen_component(picture_colour(k).r);
        colours[k].Green = screen_component(picture_colour(k).g);
        colours[k].Blue = screen_component(picture_colour(k).b);
    }
    return GifMakeMapObject(count, colours);
}

// The NETSCAPE2.0 application block: a loop count of 0, for ever.
static int put_loop_forever()
{
    static const GifByteType name[] = "NETSCAPE2.0";
    // The 1 identifies the sub-block; the two bytes after it are the loop count, low byte first.
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, name) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return GIF_ERROR;
    return GIF_OK;
}

bool gif_begin(int fd, const std::string &name, std::string &error)
{
    gif_name = name;
    errno = 0;
    int code = 0;
    gif = EGifOpenFileHandle(fd, &code);
    if (!gif) {
        // With no handle opened, nothing else would close fd.
        close(fd);
        return gif_failed(code, error);
    }
    // Frame delays and the loop block need GIF89a.
    EGifSetGifVersion(gif, true);
    table_view = picture_view_shown();
    ColorMapObject *map = grey_colour_map();
    const int status = EGifPutScreenDesc(gif, picture_width(), picture_height(), map->BitsPerPixel, 0, map);
    // The screen descriptor keeps its own copy of the map, so this one is freed whether or not the
    // call succeeded.
    GifFreeMapObject(map);
    if (status == GIF_ERROR || put_loop_forever() == GIF_ERROR)
        return gif_failed(gif->Error, error);
    return true;
}

bool gif_add_frame(std::string &error)
{
    errno = 0;
    GraphicsControlBlock control;
    // Each image covers the whole screen from 0, 0, so nothing has to be cleared between frames.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // GIF counts delays in hundredths of a second.
    control.DelayTime = options.delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // A null map makes the frame use the global table. Freeing null below is harmless, so both
    // cases share one path.
    ColorMapObject *map = picture_view_shown() != table_view ? grey_colour_map() : nullptr;
    const bool described = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
                           EGifPutImageDesc(gif, 0, 0, picture_width(), picture_height(), false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!described)
        return gif_failed(gif->Error, error);
    static GifPixelType row[MAX_PICTURE_SIDE];
    for (int y = 0; y < picture_height(); y++) {
        picture_row(y, row);
        if (EGifPutLine(gif, row, picture_width()) == GIF_ERROR)
            return gif_failed(gif->Error, error);
    }
    return true;
}

bool gif_end(std::string &error)
{
    // Closing writes the GIF trailer and flushes the file, so a write error can still appear here
    // and needs a fresh errno.
    errno = 0;
    int code = 0;
    const int status = EGifCloseFile(gif, &code);
    // Cleared even when closing failed: the recorder's fail() then calls gif_abandon, which must
    // not close the handle again.
    gif = nullptr;
    return status == GIF_OK || gif_failed(code, error);
}

void gif_abandon()
{
    // The recorder calls this on any failure, including those before gif_begin or after gif_end,
    // when there is no handle.
    if (gif)
        EGifCloseFile(gif, nullptr);
    gif = nullptr;
}
