// Command-line parsing of raylattice-record.
#include "record/record_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <strings.h>
#include <unistd.h>

#include "core/frame_loop.h"
#include "record/key_script.h"
#include "cli/help_or_version.h"
#include "cli/key_help.h"
#include "cli/printable_arg.h"
#include "cli/usage_error.h"
#include "cli/version_text.h"
#include "core/raylattice.h"
#include "threads/worker_pool.h"

// Turns the command line into one global struct, which other code such as the picture reads
// directly. parse_options resets it, looks for a request for help or the version, and then lets
// getopt_long pass each option through the rule table to its reader. A reader judges only its own
// value; the crop and the rules between options wait until everything is read, since options may
// come in any order. The first failure ends the parse with one reason in the error string. Zero in
// frames, every and delay means not given until those checks are done.
record_options options;

static const int MAX_DELAY = 1000;
// Beyond 65,536 no two corners of a smooth surface differ by more.
static const int MAX_REFINE = 65536;

void print_usage(FILE *out)
{
    // The arguments after the text fill its %d places in order: frames, delay, picture side,
    // largest and default refine, resolution, threads. A new %d needs its argument at the matching
    // place, and a percent sign meant as text is written twice.
    fprintf(out,
            "usage: raylattice-record --frames N [--keys SCRIPT] [--from S] [--every K]\n"
            "                         [--delay CS] [--crop X,Y,W,H] [--zoom Z] [--levels]\n"
            "                         -o OUT.gif [--raw OUT.raw]\n"
            "       raylattice-record --frame F [--frames N] [--keys SCRIPT] [--crop X,Y,W,H]\n"
            "                         [--zoom Z] [--levels] -o OUT.png [--raw OUT.raw]\n"
            "       raylattice-record --frames N [--keys SCRIPT] [--from S] [--every K] --raw OUT.raw\n"
            "       raylattice-record --frames N [--keys SCRIPT] --quality and/or --quality-frames\n"
            "Every form takes --view V, --fill F [--refine T], --resolution K, --step S,\n"
            "--quality, --quality-frames and --threads N as well.\n"
            "\n"
            "Runs the frame loop of raylattice from its start, with the keys given by a\n"
            "script instead of the keyboard, and writes the frames the demo would show.\n"
            "\n"
            "  --frames N       run N frames, 1 to %d (fewer when the script presses ESC)\n"
            "  --keys SCRIPT    keys held down when the keys are polled after a frame, e.g.\n"
            "                   '0:F3;10-19:PLUS_PAD;40:BACKSPACE;60:ESC' or '5:F2,MINUS_PAD';\n"
            "                   frames count from 0, a range is inclusive, a key held at\n"
            "                   frame f acts from frame f+1, ESC ends after frame f;\n"
            "                   the keys are listed below\n"
            "  --keys @FILE     the script from FILE, entries separated by ';' or line\n"
            "                   ends; @- reads it from the standard input\n"
            "  --from S         for GIF and raw output, keep frames from frame S on\n"
            "  --every K        for GIF and raw output, keep every K-th frame: S, S+K, ...\n"
            "  --delay CS       GIF frame delay in 1/100 s, 1 to %d (default 4)\n"
            "  -o OUT.gif       animated GIF in the demo's grey palette\n"
            "  -o OUT.png       one frame, F, as an indexed PNG (needs --frame F)\n"
            "  --frame F        the frame of the PNG, counted from 0\n"
            "  --crop X,Y,W,H   only the W x H pixels from (X, Y) of the 320K x 200K view\n"
            "  --zoom Z         every pixel as a Z x Z square, Z from 1 to 16; a picture\n"
            "                   side may have at most %d pixels\n"
            "  --levels         in the GIF or PNG, one colour per grey level (64) instead\n"
            "                   of the demo's 256 indices: the same picture, smaller files\n"
            "  --raw OUT.raw    the frames as colour-index buffers of K*K*64,000 bytes,\n"
            "                   row-major, one after the other (never cropped or zoomed);\n"
            "                   '-' writes them to the standard output\n"
            "  --view V         the picture of every output: lattice (the demo's, the\n"
            "                   default), exact (each pixel's own ray) or error (where\n"
            "                   the lattice picture differs from the exact one, in five\n"
            "                   colours: same texel, same grey level, other grey level\n"
            "                   with the coordinates 1, 2 to 7, or 8 or more apart)\n"
            "  --fill F         how the lattice picture is filled: demo (the demo's 8.8\n"
            "                   interpolation, the default) or sharp (corners before\n"
            "                   truncation, each pixel at its own fraction, more rays\n"
            "                   where corners differ)\n"
            "  --refine T       for --fill sharp, split a block whose corners differ by\n"
            "                   more than T in u or v, T from 0 to %d, or none for the\n"
            "                   lattice rays alone (default %d)\n"
            "  --resolution K   cast the frame at K times 320 x 200 pixels, K from 1 to %d\n"
            "                   (default 1), the same camera and field of view\n"
            "  --step S         a lattice ray every S-th pixel, S 2, 4, 8, 16 or 32\n"
            "                   (default 8); the fills' blocks are S x S\n"
            "  --quality        after the run, one line per scene cast on stdout, e.g.\n"
            "                   'tunnel frames=60 wrong_texel=87.4734%% wrong_grey=55.8326%%\n"
            "                   p50=2 p90=11 p99=135': the pixels showing another texel\n"
            "                   and another grey level than their own ray, and the 50th,\n"
            "                   90th and 99th percentile of the coordinate error; with\n"
            "                   --fill sharp also rays=N, the mean rays cast per frame\n"
            "  --quality-frames one line per frame on stdout as it is cast, before the\n"
            "                   --quality lines, e.g. '12 tunnel wrong_texel=87.4734%%\n"
            "                   wrong_grey=55.8326%% p50=2 p90=11 p99=135 rays=1066': the\n"
            "                   frame's number, its scene, the figures of --quality for\n"
            "                   that frame alone and the rays its fill cast\n"
            "  --threads N      cast on N threads, 1 to %d (1: on the program's own thread\n"
            "                   alone); the frames are the same for every N (default: the\n"
            "                   processors the program may run on)\n"
            "  --help, -h       this text\n"
            "  --version        the name, version and licence\n"
            "\n"
            "The keys of a script, and what each does in the demo; a key held over\n"
            "several frames acts at each unless it acts once per press:\n",
            MAX_FRAMES, MAX_DELAY, MAX_PICTURE_SIDE, MAX_REFINE, DEFAULT_REFINE, MAX_RESOLUTION, MAX_WORKERS);
    // The key list is printed between the two halves of the text because the first half ends with
    // its heading.
    print_key_help(out, KEY_SCRIPT_NAMES);
    fprintf(out,
            "\n"
            "A regular output file is written into an unnamed file beside it that takes\n"
            "its name when complete (a named temporary file where the file system has no\n"
            "O_TMPFILE); a device, FIFO, socket or the standard output by any name is\n"
            "written straight into; a symbolic link is followed.\n"
            "\n"
            "--help and --version answer whatever else the command line holds.  A bad\n"
            "command line gives one line on stderr and exit status 2; a run that fails\n"
            "(an output it cannot write) one line and status 1.  Neither leaves a file.\n");
}

