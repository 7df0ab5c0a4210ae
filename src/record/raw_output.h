// Raw frames: each kept frame as its 64,000 colour indices, row-major,
// one frame after the other, with no header.
#pragma once

#include <string>

// Takes over fd, which raw_end or raw_abandon closes; `name` is the
// output as messages show it.
bool raw_begin(int fd, const std::string &name, std::string &error);
bool raw_add_frame(std::string &error);
bool raw_end(std::string &error);
void raw_abandon();
