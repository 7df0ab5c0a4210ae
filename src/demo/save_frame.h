// F12: the frame shown saved as raylattice-FRAME.png, never over a file.
#pragma once

#include <cstdint>
#include <string>

// The name of the n-th try for frame `frame`: raylattice-FRAME.png for the
// first, then raylattice-FRAME-2.png, raylattice-FRAME-3.png, ...
std::string saved_frame_name(long frame, int attempt);

// The tries for one frame before it gives up.
enum { MAX_SAVE_ATTEMPTS = 1000 };

// Writes the frame rows, 320K x 200K at `resolution` K, in `view`
// (png/frame_png.h: at K = 1 the recorder's PNG of the frame, byte for
// byte) into `folder` under the first of the frame's names that no file
// holds yet, created with O_EXCL so that no file is ever replaced.
// Returns true with the name in `saved` (without the folder), or false
// with one line in `error`; a half-written file is removed.
bool save_frame(const std::string &folder, const uint8_t *const *rows, int view, long frame,
                std::string &saved, std::string &error, int resolution = 1);