void print_version(FILE *out)
{
    print_version_text(out, "raylattice-record");
}

static void set_defaults()
{
    options = record_options{};
    options.keys = "";
    // Frame 0 is a valid --frame, so -1 is what marks the option as not given.
    options.still_frame = -1;
    options.resolution = 1;
    options.step = LATTICE_STEP;
    options.zoom = 1;
    options.fill = FILL_DEMO;
    options.refine = DEFAULT_REFINE;
}

// A whole decimal number from low to high, digits only.
static bool parse_number(const char *text, int low, int high, int &value)
{
    const size_t length = strlen(text);
    // Nine digits at most keep atoi within a 32-bit int, as 999999999 fits and a ten-digit number
    // may not. Leading zeros count towards the length. The digit test also refuses signs, spaces
    // and fractions, which atoi would skip or cut off.
    if (length == 0 || length > 9 || strspn(text, "0123456789") != length)
        return false;
    // The value is stored before its range is tested, so after a false return the target may hold
    // the refused number and must not be used.
    value = atoi(text);
    return value >= low && value <= high;
}

// Serves the options whose valid values form one unbroken range. --step, --refine and --crop
// accept something else and therefore word their own messages.
static bool parse_number_option(const char *name, const char *text, int low, int high,
                                int &value, std::string &error)
{
    if (parse_number(text, low, high, value))
        return true;
    error = std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not '" + printable_arg(text) + "'";
    return false;
}

