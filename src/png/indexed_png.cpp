// The indexed PNG, written through libpng.
#include "png/indexed_png.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

namespace {

// What encode() needs, in one place: libpng leaves through longjmp, so
// nothing the encoder holds may need a destructor.
struct png_job {
    int width, height;
    const png_colour *colours;
    int count;
    png_row_source row;
    const void *context;
    // Kept in the job, which belongs to encode's caller, because encode returns a pointer to it
    // after the jump.
    char message[200];
};

}  // namespace

// libpng says only "Write Error"; errno, taken at once, says why.
[[noreturn]] static void on_png_error(png_structp png, png_const_charp message)
{
    png_job *job = (png_job *)png_get_error_ptr(png);
    // A nonzero errno takes precedence over libpng's text, so errno must be 0 when encoding
    // starts. A text longer than 199 characters is cut.
    snprintf(job->message, sizeof job->message, "%s", errno ? strerror(errno) : message);
    longjmp(png_jmpbuf(png), 1);
}

static void set_palette(png_structp png, png_infop info, const png_job &job)
{
    png_color colours[256];
    for (int k = 0; k < job.count; k++)
        colours[k] = png_color{job.colours[k].red, job.colours[k].green, job.colours[k].blue};
    png_set_PLTE(png, info, colours, job.count);
}

// Returns null on success, else what went wrong.
static const char *encode(FILE *file, png_job &job)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, on_png_error, nullptr);
    if (!png)
        return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    // Errors in the libpng calls below land here. Both png and info are set before setjmp and left
    // unchanged until the jump, so their values are still defined for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return job.message;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, job.width, job.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    set_palette(png, info, job);
    png_write_info(png, info);
    // Holds the widest row the caller lets through, one byte per index. Being static, it is shared
    // by every call, so two pictures must not be encoded at once.
    static png_byte row[MAX_PNG_WIDTH];
    for (int y = 0; y < job.height; y++) {
        job.row(y, row, job.context);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

bool write_indexed_png(int fd, const std::string &name, int width, int height,
                       const png_colour *colours, int count, png_row_source row,
                       const void *context, std::string &error)
{
    // These limits protect the fixed buffers further down: the row of MAX_PNG_WIDTH bytes and the
    // palette of 256 entries. The function owns fd from the start, so it is closed on this path
    // too.
    if (width < 1 || width > MAX_PNG_WIDTH || height < 1 || count < 1 || count > 256) {
        close(fd);
        error = "cannot write " + name + ": a " + std::to_string(width) + "x" + std::to_string(height) +
                " picture of " + std::to_string(count) + " colours is no picture this writer takes";
        return false;
    }
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        // Saved first, since close may change errno.
        const int cause = errno;
        close(fd);
        error = "cannot write " + name + ": " + strerror(cause);
        return false;
    }
    png_job job{width, height, colours, count, row, context, {}};
    // Without this, an errno left by some earlier call would be reported as the reason for a
    // libpng error.
    errno = 0;
    const char *problem = encode(file, job);
    // Closes fd as well, and runs even after a failed encode. Buffered bytes may reach the file
    // only now, so a full disk can first show here.
    const bool closed = fclose(file) == 0;
    const int cause = errno;
    if (problem || !closed) {
        error = "cannot write " + name + ": " +
                (problem ? problem : cause ? strerror(cause) : "the file could not be completed");
        return false;
    }
    return true;
}
