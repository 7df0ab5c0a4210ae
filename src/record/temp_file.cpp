// Creating, and later sweeping up, the recorder's temporary files.
#include "record/temp_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "record/signal_cleanup.h"

static const char TEMP_PREFIX[] = ".raylattice-record.";
static const size_t TEMP_PREFIX_LENGTH = sizeof TEMP_PREFIX - 1;
// mkstemp's six letters and digits.
static const size_t TEMP_SUFFIX_LENGTH = 6;
static const time_t STALE_AFTER_SECONDS = 60 * 60;

int create_temp_file(const std::string &folder, std::string &path)
{
    path = folder + "/" + TEMP_PREFIX + "XXXXXX";
    hold_signals();
    const int fd = mkstemp(&path[0]);
    if (fd >= 0) {
        note_temp_file(path.c_str());
        // A new file nobody else has open: the lock cannot be refused.
        flock(fd, LOCK_EX | LOCK_NB);
    }
    const int saved = errno;
    release_signals();
    errno = saved;
    return fd;
}

static bool has_temp_name(const char *name)
{
    if (strncmp(name, TEMP_PREFIX, TEMP_PREFIX_LENGTH) != 0)
        return false;
    const char *suffix = name + TEMP_PREFIX_LENGTH;
    return strlen(suffix) == TEMP_SUFFIX_LENGTH &&
           strspn(suffix, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") ==
               TEMP_SUFFIX_LENGTH;
}

static bool is_stale(const struct stat &status, time_t now)
{
    return S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
           now - status.st_mtime > STALE_AFTER_SECONDS;
}

// Removes folder/name if it is still the stale file it was and no live
// run holds its lock.
static void remove_if_abandoned(int folder_fd, const char *name, time_t now)
{
    struct stat before;
    if (fstatat(folder_fd, name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !is_stale(before, now))
        return;
    const int fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened, now_named;
    if (fstat(fd, &opened) == 0 && opened.st_dev == before.st_dev && opened.st_ino == before.st_ino &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder_fd, name, &now_named, AT_SYMLINK_NOFOLLOW) == 0 &&
        now_named.st_dev == opened.st_dev && now_named.st_ino == opened.st_ino)
        unlinkat(folder_fd, name, 0);
    close(fd);
}

void remove_stale_temp_files(const std::string &folder)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = time(nullptr);
    while (const dirent *entry = readdir(dir))
        if (has_temp_name(entry->d_name))
            remove_if_abandoned(dirfd(dir), entry->d_name, now);
    closedir(dir);
}
