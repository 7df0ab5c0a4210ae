// Command-line parsing of raylattice-record.
#include "record_options.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "frame_loop.h"
#include "key_script.h"
#include "raylattice.h"

record_options options;

static const int MAX_DELAY = 1000;

void print_usage(FILE *out)
{
    fprintf(out,
            "usage: raylattice-record --frames N [--keys SCRIPT] [--from S] [--every K]\n"
            "                         [--delay CS] [--crop X,Y,W,H] [--zoom Z] [--levels]\n"
            "                         -o OUT.gif [--raw OUT.raw]\n"
            "       raylattice-record --frame F [--frames N] [--keys SCRIPT] [--crop X,Y,W,H]\n"
            "                         [--zoom Z] [--levels] -o OUT.png [--raw OUT.raw]\n"
            "       raylattice-record --frames N [--keys SCRIPT] [--from S] [--every K] --raw OUT.raw\n"
            "       raylattice-record --frames N [--keys SCRIPT] --quality\n"
            "Every form takes --view V and --quality as well.\n"
            "\n"
            "Runs the frame loop of raylattice from its start, with the keys given by a\n"
            "script instead of the keyboard, and writes the frames the demo would show.\n"
            "\n"
            "  --frames N       run N frames, 1 to %d (fewer when the script presses ESC)\n"
            "  --keys SCRIPT    keys held down when the keys are polled after a frame, e.g.\n"
            "                   '0:F3;10-19:PLUS_PAD;40:BACKSPACE;60:ESC' or '5:F2,MINUS_PAD';\n"
            "                   frames count from 0, a range is inclusive, a key held at\n"
            "                   frame f acts from frame f+1, ESC ends after frame f.\n"
            "                   Keys: %s\n"
            "  --from S         for GIF and raw output, keep frames from frame S on\n"
            "  --every K        for GIF and raw output, keep every K-th frame: S, S+K, ...\n"
            "  --delay CS       GIF frame delay in 1/100 s, 1 to %d (default 4)\n"
            "  -o OUT.gif       animated GIF in the demo's grey palette\n"
            "  -o OUT.png       one frame, F, as an indexed PNG (needs --frame F)\n"
            "  --frame F        the frame of the PNG, counted from 0\n"
            "  --crop X,Y,W,H   only the W x H pixels from (X, Y) of the 320 x 200 view\n"
            "  --zoom Z         every pixel as a Z x Z square, Z from 1 to 16\n"
            "  --levels         in the GIF or PNG, one colour per grey level (64) instead\n"
            "                   of the demo's 256 indices: the same picture, smaller files\n"
            "  --raw OUT.raw    the frames as 64,000-byte colour-index buffers, row-major,\n"
            "                   one after the other (never cropped or zoomed)\n"
            "  --view V         the picture of every output: lattice (the demo's, the\n"
            "                   default), exact (each pixel's own ray) or error (where\n"
            "                   the lattice picture differs from the exact one, in five\n"
            "                   colours: same texel, same grey level, other grey level\n"
            "                   with the coordinates 1, 2 to 7, or 8 or more apart)\n"
            "  --quality        after the run, one line per scene cast on stdout, e.g.\n"
            "                   'tunnel frames=60 wrong_texel=87.4734%% wrong_grey=55.8326%%\n"
            "                   p50=2 p90=11 p99=135': the pixels showing another texel\n"
            "                   and another grey level than their own ray, and the 50th,\n"
            "                   90th and 99th percentile of the coordinate error\n"
            "  --help           this text\n"
            "\n"
            "On bad input it prints one line on stderr, writes nothing and exits with 2.\n",
            MAX_FRAMES, key_name_list(), MAX_DELAY);
}

static void set_defaults()
{
    options = record_options{};
    options.keys = "";
    options.still_frame = -1;
    options.crop_width = VIEW_WIDTH;
    options.crop_height = VIEW_HEIGHT;
    options.zoom = 1;
}

// A whole decimal number from low to high, digits only.
static bool parse_number(const char *text, int low, int high, int &value)
{
    const size_t length = strlen(text);
    if (length == 0 || length > 9 || strspn(text, "0123456789") != length)
        return false;
    value = atoi(text);
    return value >= low && value <= high;
}

static bool parse_number_option(const char *name, const char *text, int low, int high,
                                int &value, std::string &error)
{
    if (parse_number(text, low, high, value))
        return true;
    error = std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not '" + text + "'";
    return false;
}