static bool parse_crop(const char *text, std::string &error)
{
    int values[4];
    std::string rest = text;
    for (int i = 0; i < 4; i++) {
        const size_t comma = rest.find(',');
        const std::string part = rest.substr(0, comma);
        // A comma must follow each of the first three parts and must not follow the fourth: 1,2,3
        // fails at the third part, 1,2,3,4,5 at the fourth. An empty part fails in parse_number.
        // Its limit of nine digits also keeps the sums in check_crop below two thousand million,
        // within a 32-bit int.
        if ((comma == std::string::npos) != (i == 3) ||
            !parse_number(part.c_str(), 0, MAX_PICTURE_SIDE, values[i])) {
            error = "--crop takes X,Y,W,H in whole pixels, not '" + printable_arg(text) + "'";
            return false;
        }
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    // Nothing is stored until all four parts have been accepted, so a refused crop leaves the
    // earlier values in place.
    options.crop_x = values[0];
    options.crop_y = values[1];
    options.crop_width = values[2];
    options.crop_height = values[3];
    options.crop_given = true;
    return true;
}

// The crop within the frame of --resolution, known once every option is
// read; the whole frame without --crop.
static bool check_crop(std::string &error)
{
    const frame_shape shape = make_shape(options.resolution, options.step);
    // The size is filled in even without --crop because the picture's width and height, and the
    // zoom limit, are computed from these two fields alone.
    if (!options.crop_given) {
        options.crop_width = shape.width;
        options.crop_height = shape.height;
        return true;
    }
    // The right and bottom edges may touch the frame's: in a 320x200 view 300,0,20,200 fits, as
    // 300 + 20 = 320, while a width of 21 does not. A width or height of 0 passes parse_crop and
    // is refused here.
    if (options.crop_width >= 1 && options.crop_height >= 1 && options.crop_x + options.crop_width <= shape.width &&
        options.crop_y + options.crop_height <= shape.height)
        return true;
    error = "--crop " + std::to_string(options.crop_x) + "," + std::to_string(options.crop_y) + "," +
            std::to_string(options.crop_width) + "," + std::to_string(options.crop_height) +
            " does not lie within the " + std::to_string(shape.width) + "x" + std::to_string(shape.height) + " view";
    return false;
}

// The extension alone decides the format, in upper or lower case. The name must be longer than the
// extension, so a bare .gif is refused, and so are an empty name and '-'.
static bool kind_of_output(const char *path, int &kind, std::string &error)
{
    const size_t length = strlen(path);
    if (length > 4 && strcasecmp(path + length - 4, ".gif") == 0)
        kind = OUTPUT_GIF;
    else if (length > 4 && strcasecmp(path + length - 4, ".png") == 0)
        kind = OUTPUT_PNG;
    else {
        error = "cannot tell the format of '" + printable_arg(path) +
                "': the -o file must end in .gif or .png";
        return false;
    }
    return true;
}

// One reader per option: it stores the value, or returns false with the
// reason in `error`.  `name` is the option as the table spells it.
static bool read_frames(const char *name, const char *value, std::string &error)
{
    return parse_number_option(name, value, 1, MAX_FRAMES, options.frames, error);
}

static bool read_every(const char *name, const char *value, std::string &error)
{
    return parse_number_option(name, value, 1, MAX_FRAMES, options.every, error);
}

static bool read_from(const char *name, const char *value, std::string &error)
{
    // Frame 0 is a valid start, so the value cannot tell whether --from was given.
    // check_combination needs the flag to refuse the option where no GIF or raw output uses it.
    options.from_given = true;
    return parse_number_option(name, value, 0, MAX_FRAMES - 1, options.from, error);
}

static bool read_still_frame(const char *name, const char *value, std::string &error)
{
    // Frames count from 0, so the last one allowed is MAX_FRAMES - 1. That keeps the F + 1 of
    // requested_frames within MAX_FRAMES.
    return parse_number_option(name, value, 0, MAX_FRAMES - 1, options.still_frame, error);
}

static bool read_zoom(const char *name, const char *value, std::string &error)
{
    // --zoom 1 stores the same value as the default, and only this flag lets it be refused when
    // there is no -o.
    options.zoom_given = true;
    return parse_number_option(name, value, 1, 16, options.zoom, error);
}

static bool read_delay(const char *name, const char *value, std::string &error)
{
    return parse_number_option(name, value, 1, MAX_DELAY, options.delay, error);
}

static bool read_threads(const char *name, const char *value, std::string &error)
{
    return parse_number_option(name, value, 1, MAX_WORKERS, options.threads, error);
}

static bool read_resolution(const char *name, const char *value, std::string &error)
{
    return parse_number_option(name, value, MIN_RESOLUTION, MAX_RESOLUTION, options.resolution, error);
}

static bool read_step(const char *, const char *value, std::string &error)
{
    // The range test alone would let 12 through, so valid_step has the last word on numbers inside
    // the range.
    if (parse_number(value, MIN_STEP, MAX_STEP, options.step) && valid_step(options.step))
        return true;
    error = "--step takes 2, 4, 8, 16 or 32, not '" + printable_arg(value) + "'";
    return false;
}

static bool read_crop(const char *, const char *value, std::string &error)
{
    return parse_crop(value, error);
}

// A key script file may hold far more than an argument can (128 KiB
// under Linux), but not without bound: a script of every frame of the
// longest recording, each with every key, is about 500 KB.
static const size_t MAX_KEY_FILE = 16 << 20;
// options.keys points into this string after --keys @FILE, so it must live as long as the options
// and must not be changed while they are in use. A parse fills it at most once, as a second --keys
// is refused before its reader runs.
static std::string key_file_text;

// Reads all of fd into key_file_text; `shown` names it in messages.
static bool read_key_text(int fd, const std::string &shown, std::string &error)
{
    key_file_text.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = "cannot read the key script " + shown + ": " + strerror(errno);
            return false;
        }
        if (got == 0)
            return true;
        // The parser takes a C string, and a NUL means no text file anyway.
        if (memchr(chunk, 0, (size_t)got)) {
            error = "the key script " + shown + " holds a NUL byte: it is not text";
            return false;
        }
        // The size is tested after each append, so the text can pass the limit by at most one
        // chunk of 64 KiB before it is refused. A file of exactly 16 MiB is still accepted.
        key_file_text.append(chunk, (size_t)got);
        if (key_file_text.size() > MAX_KEY_FILE) {
            error = "the key script " + shown + " is larger than " + std::to_string(MAX_KEY_FILE >> 20) + " MiB";
            return false;
        }
    }
}

