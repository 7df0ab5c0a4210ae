// Checking, opening and finishing the recorder's outputs.
#include "record/output_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "cli/printable_arg.h"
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

static bool cannot_write(const output_file &file, const std::string &reason, std::string &error)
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
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved))
        return cannot_write(file, "folder " + printable_arg(folder) + ": " + strerror(errno), error);
    file.folder = resolved;
    if (faccessat(AT_FDCWD, resolved, W_OK | X_OK, AT_EACCESS) != 0)
        return cannot_write(file, "folder " + printable_arg(folder) + ": " + strerror(errno), error);
    return true;
}

static bool in_own_groups(gid_t group)
{
    if (group == getegid())
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups((size_t)count);
    const int got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Whether this user may replace the existing regular file at file.target:
// write it, as the shell's `>` must, and, since the replacement is a new
// file renamed over it, unlink it from its folder (in a sticky folder only
// the file's owner, the folder's owner or root may) and give the new file
// the old one's owner and group (only root may give a file away).  Root
// keeps root's rights: it may replace a file of mode 444, as `>` does.
static bool check_replaceable(output_file &file, std::string &error)
{
    if (faccessat(AT_FDCWD, file.target.c_str(), W_OK, AT_EACCESS) != 0)
        return cannot_write(file, strerror(errno), error);
    const uid_t user = geteuid();
    if (user == 0)
        return true;
    struct stat folder;
    if (stat(file.folder.c_str(), &folder) != 0)
        return cannot_write(file, "folder " + printable_arg(file.folder) + ": " + strerror(errno), error);
    const bool others_file = file.status.st_uid != user;
    if ((folder.st_mode & S_ISVTX) && others_file && folder.st_uid != user)
        return cannot_write(file, "it is another user's file in the sticky folder " + printable_arg(file.folder),
                            error);
    if (others_file)
        return cannot_write(file, "it is another user's file, and its replacement could not keep its owner", error);
    if (!in_own_groups(file.status.st_gid))
        return cannot_write(file, "its group is not one of this user's, and its replacement could not keep it",
                            error);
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

bool check_room(const output_file &file, unsigned long long bytes, std::string &error)
{
    // Pipes, devices and sockets have no size to check; the only regular
    // file written straight into is a redirected standard output.
    if (file.direct && !S_ISREG(file.status.st_mode))
        return true;
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        bytes > limit.rlim_cur)
        return cannot_write(file, std::to_string(bytes) + " bytes are more than the file size limit of " +
                                      std::to_string((unsigned long long)limit.rlim_cur) +
                                      " bytes (ulimit -f)",
                            error);
    struct statvfs space;
    const int got = file.to_stdout ? fstatvfs(STDOUT_FILENO, &space) : statvfs(file.folder.c_str(), &space);
    if (got != 0)
        return true;
    // The superuser may use the blocks kept back for it.
    const unsigned long long free_blocks = geteuid() == 0 ? space.f_bfree : space.f_bavail;
    const unsigned long long free_bytes = free_blocks * space.f_frsize;
    if (bytes > free_bytes)
        return cannot_write(file, "it needs " + std::to_string(bytes) + " bytes and only " +
                                      std::to_string(free_bytes) + " are free there",
                            error);
    return true;
}

static int connect_socket(const output_file &file)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (file.target.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(address.sun_path, file.target.c_str(), file.target.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, (const sockaddr *)&address, sizeof address) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// Straight into the output: a dup of the standard output, so that closing
// the writer leaves it for the final check; a FIFO waits for its reader.
static int open_direct(const output_file &file)
{
    if (file.to_stdout)
        return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (S_ISSOCK(file.status.st_mode))
        return connect_socket(file);
    return open(file.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// The replaced file's mode, and its owner and group as far as this user
// may give them; a new file gets the usual 0666 less the umask.
static void copy_permissions(const output_file &file, int fd)
{
    if (!file.exists) {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        return;
    }
    // Before fchmod: a change of owner clears the set-user-ID bits.  The
    // checks made sure that this user may keep the owner and the group.
    const bool root = geteuid() == 0;
    if (root)
        (void)!fchown(fd, file.status.st_uid, file.status.st_gid);
    else
        (void)!fchown(fd, (uid_t)-1, file.status.st_gid);
    // As with `>`: a write by anyone but root clears the set-ID bits.
    fchmod(fd, file.status.st_mode & (root ? 07777 : 0777));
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
