// The raw frame output, written frame by frame with write(2): a pipe
// reader gets each frame as soon as it is cast.
#include "record/raw_output.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "record/picture.h"

static int raw_fd = -1;
static std::string raw_name;

static bool raw_failed(int code, std::string &error)
{
    error = "cannot write " + raw_name + ": " + strerror(code);
    return false;
}

bool raw_begin(int fd, const std::string &name, std::string &error)
{
    (void)error;
    raw_fd = fd;
    raw_name = name;
    return true;
}

bool raw_add_frame(std::string &error)
{
    const char *bytes = (const char *)frame_pixels.data();
    size_t left = frame_bytes();
    while (left > 0) {
        const ssize_t written = write(raw_fd, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return raw_failed(errno, error);
        // No error, yet nothing taken: the device is full.
        if (written == 0)
            return raw_failed(ENOSPC, error);
        bytes += written;
        left -= (size_t)written;
    }
    return true;
}

bool raw_end(std::string &error)
{
    const int fd = raw_fd;
    raw_fd = -1;
    return close(fd) == 0 || errno == EINTR || raw_failed(errno, error);
}

void raw_abandon()
{
    if (raw_fd >= 0)
        close(raw_fd);
    raw_fd = -1;
}