// --keys @FILE, or @- for the standard input.
static bool read_key_file(const char *name, std::string &error)
{
    if (!name[0]) {
        error = "--keys @ needs a file name, or - for the standard input";
        return false;
    }
    const bool from_stdin = strcmp(name, "-") == 0;
    // This is worded to follow "the key script" in the messages, which is why the standard input
    // gets a phrase and not a name.
    const std::string shown = from_stdin ? "on the standard input" : printable_arg(name);
    const int fd = from_stdin ? STDIN_FILENO : open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read the key script " + shown + ": " + strerror(errno);
        return false;
    }
    const bool read_all = read_key_text(fd, shown, error);
    // The standard input was not opened here, so it stays open.
    if (!from_stdin)
        close(fd);
    // The pointer is taken only when reading is over, because each append may move the string's
    // storage.
    options.keys = key_file_text.c_str();
    return read_all;
}

// A script given as an argument is not copied: options.keys points into argv. Its syntax is not
// examined here, whether it comes from the argument or from a file.
static bool read_keys(const char *, const char *value, std::string &error)
{
    options.keys_given = true;
    if (value[0] == '@')
        return read_key_file(value + 1, error);
    options.keys = value;
    return true;
}

static bool read_raw(const char *, const char *value, std::string &error)
{
    options.raw = value;
    if (!value[0])
        error = "--raw needs a file name, not ''";
    return value[0] != 0;
}

static bool read_output(const char *, const char *value, std::string &error)
{
    options.output = value;
    return kind_of_output(value, options.output_kind, error);
}

