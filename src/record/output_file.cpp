// Checking, opening and finishing the recorder's outputs; what that asks
// of the system itself is in output_system.h.
#include "record/output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "cli/printable_arg.h"
#include "record/output_system.h"
#include "record/temp_file.h"

// As many links as the kernel follows in one path.
enum { MAX_LINKS = 40 };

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

bool cannot_write(const output_file &file, const std::string &reason, std::string &error)
{
    error = "cannot write " + file.name + ": " + reason;
    return false;
}

static bool check_stdout(output_file &file, std::string &error)
{
    file.name = "the standard output";
    file.to_stdout = file.direct = file.exists = true;
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || fstat(STDOUT_FILENO, &file.status) != 0)
        return cannot_write(file, strerror(errno), error);
    if ((flags & O_ACCMODE) == O_RDONLY)
        return cannot_write(file, "it is open for reading only", error);
    return true;
}

// Follows symbolic links from file.target until it names something else
// or nothing; leaves file.exists and file.status set.
static bool follow_links(output_file &file, std::string &error)
{
    for (int links = 0; links <= MAX_LINKS; links++) {
        if (lstat(file.target.c_str(), &file.status) != 0) {
            if (errno == ENOENT)
                return true;
            return cannot_write(file, strerror(errno), error);
        }
        if (!S_ISLNK(file.status.st_mode)) {
            file.exists = true;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(file.target.c_str(), link, sizeof link - 1);
        if (length < 0)
            return cannot_write(file, strerror(errno), error);
        link[length] = 0;
        file.target = link[0] == '/' ? link : directory_of(file.target) + "/" + link;
    }
    return cannot_write(file, strerror(ELOOP), error);
}

// The folder a replaced or new file goes into: it must exist and take new
// files, since the temporary file is created there.
static bool check_folder(output_file &file, std::string &error)
{
    const std::string base = base_of(file.target);
    if (base.empty() || base == "." || base == "..")
        return cannot_write(file, "it names a folder, not a file", error);
    const std::string folder = directory_of(file.target);
    std::string resolved;
    if (!resolve_folder(folder, resolved))
        return cannot_write(file, "folder " + printable_arg(folder) + ": " + strerror(errno), error);
    file.folder = resolved;
    if (faccessat(AT_FDCWD, resolved.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return cannot_write(file, "folder " + printable_arg(folder) + ": " + strerror(errno), error);
    return true;
}

bool check_output(output_file &file, const char *option, const char *path, std::string &error)
{
    file = output_file{};
    if (!path[0]) {
        error = std::string(option) + " needs a file name, not ''";
        return false;
    }
    if (strcmp(path, "-") == 0)
        return check_stdout(file, error);
    file.name = printable_arg(path);
    file.target = path;
    // The standard output by any name (/dev/stdout, /proc/self/fd/1, the
    // file it was redirected to) is the standard output: written through
    // it, never replaced, and subject to the same checks as "-".
    struct stat followed, standard_output;
    const bool found = stat(path, &followed) == 0;
    if (found && fstat(STDOUT_FILENO, &standard_output) == 0 && followed.st_dev == standard_output.st_dev &&
        followed.st_ino == standard_output.st_ino) {
        const bool checked = check_stdout(file, error);
        file.name = printable_arg(path);
        return checked;
    }
    // A device, FIFO or socket is opened by its path as given: the kernel
    // follows the links, which may name no file.
    if (found && !S_ISREG(followed.st_mode) && !S_ISDIR(followed.st_mode)) {
        file.direct = file.exists = true;
        file.status = followed;
        return true;
    }
    if (!follow_links(file, error))
        return false;
    if (file.exists && S_ISDIR(file.status.st_mode))
        return cannot_write(file, "it is a folder", error);
    file.direct = file.exists && !S_ISREG(file.status.st_mode);
    if (file.direct)
        return true;
    return check_folder(file, error) && (!file.exists || check_replaceable(file, error));
}

bool same_output(const output_file &a, const output_file &b)
{
    if (a.exists || b.exists)
        return a.exists && b.exists && a.status.st_dev == b.status.st_dev &&
               a.status.st_ino == b.status.st_ino;
    return a.folder == b.folder && base_of(a.target) == base_of(b.target);
}

int open_output(output_file &file, std::string &error)
{
    if (file.direct) {
        const int fd = open_direct(file);
        if (fd < 0)
            cannot_write(file, strerror(errno), error);
        return fd;
    }
    const int fd = create_temp_file(file.folder, file.temp);
    if (fd < 0) {
        cannot_write(file, strerror(errno), error);
        return -1;
    }
    copy_permissions(file, fd);
    return fd;
}

bool commit_output(output_file &file, std::string &error)
{
    if (file.direct)
        return true;
    if (name_temp_file(file.temp, file.target, file.exists))
        return true;
    const int saved = errno;
    discard_output(file);
    return cannot_write(file, strerror(saved), error);
}

void discard_output(output_file &file)
{
    remove_temp_file(file.temp);
}
