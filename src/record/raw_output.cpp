// The raw frame file.
#include "raw_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "picture.h"
#include "record_options.h"

static FILE *raw;

static bool raw_failed(std::string &error)
{
    error = std::string("cannot write ") + options.raw + ": " + strerror(errno);
    return false;
}

bool raw_begin(int fd, std::string &error)
{
    raw = fdopen(fd, "wb");
    if (!raw) {
        close(fd);
        return raw_failed(error);
    }
    return true;
}

bool raw_add_frame(std::string &error)
{
    if (fwrite(frame_pixels, sizeof frame_pixels, 1, raw) != 1)
        return raw_failed(error);
    return true;
}

bool raw_end(std::string &error)
{
    const bool ok = fclose(raw) == 0;
    raw = nullptr;
    return ok || raw_failed(error);
}

void raw_abandon()
{
    if (raw)
        fclose(raw);
    raw = nullptr;
}