static bool read_view(const char *, const char *value, std::string &error)
{
    // The position of a name is stored as the view, so the order must match the VIEW_ constants.
    static const char *const names[VIEW_COUNT] = {"lattice", "exact", "error"};
    for (int view = 0; view < VIEW_COUNT; view++)
        if (strcmp(value, names[view]) == 0) {
            options.view = view;
            return true;
        }
    error = "--view takes lattice, exact or error, not '" + printable_arg(value) + "'";
    return false;
}

static bool read_fill(const char *, const char *value, std::string &error)
{
    if (strcmp(value, "demo") == 0)
        options.fill = FILL_DEMO;
    else if (strcmp(value, "sharp") == 0)
        options.fill = FILL_SHARP;
    else {
        error = "--fill takes demo or sharp, not '" + printable_arg(value) + "'";
        return false;
    }
    return true;
}

static bool read_refine(const char *, const char *value, std::string &error)
{
    options.refine_given = true;
    if (strcmp(value, "none") == 0) {
        // This is a separate value because 0 is already a real threshold: T = 0 splits every block
        // whose corners differ at all, while none splits nothing.
        options.refine = REFINE_NONE;
        return true;
    }
    if (parse_number(value, 0, MAX_REFINE, options.refine))
        return true;
    error = "--refine takes a whole number from 0 to " + std::to_string(MAX_REFINE) + " or none, not '" +
            printable_arg(value) + "'";
    return false;
}

static bool read_quality(const char *, const char *, std::string &)
{
    options.quality = true;
    return true;
}

static bool read_quality_frames(const char *, const char *, std::string &)
{
    options.quality_frames = true;
    return true;
}

static bool read_levels(const char *, const char *, std::string &)
{
    options.levels = true;
    return true;
}

static bool read_help(const char *, const char *, std::string &)
{
    options.help = true;
    return true;
}

static bool read_version(const char *, const char *, std::string &)
{
    options.version = true;
    return true;
}

// One row ties an option's spelling to its reader. The second character of the name decides its
// kind: a '-' makes it a long option, anything else a short option of that one letter. The reader
// gets the name back so that several options can share one message.
struct option_rule {
    const char *name;  // "--long" or "-x"
    bool takes_value;
    bool (*read)(const char *name, const char *value, std::string &error);
};

// Every option once; a new option is one line here and one reader above.
static const option_rule option_rules[] = {
    {"--frames", true, read_frames},
    {"--keys", true, read_keys},
    {"--from", true, read_from},
    {"--every", true, read_every},
    {"-o", true, read_output},
    {"--frame", true, read_still_frame},
    {"--raw", true, read_raw},
    {"--crop", true, read_crop},
    {"--zoom", true, read_zoom},
    {"--delay", true, read_delay},
    {"--levels", false, read_levels},
    {"--view", true, read_view},
    {"--fill", true, read_fill},
    {"--refine", true, read_refine},
    {"--resolution", true, read_resolution},
    {"--step", true, read_step},
    {"--quality", false, read_quality},
    {"--quality-frames", false, read_quality_frames},
    {"--threads", true, read_threads},
    {"--help", false, read_help},
    {"-h", false, read_help},
    {"--version", false, read_version},
};

enum { RULE_COUNT = sizeof option_rules / sizeof option_rules[0] };

// An index past the end gives null, so a caller can walk the table from 0 until null without
// knowing its size.
const char *record_option_name(int index)
{
    return index >= 0 && index < RULE_COUNT ? option_rules[index].name : nullptr;
}

// getopt_long reports a long option as FIRST_LONG + its index in the
// table, a short one as its letter.
enum { FIRST_LONG = 256 };

// The caller provides room for RULE_COUNT + 1 long options: one for each rule, in case all are
// long, and the zeroed entry at which getopt_long stops.
static void build_getopt_tables(std::string &short_options, option *long_options)
{
    // ':' first: a missing value comes back as ':', not as a message.
    short_options = ":";
    int count = 0;
    for (int i = 0; i < RULE_COUNT; i++) {
        const option_rule &rule = option_rules[i];
        if (rule.name[1] != '-') {
            short_options += rule.name[1];
            if (rule.takes_value)
                short_options += ':';
        } else {
            // Short options take no place in this array, so its positions drift from the rule
            // table's, and the code carries the table index instead. -o is rule 4, so --frame,
            // rule 5, lands in slot 4 with code 256 + 5 = 261. Starting at 256 keeps these codes
            // clear of the letters.
            long_options[count++] = {rule.name + 2, rule.takes_value ? required_argument : no_argument,
                                     nullptr, FIRST_LONG + i};
        }
    }
    long_options[count] = {nullptr, 0, nullptr, 0};
}

