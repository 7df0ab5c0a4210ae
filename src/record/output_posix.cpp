// The recorder's outputs on Linux: who may replace a file, the room left
// for one, the standard output duplicated for its writer, sockets, and
// the replaced file's owner, group and mode carried over.
#include "record/output_system.h"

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

bool resolve_folder(const std::string &folder, std::string &resolved)
{
    char path[PATH_MAX];
    if (!realpath(folder.c_str(), path))
        return false;
    resolved = path;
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
bool check_replaceable(output_file &file, std::string &error)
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
int open_direct(const output_file &file)
{
    if (file.to_stdout)
        return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (S_ISSOCK(file.status.st_mode))
        return connect_socket(file);
    return open(file.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// The replaced file's mode, and its owner and group as far as this user
// may give them; a new file gets the usual 0666 less the umask.
void copy_permissions(const output_file &file, int fd)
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