static bool parse_crop(const char *text, std::string &error)
{
    int values[4];
    std::string rest = text;
    for (int i = 0; i < 4; i++) {
        const size_t comma = rest.find(',');
        const std::string part = rest.substr(0, comma);
        if ((comma == std::string::npos) != (i == 3) ||
            !parse_number(part.c_str(), 0, MAX_PICTURE_SIDE, values[i])) {
            error = std::string("--crop takes X,Y,W,H in whole pixels, not '") + text + "'";
            return false;
        }
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    options.crop_x = values[0];
    options.crop_y = values[1];
    options.crop_width = values[2];
    options.crop_height = values[3];
    if (options.crop_width < 1 || options.crop_height < 1 ||
        options.crop_x + options.crop_width > VIEW_WIDTH ||
        options.crop_y + options.crop_height > VIEW_HEIGHT) {
        error = std::string("--crop ") + text + " does not lie within the 320x200 view";
        return false;
    }
    options.crop_given = true;
    return true;
}

static bool parse_view(const char *text, std::string &error)
{
    static const char *const names[VIEW_COUNT] = {"lattice", "exact", "error"};
    for (int view = 0; view < VIEW_COUNT; view++)
        if (strcmp(text, names[view]) == 0) {
            options.view = view;
            return true;
        }
    error = std::string("--view takes lattice, exact or error, not '") + text + "'";
    return false;
}

static bool kind_of_output(const char *path, int &kind, std::string &error)
{
    const size_t length = strlen(path);
    if (length > 4 && strcasecmp(path + length - 4, ".gif") == 0)
        kind = OUTPUT_GIF;
    else if (length > 4 && strcasecmp(path + length - 4, ".png") == 0)
        kind = OUTPUT_PNG;
    else {
        error = std::string("cannot tell the format of '") + path +
                "': the -o file must end in .gif or .png";
        return false;
    }
    return true;
}

static bool once(bool given, const char *name, std::string &error)
{
    if (given)
        error = std::string(name) + " is given twice";
    return !given;
}

// One option and its value; `i` moves past what was used.
static bool parse_option(int argc, char **argv, int &i, std::string &error)
{
    const char *name = argv[i];
    if (strcmp(name, "--levels") == 0) {
        if (!once(options.levels, name, error))
            return false;
        options.levels = true;
        return true;
    }
    if (strcmp(name, "--quality") == 0) {
        if (!once(options.quality, name, error))
            return false;
        options.quality = true;
        return true;
    }
    static const char *const with_value[] = {"--frames", "--keys", "--from", "--every", "-o", "--frame",
                                             "--raw", "--crop", "--zoom", "--delay", "--view"};
    bool known = false;
    for (const char *option : with_value)
        known = known || strcmp(name, option) == 0;
    if (!known) {
        error = std::string("unknown option '") + name + "' (see --help)";
        return false;
    }
    if (i + 1 >= argc) {
        error = std::string(name) + " needs a value (see --help)";
        return false;
    }
    const char *value = argv[++i];
    if (strcmp(name, "--frames") == 0)
        return once(options.frames, name, error) &&
               parse_number_option(name, value, 1, MAX_FRAMES, options.frames, error);
    if (strcmp(name, "--every") == 0)
        return once(options.every, name, error) &&
               parse_number_option(name, value, 1, MAX_FRAMES, options.every, error);
    if (strcmp(name, "--from") == 0) {
        if (!once(options.from_given, name, error))
            return false;
        options.from_given = true;
        return parse_number_option(name, value, 0, MAX_FRAMES - 1, options.from, error);
    }
    if (strcmp(name, "--frame") == 0)
        return once(options.still_frame >= 0, name, error) &&
               parse_number_option(name, value, 0, MAX_FRAMES - 1, options.still_frame, error);
    if (strcmp(name, "--zoom") == 0) {
        if (!once(options.zoom_given, name, error))
            return false;
        options.zoom_given = true;
        return parse_number_option(name, value, 1, 16, options.zoom, error);
    }
    if (strcmp(name, "--delay") == 0)
        return once(options.delay, name, error) &&
               parse_number_option(name, value, 1, MAX_DELAY, options.delay, error);
    if (strcmp(name, "--crop") == 0)
        return once(options.crop_given, name, error) && parse_crop(value, error);
    if (strcmp(name, "--view") == 0) {
        if (!once(options.view_given, name, error))
            return false;
        options.view_given = true;
        return parse_view(value, error);
    }
    if (strcmp(name, "--keys") == 0) {
        if (!once(options.keys_given, name, error))
            return false;
        options.keys_given = true;
        options.keys = value;
        return true;
    }
    if (strcmp(name, "--raw") == 0) {
        if (!once(options.raw, name, error))
            return false;
        options.raw = value;
        return true;
    }
    if (!once(options.output, name, error))
        return false;
    options.output = value;
    return kind_of_output(value, options.output_kind, error);
}

// The rules between options, once all are read.
static bool check_combination(std::string &error)
{
    const bool gif = options.output_kind == OUTPUT_GIF;
    const bool png = options.output_kind == OUTPUT_PNG;
    if (!options.output && !options.raw && !options.quality)
        error = "nothing to write: give -o OUT.gif, -o OUT.png, --raw OUT.raw or --quality (see --help)";
    else if (!options.frames && !png)
        error = "--frames N is missing (see --help)";
    else if (png && options.still_frame < 0)
        error = "--frame F is missing: which frame goes into " + std::string(options.output);
    else if (!png && options.still_frame >= 0)
        error = "--frame goes with -o OUT.png only";
    else if (!gif && options.delay)
        error = "--delay goes with -o OUT.gif only";
    else if (options.levels && options.view == VIEW_ERROR)
        error = "--levels applies to the grey pictures, not to --view error";
    else if (!options.output && (options.crop_given || options.zoom_given || options.levels))
        error = "--crop, --zoom and --levels apply to -o output, not to --raw";
    else if (png && !options.raw && (options.every || options.from_given))
        error = "--from and --every have no effect on a PNG still; they apply to GIF and raw output";
    else if (options.output && options.raw && strcmp(options.output, options.raw) == 0)
        error = "-o and --raw name the same file";
    else if (options.crop_width * options.zoom > MAX_PICTURE_SIDE ||
             options.crop_height * options.zoom > MAX_PICTURE_SIDE)
        error = "--crop and --zoom make a picture wider or taller than " +
                std::to_string(MAX_PICTURE_SIDE) + " pixels";
    else
        return true;
    return false;
}

bool parse_options(int argc, char **argv, std::string &error)
{
    set_defaults();
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            options.help = true;
            return true;
        }
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] != '-') {
            error = std::string("unexpected argument '") + argv[i] + "' (see --help)";
            return false;
        }
        if (!parse_option(argc, argv, i, error))
            return false;
    }
    if (!check_combination(error))
        return false;
    if (!options.every)
        options.every = 1;
    if (!options.delay)
        options.delay = 4;
    return true;
}

int requested_frames()
{
    return options.frames ? options.frames : options.still_frame + 1;
}
