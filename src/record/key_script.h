// The demo's keys given as a script instead of a keyboard: for each frame,
// the keys that are down when the keys are polled after that frame.
#pragma once

#include <string>

#include "core/keys.h"

// The longest recording: some 34,000 laps of the camera's sideways path.
// Frames that no output keeps are only stepped, so even the longest takes
// a few seconds unless it is cast throughout (--quality, or raw or GIF
// frames kept from early on: 640 MB of raw frames per 10,000).
enum { MAX_FRAMES = 10000000 };

// Reads a script such as "0:F3;10-19:PLUS_PAD;40:BACKSPACE;60:ESC" or
// "5:F2,MINUS_PAD".  Entries are separated by ';' or by line ends (LF or
// CRLF); empty entries (blank lines, ";;", a ';' at the end) are skipped.
// Each is a frame or an inclusive range of frames, ':', and one or more
// key names separated by ','.  Entries may overlap; every key they name
// is down.  Frame numbers go up to INT_MAX; frames past the end of a
// recording have no effect there.  Returns false with a one-line reason
// in `error`.
bool parse_key_script(const char *script, std::string &error);

// The keys held down when frame `frame` has been shown; they act from the
// next frame on.
key_mask keys_at(int frame);

// How many frames the demo shows before Esc ends it, at most `frames`.
int frames_until_esc(int frames);

// The key names of a script, from the core's key table, separated by
// spaces: "F1 F2 F3 BACKSPACE PLUS_PAD MINUS_PAD ESC F4 F5 SLASH_PAD
// ASTERISK", for messages and usage.
const char *key_name_list();
