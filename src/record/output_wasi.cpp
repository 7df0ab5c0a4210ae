// The recorder's outputs under WASI, in place of output_posix.cpp,
// temp_file.cpp and signal_cleanup.cpp.  WASI has no owners, modes, free
// space figures, sockets, duplicated descriptors, unnamed files or
// signals: an output is written under a temporary name in its own folder
// and renamed (or, as a new name, linked) into place when complete, and
// the host gives the new file its usual permissions.  A run killed from
// outside leaves its temporary file, as a SIGKILL does natively.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "record/output_system.h"
#include "record/signal_cleanup.h"
#include "record/temp_file.h"

static const char TEMP_PREFIX[] = ".raylattice-record.";
// As in temp_file.cpp: 100 taken names of 62^6 mean a flooded folder.
enum { NAME_TRIES = 100 };

// WASI has no absolute paths to resolve a folder to: it stays as given,
// and must be a folder.
bool resolve_folder(const std::string &folder, std::string &resolved)
{
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    resolved = folder;
    return true;
}

// WASI's access check knows the capabilities of the folder, not the file's
// mode: an open for writing, which truncates nothing, asks the host, which
// refuses a file this user may not write as `>` would.
bool check_replaceable(output_file &file, std::string &error)
{
    if (faccessat(AT_FDCWD, file.target.c_str(), W_OK, AT_EACCESS) != 0)
        return cannot_write(file, strerror(errno), error);
    const int fd = open(file.target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return cannot_write(file, strerror(errno), error);
    close(fd);
    return true;
}

// No free space or file size limit to ask for: a write that does not fit
// fails, and the run with it.
bool check_room(const output_file &, unsigned long long, std::string &)
{
    return true;
}

// WASI cannot duplicate a descriptor: the standard output's writer gets
// it itself, and its close is the last use of it: the recorder refuses
// the figures on the standard output when an output goes there.  WASI
// opens no sockets.
int open_direct(const output_file &file)
{
    if (file.to_stdout)
        return STDOUT_FILENO;
    if (S_ISSOCK(file.status.st_mode)) {
        errno = ENOTSUP;
        return -1;
    }
    return open(file.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

void copy_permissions(const output_file &, int)
{
}

static std::string random_name()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    // Without entropy the name is still refused if taken: O_EXCL.
    (void)getentropy(bytes, sizeof bytes);
    std::string name = TEMP_PREFIX;
    for (unsigned char b : bytes)
        name += letters[b % (sizeof letters - 1)];
    return name;
}

int create_temp_file(const std::string &folder, temp_file &temp)
{
    temp = temp_file{};
    temp.folder = folder;
    for (int tries = 0; tries < NAME_TRIES; tries++) {
        const std::string path = folder + "/" + random_name();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp.path = path;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// A new name is linked, so that a file another program put there in the
// meantime is refused, not replaced; an existing file is replaced in one
// step by the rename.
bool name_temp_file(temp_file &temp, const std::string &target, bool replace)
{
    if (replace) {
        if (rename(temp.path.c_str(), target.c_str()) != 0)
            return false;
    } else {
        if (link(temp.path.c_str(), target.c_str()) != 0)
            return false;
        unlink(temp.path.c_str());
    }
    temp.path.clear();
    return true;
}

void remove_temp_file(temp_file &temp)
{
    if (!temp.path.empty())
        unlink(temp.path.c_str());
    temp.path.clear();
}

// No signals reach a WASI program.
void remove_temp_files_on_signal()
{
}
