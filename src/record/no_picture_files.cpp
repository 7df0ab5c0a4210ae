// The GIF and PNG writers of a build without giflib and libpng (WASI):
// main refuses -o before anything runs, so none of these is called.
#include <cerrno>
#include <cstring>

#include "record/gif_output.h"
#include "record/picture_files.h"
#include "record/png_output.h"

bool picture_files_built()
{
    return false;
}

static bool not_built(const std::string &name, std::string &error)
{
    error = "cannot write " + name + ": " + strerror(ENOTSUP);
    return false;
}

bool gif_begin(int, const std::string &name, std::string &error)
{
    return not_built(name, error);
}

bool gif_add_frame(std::string &error)
{
    return not_built("the GIF", error);
}

bool gif_end(std::string &error)
{
    return not_built("the GIF", error);
}

void gif_abandon()
{
}

bool write_png(int, const std::string &name, std::string &error)
{
    return not_built(name, error);
}
