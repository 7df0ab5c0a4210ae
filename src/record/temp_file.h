// The recorder's temporary files, in the folder of their output, so that
// giving one the output's name never crosses a file system.  Where the
// file system has O_TMPFILE the file has no name at all until it is
// complete, and nothing is left of it whatever ends the run.  Elsewhere it
// is ".raylattice-record.XXXXXX", noted for removal on a signal; the only
// such files the recorder ever removes are the ones this run created, so
// one left by a SIGKILL stays for its owner to remove.
#pragma once

#include <string>

struct temp_file {
    std::string folder;
    std::string path;   // while the file has a temporary name
    int kept_fd = -1;   // keeps an unnamed file alive after its writer closed
};

// Creates a temporary file in `folder`; returns a descriptor for its
// writer, who owns and closes it, or -1 with errno set.
int create_temp_file(const std::string &folder, temp_file &temp);

// Gives the finished file the name `target`: a new name is linked to it,
// an existing file is replaced by a rename.  Returns false with errno set;
// the file is then still temporary.
bool name_temp_file(temp_file &temp, const std::string &target, bool replace);

// Removes the file if it is still temporary.
void remove_temp_file(temp_file &temp);