// The table index of what getopt_long returned, or -1.
static int rule_of(int code)
{
    // Code 261 gives rule 5, --frame, and the letter o gives rule 4. The '?' and ':' that
    // getopt_long returns for errors match no rule and give -1.
    if (code >= FIRST_LONG && code < FIRST_LONG + RULE_COUNT)
        return code - FIRST_LONG;
    for (int i = 0; i < RULE_COUNT; i++)
        if (option_rules[i].name[1] != '-' && option_rules[i].name[1] == code)
            return i;
    return -1;
}

// The reason getopt_long refused argv[at] (or the short option `letter`).
static std::string refusal(const char *arg, int letter)
{
    // getopt_long leaves a known option's code in optopt when a value was attached to one that
    // takes none, as in --levels=3. An unknown letter comes as itself, and an unknown or ambiguous
    // long option as 0.
    const int rule = rule_of(letter);
    if (rule >= 0)
        return std::string(option_rules[rule].name) + " takes no value";
    if (letter)
        return "unknown option '-" + printable_arg(std::string(1, (char)letter)) + "'";
    // A prefix of more than one long option.
    const std::string given = std::string(arg).substr(0, std::string(arg).find('='));
    int matches = 0;
    // For --fr=5 the text before '=' begins --frames, --from and --frame, so the option is
    // ambiguous. A single match would have been accepted as an abbreviation. The length test is
    // for '--=5': its bare '--' begins every long name, yet it is reported as unknown.
    for (const option_rule &r : option_rules)
        matches += r.name[1] == '-' && given.size() > 2 && strncmp(r.name, given.c_str(), given.size()) == 0;
    return std::string(matches > 1 ? "ambiguous" : "unknown") + " option '" + printable_arg(arg) +
           "'";
}

// What --zoom, with --crop if it was given, makes too large.
static std::string picture_too_large()
{
    const std::string zoom = "--zoom " + std::to_string(options.zoom);
    const std::string crop = "--crop " + std::to_string(options.crop_x) + "," + std::to_string(options.crop_y) + "," +
                             std::to_string(options.crop_width) + "," + std::to_string(options.crop_height);
    // The crop is named only if the user typed it; otherwise it is the whole view. The sides are
    // multiplied out for the message, so 320x200 at zoom 16 reads 5120x3200.
    return (options.crop_given ? crop + " and " + zoom + " make" : zoom + " makes") + " a picture of " +
           std::to_string(options.crop_width * options.zoom) + "x" + std::to_string(options.crop_height * options.zoom) +
           " pixels; a side may have at most " + std::to_string(MAX_PICTURE_SIDE);
}

// The rules between options, once all are read.
static bool check_combination(std::string &error)
{
    const bool gif = options.output_kind == OUTPUT_GIF;
    const bool png = options.output_kind == OUTPUT_PNG;
    // The first broken rule is the one reported, so the order of the tests decides which message
    // wins. A PNG may leave out --frames, since requested_frames derives the count from --frame.
    // The tests of delay and every rely on zero for not given, and the size test at the end relies
    // on the crop filled in by check_crop.
    if (!options.output && !options.raw && !figures_wanted())
        error = "nothing to write: give -o OUT.gif, -o OUT.png, --raw OUT.raw, --quality or --quality-frames";
    else if (!options.frames && !png)
        error = "--frames N is missing";
    else if (png && options.still_frame < 0)
        error = "--frame F is missing: which frame goes into " + printable_arg(options.output);
    else if (!png && options.still_frame >= 0)
        error = "--frame goes with -o OUT.png only";
    else if (!gif && options.delay)
        error = "--delay goes with -o OUT.gif only";
    else if (options.levels && options.view == VIEW_ERROR)
        error = "--levels applies to the grey pictures, not to --view error";
    else if (options.refine_given && options.fill != FILL_SHARP)
        error = "--refine goes with --fill sharp only";
    else if (figures_wanted() && options.raw && strcmp(options.raw, "-") == 0)
        error = std::string(options.quality ? "--quality" : "--quality-frames") +
                " and --raw - would both write to the standard output";
    else if (!options.output && (options.crop_given || options.zoom_given || options.levels))
        error = std::string(options.crop_given ? "--crop" : options.zoom_given ? "--zoom" : "--levels") +
                " goes with -o OUT.gif or -o OUT.png only";
    else if (!gif && !options.raw && (options.every || options.from_given))
        error = std::string(options.from_given ? "--from" : "--every") + " goes with -o OUT.gif or --raw OUT.raw only";
    else if (options.crop_width * options.zoom > MAX_PICTURE_SIDE ||
             options.crop_height * options.zoom > MAX_PICTURE_SIDE)
        error = picture_too_large();
    else
        return true;
    return false;
}

