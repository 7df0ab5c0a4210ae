// One frame as an indexed PNG with the grey palette.
#pragma once

#include <string>

// Writes the picture of the current frame to fd and closes it; `name` is
// the output as messages show it.
bool write_png(int fd, const std::string &name, std::string &error);
