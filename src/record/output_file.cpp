// Temporary output files beside their final path.
#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

enum { MAX_OPEN_OUTPUTS = 2, MAX_TEMP_PATH = 4096 };

// The temporary files still open, where a signal handler can reach them.
static char open_temp_paths[MAX_OPEN_OUTPUTS][MAX_TEMP_PATH];

static void note_temp_path(const std::string &path)
{
    for (char *slot : open_temp_paths)
        if (!slot[0]) {
            snprintf(slot, MAX_TEMP_PATH, "%s", path.c_str());
            return;
        }
}

static void forget_temp_path(const std::string &path)
{
    for (char *slot : open_temp_paths)
        if (path == slot)
            slot[0] = 0;
}

static void on_fatal_signal(int signal_number)
{
    for (char *slot : open_temp_paths)
        if (slot[0])
            unlink(slot);
    // Ended by the signal as if there were no handler.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void discard_outputs_on_signal()
{
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        signal(signal_number, on_fatal_signal);
}

static std::string directory_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

static std::string base_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

static std::string cannot_write(const std::string &path, const char *reason)
{
    return "cannot write " + path + ": " + reason;
}

int open_output(output_file &file, const char *path, std::string &error)
{
    file.path = path;
    file.temp_path.clear();
    struct stat status;
    if (stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        error = cannot_write(file.path, "it is a directory");
        return -1;
    }
    // The same directory, so that the final rename cannot cross file systems.
    std::string pattern = directory_of(file.path) + "/." + base_of(file.path) + ".XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        error = cannot_write(file.path, strerror(errno));
        return -1;
    }
    file.temp_path = pattern;
    note_temp_path(pattern);
    // mkstemp makes the file private; the output gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

bool commit_output(output_file &file, std::string &error)
{
    if (rename(file.temp_path.c_str(), file.path.c_str()) != 0) {
        error = cannot_write(file.path, strerror(errno));
        discard_output(file);
        return false;
    }
    forget_temp_path(file.temp_path);
    file.temp_path.clear();
    return true;
}

void discard_output(output_file &file)
{
    if (!file.temp_path.empty())
        unlink(file.temp_path.c_str());
    forget_temp_path(file.temp_path);
    file.temp_path.clear();
}
