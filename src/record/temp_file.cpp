// Creating the recorder's temporary files and giving them their names.
#include "record/temp_file.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "record/signal_cleanup.h"

static const char TEMP_PREFIX[] = ".raylattice-record.";
// Names a link may take before giving up: another file holding each of
// 100 random names of 62^6 is not a collision but a folder being flooded.
enum { NAME_TRIES = 100 };

// O_TMPFILE is refused so by a file system without it (EOPNOTSUPP) and by
// a kernel older than 3.11, which takes it for O_DIRECTORY (EISDIR).
static bool lacks_unnamed_files(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// fd moved above the standard descriptors: with stdout closed a new file
// would otherwise become the standard output.
static int above_standard(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

static int create_named(temp_file &temp)
{
    std::string path = temp.folder + "/" + TEMP_PREFIX + "XXXXXX";
    hold_signals();
    const int fd = mkostemp(&path[0], O_CLOEXEC);
    const int saved = errno;
    if (fd >= 0) {
        temp.path = path;
        note_temp_file(path.c_str());
    }
    release_signals();
    errno = saved;
    return fd;
}

int create_temp_file(const std::string &folder, temp_file &temp)
{
    temp = temp_file{};
    temp.folder = folder;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && lacks_unnamed_files(errno))
        fd = create_named(temp);
    temp.kept_fd = above_standard(fd);
    if (temp.kept_fd < 0) {
        remove_temp_file(temp);
        return -1;
    }
    const int writer = fcntl(temp.kept_fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (writer < 0) {
        const int saved = errno;
        remove_temp_file(temp);
        errno = saved;
    }
    return writer;
}

static std::string random_name()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != (ssize_t)sizeof bytes) {
        // No entropy yet: a name that differs between runs is enough, the
        // link itself refuses a name that is taken.
        unsigned long mix = (unsigned long)time(nullptr) * 2654435761u ^ (unsigned long)getpid() ^ (unsigned long)clock();
        for (unsigned char &b : bytes) {
            b = (unsigned char)mix;
            mix = mix * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string name = TEMP_PREFIX;
    for (unsigned char b : bytes)
        name += letters[b % (sizeof letters - 1)];
    return name;
}

// Links the unnamed file to `path`: through /proc, which any user may,
// or where /proc is not mounted by the descriptor itself, which needs
// CAP_DAC_READ_SEARCH.
static bool link_unnamed(int fd, const std::string &path)
{
    char proc_path[40];
    snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, proc_path, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    return errno == ENOENT && linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// An unnamed file about to replace another gets a temporary name first,
// since only a rename replaces a file in one step.
static bool link_to_temp_name(temp_file &temp)
{
    for (int tries = 0; tries < NAME_TRIES; tries++) {
        const std::string path = temp.folder + "/" + random_name();
        if (link_unnamed(temp.kept_fd, path)) {
            temp.path = path;
            note_temp_file(path.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// With the fatal signals held: a temporary name is never left between
// the link and the rename.
static bool give_name(temp_file &temp, const std::string &target, bool replace)
{
    const bool unnamed = temp.path.empty();
    if (unnamed && !replace)
        return link_unnamed(temp.kept_fd, target);
    if (unnamed && !link_to_temp_name(temp))
        return false;
    if (rename(temp.path.c_str(), target.c_str()) != 0)
        return false;
    forget_temp_file(temp.path.c_str());
    temp.path.clear();
    return true;
}

bool name_temp_file(temp_file &temp, const std::string &target, bool replace)
{
    hold_signals();
    const bool named = give_name(temp, target, replace);
    const int saved = errno;
    release_signals();
    if (named) {
        close(temp.kept_fd);
        temp.kept_fd = -1;
    }
    errno = saved;
    return named;
}

void remove_temp_file(temp_file &temp)
{
    if (!temp.path.empty()) {
        unlink(temp.path.c_str());
        forget_temp_file(temp.path.c_str());
        temp.path.clear();
    }
    if (temp.kept_fd >= 0)
        close(temp.kept_fd);
    temp.kept_fd = -1;
}
