// An output written under a temporary name in the directory of its final
// path and renamed onto that path only once it is complete, so a failed
// run leaves no partial file behind.
#pragma once

#include <string>

struct output_file {
    std::string path;
    std::string temp_path;  // empty while nothing is open
};

// Creates the temporary file; returns its descriptor, or -1 with a
// one-line reason in `error`.
int open_output(output_file &file, const char *path, std::string &error);

// Renames the finished temporary file onto the path.
bool commit_output(output_file &file, std::string &error);

// Removes the temporary file, if there is one.
void discard_output(output_file &file);

// From here on an interrupt or termination signal removes the temporary
// files before the process ends.
void discard_outputs_on_signal();
