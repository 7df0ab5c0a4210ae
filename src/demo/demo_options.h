// The demo's command line.  Parsed before the library starts, so that a bad
// command line is refused without touching a display.
#pragma once

#include <cstdio>
#include <string>

#include "core/raylattice.h"

// The largest --scale: 2560 x 1600 (x 1920 with --aspect).  The window is
// the frame, 320K x 200K at resolution K (up to the core's MAX_RESOLUTION),
// times the scale: the window's factor K * scale is at most
// MAX_WINDOW_FACTOR, 3840 x 2400.
enum { MAX_SCALE = 8, MAX_FPS = 1000, MAX_WINDOW_FACTOR = 12 };

// --scale auto, --resolution auto: chosen once the desktop is known.
enum { SCALE_AUTO = 0, RESOLUTION_AUTO = 0 };

struct demo_options {
    int fps;        // frames per second; 0 runs the loop unpaced
    int scale;      // 1 to MAX_SCALE, or SCALE_AUTO
    int resolution;  // K, 1 to MAX_RESOLUTION, or RESOLUTION_AUTO
    long frames;    // the run ends after this many frames; 0 for no limit
    bool aspect;    // rows repeated for a 4:3 picture
    int threads;    // --threads; 0 when not given (then default_workers())
    bool help, version;
};

// The settings of a plain `raylattice`: unpaced, 320 x 200, until Esc.
demo_options default_demo_options();

// Reads argv with getopt_long into options; --help or --version, the
// first of them, wins over anything else (cli/help_or_version.h).  Returns
// false with a one-line reason in `error` (naming the problem and pointing
// to --help) for an unknown or ambiguous option, a missing, malformed or
// out-of-range value, an option given twice or an argument that is not an
// option.
bool parse_demo_options(int argc, char **argv, demo_options &options, std::string &error);

void print_demo_usage(FILE *out);

// The long options of the getopt table without their dashes, "fps" first;
// nullptr past the last.  For the test that holds the usage and the
// manual to them.
const char *demo_option_name(int index);

// The largest scale from 1 to MAX_SCALE whose window, at the given
// resolution, fits a desktop of the given size with room left for a title
// bar and panels; 1 when none larger fits.
int fitting_scale(int desktop_width, int desktop_height, bool aspect, int resolution = 1);

// The largest resolution from 1 to MAX_RESOLUTION whose window at
// scale 1 fits the desktop as fitting_scale has it; 1 when none larger.
int fitting_resolution(int desktop_width, int desktop_height, bool aspect);

// The window the options ask for: the resolution and the scale, each
// chosen for the desktop when it is auto (1 when the desktop's size is
// not known).
void choose_window(const demo_options &options, bool desktop_known, int desktop_width, int desktop_height,
                   int &resolution, int &scale);

// For an explicit window that is wider or higher than the desktop (a
// desktop the window manager must clip or scroll), the warning to print,
// e.g. "a 960x600 window (--scale 3) does not fit the 640x480 desktop" or
// "(--resolution 2 --scale 2)"; "" when it fits, and for SCALE_AUTO,
// which always fits.
std::string scale_warning(int scale, bool aspect, int desktop_width, int desktop_height, int resolution = 1);

// The window of a factor (the resolution times the scale): factor * 320 by
// factor * 200, or factor * 240 with aspect.
int window_width(int factor);
int window_height(int factor, bool aspect);
