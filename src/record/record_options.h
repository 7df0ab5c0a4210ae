// The recorder's command line.
#pragma once

#include <cstdio>
#include <string>

enum { OUTPUT_NONE, OUTPUT_GIF, OUTPUT_PNG };

// The largest picture side after --crop and --zoom.
enum { MAX_PICTURE_SIDE = 4096 };

struct record_options {
    int frames;            // --frames; 0 when not given
    const char *keys;      // --keys, or the text of --keys @FILE; "" when not given
    int every;             // --every; 0 when not given (then 1)
    int from;              // --from; 0 by default
    const char *output;    // -o; null when not given
    int output_kind;       // from the extension of -o
    int still_frame;       // --frame; -1 when not given
    const char *raw;       // --raw; null when not given
    int view;              // --view: VIEW_LATTICE (the default), VIEW_EXACT or VIEW_ERROR
    bool quality;          // --quality: the figures of each scene on stdout
    bool quality_frames;   // --quality-frames: the figures of each frame on stdout
    int fill;              // --fill: FILL_DEMO (the default) or FILL_SHARP
    int refine;            // --refine: the sharp fill's T, or REFINE_NONE
    bool refine_given;
    int resolution;        // --resolution K: the frame is 320K x 200K; 1 by default
    int step;              // --step S: a lattice ray every S-th pixel; 8 by default
    int crop_x, crop_y, crop_width, crop_height;  // --crop; the whole view by default
    int zoom;              // --zoom; 1 by default
    int delay;             // --delay in 1/100 s; 0 when not given (then 4)
    bool levels;           // --levels: one colour per grey level
    int threads;           // --threads; 0 when not given (then default_workers())
    bool keys_given, from_given, crop_given, zoom_given;
    bool help;             // --help or -h
    bool version;          // --version
};

extern record_options options;

// Reads argv into options and checks that they fit together; returns
// false with a one-line reason in `error`, pointing to --help.  --help or
// --version, the first of them, wins over everything else.
bool parse_options(int argc, char **argv, std::string &error);

// How many frames to run before Esc is taken into account: --frames, or
// for a PNG still without --frames, up to the still.
int requested_frames();

// --quality or --quality-frames: figures go to the standard output, and
// every frame needs its exact view.
bool figures_wanted();

void print_usage(FILE *out);

// The options as the command line spells them, "--frames" or "-o", in the
// order of the table they are parsed from; nullptr past the last.  For the
// test that holds the usage and the manual to them.
const char *record_option_name(int index);
void print_version(FILE *out);
