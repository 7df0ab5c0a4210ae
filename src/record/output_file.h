// Where an output goes.  A regular file (or a name not yet taken) is
// written into a temporary file in the same folder (temp_file.h) that
// takes the name only once it is complete, keeping the old file's owner,
// group and mode, so a failed run leaves no partial file behind.  Anything else that exists — the
// standard output ("-", or any name of the file it is, /dev/stdout among
// them), a character device, a FIFO, a socket — is written straight into.
// A symbolic link is followed: its target is replaced and the link stays.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "record/temp_file.h"

struct output_file {
    std::string name;       // for messages: "the standard output" or the path, printable
    std::string target;     // the path with every symbolic link followed
    std::string folder;     // the target's folder, resolved, when it is replaced
    bool to_stdout = false; // "-", or another name of the standard output's file
    bool direct = false;    // written straight into
    bool exists = false;
    struct stat status {};  // of the target, when it exists
    temp_file temp;         // what is written until it is complete
};

// Checks everything about `path` that can be checked before a frame is
// cast; returns false with a one-line reason in `error`.
bool check_output(output_file &file, const char *option, const char *path, std::string &error);

// Whether two checked outputs are the same file: the same device and
// inode when they exist, else the same resolved folder and name.
bool same_output(const output_file &a, const output_file &b);

// Whether `bytes` fit on the output's file system and under the file size
// limit (ulimit -f); true for pipes and devices.
bool check_room(const output_file &file, unsigned long long bytes, std::string &error);

// Opens the output for writing: the temporary file, or the output itself
// when it is written straight into.  Returns the descriptor, which the
// writer owns and closes, or -1 with a one-line reason in `error`.
int open_output(output_file &file, std::string &error);

// Gives the finished temporary file the target's name.
bool commit_output(output_file &file, std::string &error);

// Removes the temporary file, if there is one.
void discard_output(output_file &file);
