// The saved frames of F12.
#include "demo/save_frame.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/raylattice.h"
#include "png/frame_png.h"

// Claims a free name by creating the file, then writes the PNG through that descriptor, so no gap
// lies between finding a name and taking it.
std::string saved_frame_name(long frame, int attempt)
{
    const std::string number = "raylattice-" + std::to_string(frame);
    return attempt <= 1 ? number + ".png" : number + "-" + std::to_string(attempt) + ".png";
}

// Creates the first free name; returns its descriptor, or -1 with errno
// set (EEXIST when every try was taken).
static int create_free_name(const std::string &folder, long frame, std::string &name)
{
    for (int attempt = 1; attempt <= MAX_SAVE_ATTEMPTS; attempt++) {
        name = saved_frame_name(frame, attempt);
        const int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        // Only a taken name leads to another try; any other error ends the search with errno as
        // open left it.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool save_frame(const std::string &folder, const uint8_t *const *rows, int view, long frame,
                std::string &saved, std::string &error, int resolution)
{
    std::string name;
    const int fd = create_free_name(folder, frame, name);
    if (fd < 0) {
        // Copied first, since building the strings below may change errno.
        const int cause = errno;
        // After 1000 tries for frame 7, name is raylattice-7-1000.png, hence the 999 names before
        // it.
        error = cause == EEXIST ? "cannot save frame " + std::to_string(frame) + ": " + name + " and the " +
                                      std::to_string(MAX_SAVE_ATTEMPTS - 1) + " names before it are taken"
                                : "cannot write " + name + ": " + strerror(cause);
        return false;
    }
    if (!write_frame_png(fd, name, rows, VIEW_WIDTH * resolution, VIEW_HEIGHT * resolution, view, error)) {
        // This call created the file, so an earlier save is not what gets removed.
        unlink((folder + "/" + name).c_str());
        return false;
    }
    saved = name;
    return true;
}
