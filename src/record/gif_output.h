// The animated GIF: one image per kept frame, the grey palette as the
// global colour table, looping for ever.
#pragma once

#include <string>

// Takes over fd, which gif_end or gif_abandon closes; `name` is the
// output as messages show it.
bool gif_begin(int fd, const std::string &name, std::string &error);
bool gif_add_frame(std::string &error);
bool gif_end(std::string &error);
void gif_abandon();