static cli_request request_of(int code)
{
    const int rule = rule_of(code);
    if (rule < 0)
        return ASKS_NOTHING;
    const auto read = option_rules[rule].read;
    // The reader's address identifies the request, so --help and -h both count because they share
    // one reader.
    return read == read_help ? ASKS_HELP : read == read_version ? ASKS_VERSION : ASKS_NOTHING;
}

static bool read_options(int argc, char **argv, std::string &error)
{
    set_defaults();
    std::string short_options;
    option long_options[RULE_COUNT + 1];
    build_getopt_tables(short_options, long_options);
    const cli_request request = help_or_version(argc, argv, short_options.c_str(), long_options, request_of);
    options.help = request == ASKS_HELP;
    options.version = request == ASKS_VERSION;
    // The other options keep their defaults here and the crop has no size yet, so a caller must
    // look at help and version before it uses anything else.
    if (request != ASKS_NOTHING)
        return true;
    bool seen[RULE_COUNT] = {};
    // opterr = 0 silences getopt's own messages, as the parse reports one line itself. Setting
    // optind to 0, not 1, makes glibc's getopt start afresh and forget its place in any earlier
    // scan of the arguments.
    opterr = 0;
    optind = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, short_options.c_str(), long_options, nullptr);
        if (code == -1)
            break;
        if (code == ':') {
            // optopt holds the letter of a short option or the code of a long one, and rule_of
            // understands both. Only an option from the tables can lack a value, so the index is
            // never -1 here.
            error = std::string(option_rules[rule_of(optopt)].name) + " needs a value";
            return false;
        }
        const int rule = rule_of(code);
        if (code == '?' || rule < 0) {
            // After refusing a long option getopt_long has already stepped past it, hence optind -
            // 1. Inside a group of short options it may not have moved on, but then refusal goes
            // by the letter and does not use the argument.
            error = refusal(argv[optind - 1], optopt);
            return false;
        }
        const char *name = option_rules[rule].name;
        // Repeats are found by table row, so an abbreviation counts as its full name: --zoom 2
        // --zo 3 is refused. Otherwise the later value would silently replace the earlier one.
        if (seen[rule]) {
            error = std::string(name) + " is given twice";
            return false;
        }
        seen[rule] = true;
        if (!option_rules[rule].read(name, optarg, error))
            return false;
    }
    // getopt_long moves plain arguments behind the options, so whatever is left from optind on
    // belongs to no option, including anything after a bare '--'.
    if (optind < argc) {
        error = "unexpected argument '" + printable_arg(argv[optind]) + "'";
        return false;
    }
    // check_crop has to go first, as it sets the width and height that check_combination
    // multiplies by the zoom.
    if (!check_crop(error) || !check_combination(error))
        return false;
    // These defaults wait until the checks have passed: a delay of 4 filled in earlier would look
    // like a --delay given without a GIF, and every PNG would be refused.
    if (!options.every)
        options.every = 1;
    if (!options.delay)
        options.delay = 4;
    return true;
}

// read_options leaves only the bare reason, and usage_error turns it into the final message at
// this one place. After a false return the options may mix values already read with defaults.
bool parse_options(int argc, char **argv, std::string &error)
{
    if (read_options(argc, argv, error))
        return true;
    error = usage_error(error);
    return false;
}

bool figures_wanted()
{
    return options.quality || options.quality_frames;
}

// A PNG of frame 12 without --frames needs 13 frames, 0 to 12. When both options are given,
// --frames decides. After a successful parse that asked for neither help nor the version the
// result is at least 1.
int requested_frames()
{
    return options.frames ? options.frames : options.still_frame + 1;
}
