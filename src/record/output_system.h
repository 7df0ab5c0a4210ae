// What checking and opening the recorder's outputs asks of the system
// beyond stat, readlink, open and rename: output_posix.cpp on Linux, where
// files have owners, modes and free space and the standard output can be
// duplicated, and output_wasi.cpp under WASI, which has none of them.
#pragma once

#include <string>

#include "record/output_file.h"

// "cannot write NAME: REASON" into `error`; returns false.
bool cannot_write(const output_file &file, const std::string &reason, std::string &error);

// The folder a new or replaced file goes into, as the temporary file is
// created there and two outputs are compared by it: resolved where the
// system can resolve paths.  Returns false with errno set.
bool resolve_folder(const std::string &folder, std::string &resolved);

// Whether this user may replace the existing regular file at file.target.
bool check_replaceable(output_file &file, std::string &error);

// Opens an output that is written straight into (output_file.h), or -1
// with errno set.
int open_direct(const output_file &file);

// Gives a new temporary file the permissions its output is to have.
void copy_permissions(const output_file &file, int fd);
