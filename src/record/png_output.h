// One frame as an indexed PNG with the grey palette.
#pragma once

#include <string>

// Writes the picture of the current frame to fd and closes it.
bool write_png(int fd, std::string &error);
