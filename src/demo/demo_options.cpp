// Command-line parsing of raylattice.
#include "demo/demo_options.h"

#include <getopt.h>

#include <climits>
#include <cstring>

#include "cli/help_or_version.h"
#include "cli/key_help.h"
#include "cli/printable_arg.h"
#include "cli/usage_error.h"
#include "threads/worker_pool.h"

// Room left around a --scale auto window for a title bar, borders and
// panels: the desktop may be all the screen.
static const int DESKTOP_ROOM_X = 16;
// Both margins come off the desktop's size before a window is tried: a 1920 x 1080 desktop leaves
// 1904 x 1000.
static const int DESKTOP_ROOM_Y = 80;

// Long options only; their codes lie above every character so that
// getopt_long's optopt tells them apart from an unknown short option.
enum { OPT_FPS = 256, OPT_SCALE, OPT_RESOLUTION, OPT_FRAMES, OPT_ASPECT, OPT_THREADS, OPT_HELP, OPT_VERSION };

// With the flag column null, getopt_long returns the code in the last column. The loops in
// option_name and refusal stop at the null name, as getopt_long does, so the zero row must stay
// last and new options go above it.
static const struct option long_options[] = {
    {"fps", required_argument, nullptr, OPT_FPS},
    {"scale", required_argument, nullptr, OPT_SCALE},
    {"resolution", required_argument, nullptr, OPT_RESOLUTION},
    {"frames", required_argument, nullptr, OPT_FRAMES},
    {"aspect", no_argument, nullptr, OPT_ASPECT},
    {"threads", required_argument, nullptr, OPT_THREADS},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

// The index counts rows of the table and is not an OPT_ code. Null outside the table lets a caller
// walk the names from 0 until null comes back.
const char *demo_option_name(int index)
{
    // One less than the rows, to leave out the closing zero row.
    const int count = (int)(sizeof long_options / sizeof long_options[0]) - 1;
    return index >= 0 && index < count ? long_options[index].name : nullptr;
}

// The empty braces initialise the members not set here. Scale and resolution need an explicit 1,
// since 0 in either means auto.
demo_options default_demo_options()
{
    demo_options options{};
    options.scale = 1;
    options.resolution = 1;
    return options;
}

void print_demo_usage(FILE *out)
{
    // The limits after the text fill its %d places strictly in order, so moving a paragraph that
    // holds one means moving its argument too. The parser checks against the same constants.
    fprintf(out,
            "usage: raylattice [--fps N] [--scale N|auto] [--resolution K|auto]\n"
            "                  [--aspect] [--frames N] [--threads N]\n"
            "       raylattice --help | --version\n"
            "\n"
            "Ray-casts a tunnel, a sphere or a floor and ceiling into a 320 x 200\n"
            "256-colour frame (K times as large with --resolution), shown in a window\n"
            "frame after frame until Esc or the close button, then prints the number\n"
            "of frames, the seconds and the frame rate.\n"
            "\n"
            "  --fps N         show N frames per second, 1 to %d; 0, the default, runs\n"
            "                  the loop unpaced, as fast as the machine allows\n"
            "  --scale N|auto  a window N times as wide and as high, N from 1 to %d,\n"
            "                  each pixel an N x N square; auto takes the largest that\n"
            "                  fits the desktop (default 1)\n"
            "  --resolution K|auto\n"
            "                  cast the frame at K times 320 x 200, K from 1 to %d,\n"
            "                  the same picture in more pixels; the window is the\n"
            "                  frame times the scale, at most %d times 320 x 200;\n"
            "                  auto takes the largest K that fits the desktop at\n"
            "                  scale 1 (default 1)\n"
            "  --aspect        repeat rows for the 4:3 picture of the screens the demo\n"
            "                  was made for: N*320 x N*240\n"
            "  --frames N      end after N frames, as if Esc was pressed then; with\n"
            "                  --fps 0 the frame rate printed is a benchmark\n"
            "  --threads N     cast on N threads, 1 to %d (1: on the demo's own thread\n"
            "                  alone); the frames are the same for every N (default:\n"
            "                  the processors the demo may run on)\n"
            "  --help          this text\n"
            "  --version       the program's name, version and licence\n"
            "\n"
            "Keys, polled once per frame; a held key acts at every poll unless it acts\n"
            "once per press:\n",
            MAX_FPS, MAX_SCALE, MAX_RESOLUTION, MAX_WINDOW_FACTOR, MAX_WORKERS);
    print_key_help(out, KEY_LABELS);
    fprintf(out,
            "\n"
            "Paused, the keys that change a frame cast the frame shown again.  F12\n"
            "writes the frame shown in its view into the current folder, FRAME its\n"
            "number, adding -2, -3, ... to the name rather than replacing a file.\n"
            "The close button quits as Esc does, and so do SIGINT, SIGTERM and SIGHUP,\n"
            "with exit status 128 plus the signal's number.\n"
            "\n"
            "--help and --version answer whatever else the command line holds.  A bad\n"
            "command line gives one line on stderr and exit status 2; a run that cannot\n"
            "start (no display) or write its standard output, one line and status 1.\n");
}

// An argument echoed in a message: control characters escaped and a long
// one cut short, so that the message stays one line.
static std::string quoted(const std::string &text)
{
    return "'" + printable_arg(text) + "'";
}

// The way back from a code to its name, for messages. The fallback is a string rather than null
// because callers append the result to a std::string.
static const char *option_name(int code)
{
    for (const struct option *o = long_options; o->name; o++)
        if (o->val == code)
            return o->name;
    return "?";
}

// A whole decimal number, digits only: no sign, no spaces, no exponent.
// More digits than any limit here are out of range, not malformed.
enum number_reading { NUMBER_OK, NUMBER_MALFORMED, NUMBER_OUT_OF_RANGE };

// Leaves value untouched when the text is malformed or has too many digits, but a number outside
// low to high has already been stored when the refusal is returned. Callers use value only after
// NUMBER_OK.
static number_reading read_number(const char *text, long low, long high, long &value)
{
    const size_t length = strlen(text);
    // The empty string needs its own test: its span of digits is 0, equal to its length, and it
    // would otherwise be read as the number 0.
    if (length == 0 || strspn(text, "0123456789") != length)
        return NUMBER_MALFORMED;
    // Leading zeros do not count towards the 18 digits a long can hold.
    const char *digits = text + strspn(text, "0");
    // Checking the length first keeps the multiplication below from overflowing. Text made of
    // zeros alone leaves no digits here and gives 0, while 0030 is read as 30.
    if (strlen(digits) > 18)
        return NUMBER_OUT_OF_RANGE;
    value = 0;
    for (const char *d = digits; *d; d++)
        value = value * 10 + (*d - '0');
    return value >= low && value <= high ? NUMBER_OK : NUMBER_OUT_OF_RANGE;
}

// Returns true with the number in value, or false with a finished usage message in error.
static bool number_option(int code, const char *text, long low, long high, long &value,
                          std::string &error)
{
    const std::string name = std::string("--") + option_name(code);
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    switch (read_number(text, low, high, value)) {
    case NUMBER_OK:
        return true;
    case NUMBER_MALFORMED:
        error = usage_error(name + " takes a whole number from " + range + ", not " + quoted(text));
        return false;
    case NUMBER_OUT_OF_RANGE:
        // The out-of-range message is built after the switch, so that each reading ends in a
        // return or there.
        break;
    }
    error = usage_error(name + " " + quoted(text) + " is out of range: it takes " + range);
    return false;
}

// --scale and --resolution: 1 to `high`, or "auto" for 0.
static bool number_or_auto_option(int code, const char *text, int high, int &value, std::string &error)
{
    // Only this exact spelling is auto; Auto falls through and is refused as malformed. A typed 0
    // is out of range because the lower limit is 1, so a stored 0 can only have come from the
    // word.
    if (strcmp(text, "auto") == 0) {
        value = 0;
        return true;
    }
    const std::string name = std::string("--") + option_name(code);
    long number;
    switch (read_number(text, 1, high, number)) {
    case NUMBER_OK:
        // The cast loses nothing: the number is at most high, itself an int.
        value = (int)number;
        return true;
    case NUMBER_MALFORMED:
        error = usage_error(name + " takes a whole number from 1 to " + std::to_string(high) + " or 'auto', not " +
                            quoted(text));
        return false;
    case NUMBER_OUT_OF_RANGE:
        break;
    }
    error = usage_error(name + " " + quoted(text) + " is out of range: it takes 1 to " + std::to_string(high) +
                        " or 'auto'");
    return false;
}

// Factor 3 gives 960x600, or 960x720 with aspect.
static std::string window_size_text(int factor, bool aspect)
{
    return std::to_string(window_width(factor)) + "x" + std::to_string(window_height(factor, aspect));
}

// What the options ask of the window together, once each is valid alone.
static bool window_options_agree(const demo_options &options, bool scale_given, std::string &error)
{
    // Tests whether --scale was given and not its value, so even an explicit --scale 1 is refused
    // beside an automatic resolution.
    if (options.resolution == RESOLUTION_AUTO && scale_given) {
        error = usage_error("--resolution auto chooses the window's size at scale 1: it takes no --scale");
        return false;
    }
    // An automatic scale or resolution is still 0 here, which makes the product 0 and passes the
    // limit. The automatic choice is bounded later, in fitting_scale or fitting_resolution.
    const int factor = options.resolution * options.scale;
    if (factor > MAX_WINDOW_FACTOR) {
        error = usage_error("--resolution " + std::to_string(options.resolution) + " --scale " +
                            std::to_string(options.scale) + " makes a " + window_size_text(factor, options.aspect) +
                            " window, larger than the largest, " +
                            window_size_text(MAX_WINDOW_FACTOR, options.aspect));
        return false;
    }
    return true;
}

// What getopt_long refused in `arg`, the element it stopped at.  It
// reports an unknown and an ambiguous long option alike, so the prefix is
// matched here again to say which.
static std::string refusal(const char *arg, int optopt_code)
{
    // getopt_long leaves the option's own code in optopt when a value is attached to an option
    // that takes none, as in --aspect=1.
    if (optopt_code >= OPT_FPS)
        return usage_error(std::string("--") + option_name(optopt_code) + " takes no value");
    // A lower code that is not 0 is the character of an unknown short option. With 0 left over,
    // the fault lies in a long option's name.
    if (optopt_code != 0)
        return usage_error("unknown option " + quoted(std::string("-") + (char)optopt_code));
    if (strncmp(arg, "--", 2) == 0) {
        const char *name = arg + 2;
        // The name ends at the equals sign, so that a value attached to it takes no part in the
        // match.
        const size_t length = strcspn(name, "=");
        std::string candidates;
        int matches = 0;
        for (const struct option *o = long_options; o->name; o++)
            if (strncmp(o->name, name, length) == 0) {
                // For --f this collects --fps, --frames in table order, the separator going before
                // each name but the first.
                candidates += std::string(matches ? ", --" : "--") + o->name;
                matches++;
            }
        // Two or more matches make the prefix ambiguous; otherwise the option is reported as
        // unknown. The quoted part keeps the two dashes and drops any attached value.
        if (matches > 1)
            return usage_error("option " + quoted(std::string(arg, 2 + length)) +
                            " is ambiguous: " + candidates);
    }
    return usage_error("unknown option " + quoted(arg));
}

// Callers put this before the reading of the value, so a repeated option is reported as such even
// when its second value is bad. A flag is needed because a value equal to the default would not
// show that the option was given.
static bool once(bool &given, int code, std::string &error)
{
    if (given) {
        error = usage_error(std::string("--") + option_name(code) + " is given twice");
        return false;
    }
    given = true;
    return true;
}

// Tells the shared scan in help_or_version which of this table's codes stand for the two requests.
static cli_request request_of(int code)
{
    return code == OPT_HELP ? ASKS_HELP : code == OPT_VERSION ? ASKS_VERSION : ASKS_NOTHING;
}

// On false, error holds the message and options may already carry the values read before the bad
// argument, so the caller must not use them.
bool parse_demo_options(int argc, char **argv, demo_options &options, std::string &error)
{
    options = default_demo_options();
    // This scan comes before the parsing proper, so that --fps x --help still gets the help.
    const cli_request request = help_or_version(argc, argv, ":", long_options, request_of);
    options.help = request == ASKS_HELP;
    options.version = request == ASKS_VERSION;
    // The remaining options keep their defaults and go unchecked.
    if (request != ASKS_NOTHING)
        return true;
    bool fps_given = false, scale_given = false, resolution_given = false, frames_given = false,
         aspect_given = false, threads_given = false;
    // optind 0 starts glibc's getopt afresh (the tests parse many command
    // lines in one process); opterr 0 leaves the messages to us.
    optind = 0;
    opterr = 0;
    int code;
    // The leading colon in the short-option string makes getopt_long return ':' for a missing
    // value, apart from the '?' of other refusals. Unambiguous prefixes are accepted: --res 2
    // arrives as OPT_RESOLUTION, and messages then give the full name.
    while ((code = getopt_long(argc, argv, ":", long_options, nullptr)) != -1) {
        long value = 0;
        switch (code) {
        case OPT_FPS:
            // The lower limit is 0 here, since 0 asks for the unpaced loop.
            if (!once(fps_given, code, error) || !number_option(code, optarg, 0, MAX_FPS, value, error))
                return false;
            options.fps = (int)value;
            break;
        case OPT_SCALE:
            if (!once(scale_given, code, error) || !number_or_auto_option(code, optarg, MAX_SCALE, options.scale, error))
                return false;
            break;
        case OPT_RESOLUTION:
            if (!once(resolution_given, code, error) ||
                !number_or_auto_option(code, optarg, MAX_RESOLUTION, options.resolution, error))
                return false;
            break;
        case OPT_FRAMES:
            // Zero is refused: a run that is given a frame count shows at least one.
            if (!once(frames_given, code, error) ||
                !number_option(code, optarg, 1, INT_MAX, value, error))
                return false;
            options.frames = value;
            break;
        case OPT_ASPECT:
            if (!once(aspect_given, code, error))
                return false;
            options.aspect = true;
            break;
        case OPT_THREADS:
            if (!once(threads_given, code, error) || !number_option(code, optarg, 1, MAX_WORKERS, value, error))
                return false;
            options.threads = (int)value;
            break;
        case ':':
            // For a missing value optopt holds the code of the option that lacks it.
            error = usage_error(std::string("--") + option_name(optopt) + " needs a value");
            return false;
        default:
            // getopt_long has stepped past a refused long option, so it is the element before
            // optind. For a short option inside a cluster that may not hold, but refusal then
            // works from optopt and does not read the element.
            error = refusal(argv[optind - 1], optopt);
            return false;
        }
    }
    // getopt_long moves plain arguments behind the options, so the first one left over stands at
    // optind once the loop ends.
    if (optind < argc) {
        error = usage_error("unexpected argument " + quoted(argv[optind]));
        return false;
    }
    // Checked last because the options may come in any order, and each must be known before they
    // are compared.
    return window_options_agree(options, scale_given, error);
}

int window_width(int factor)
{
    return factor * 320;
}

// With aspect the height grows by a fifth, from 200 to 240, which makes 320 x 240 a 4:3 picture.
int window_height(int factor, bool aspect)
{
    return factor * (aspect ? 240 : 200);
}

// The largest n from 1 to `largest` whose window of factor n * unit leaves
// the room; 1 when none larger does.
static int largest_fitting(int largest, int unit, int desktop_width, int desktop_height, bool aspect)
{
    int n = largest;
    // Filling the remaining room exactly still fits. On a 1920 x 1080 desktop with unit 1, 6 is
    // too wide at 1920 against 1904, and 5 gives 1600 x 1000, which is accepted; with aspect the
    // height brings it down to 4.
    while (n > 1 && (window_width(n * unit) > desktop_width - DESKTOP_ROOM_X ||
                     window_height(n * unit, aspect) > desktop_height - DESKTOP_ROOM_Y))
        n--;
    return n;
}

int fitting_scale(int desktop_width, int desktop_height, bool aspect, int resolution)
{
    // The resolution divides here and so must not be 0, the value for auto. The quotient rounds
    // down, which keeps resolution times scale within the largest window factor.
    const int largest = MAX_WINDOW_FACTOR / resolution < MAX_SCALE ? MAX_WINDOW_FACTOR / resolution : MAX_SCALE;
    return largest_fitting(largest, resolution, desktop_width, desktop_height, aspect);
}

int fitting_resolution(int desktop_width, int desktop_height, bool aspect)
{
    // Unit 1 means the window is measured at scale 1.
    return largest_fitting(MAX_RESOLUTION, 1, desktop_width, desktop_height, aspect);
}

// Turns the parsed options into a definite resolution and scale; an unknown desktop gives 1 for
// whatever was automatic, and its sizes are then not read.
void choose_window(const demo_options &options, bool desktop_known, int desktop_width, int desktop_height,
                   int &resolution, int &scale)
{
    resolution = options.resolution;
    scale = options.scale;
    // The resolution is settled before the scale, because fitting_scale needs the real number. At
    // resolution 2 on a 1920 x 1080 desktop, scale 2 fits at 1280 x 800 and scale 3 would be too
    // wide at 1920.
    if (resolution == RESOLUTION_AUTO)
        resolution = desktop_known ? fitting_resolution(desktop_width, desktop_height, options.aspect) : 1;
    if (scale == SCALE_AUTO)
        scale = desktop_known ? fitting_scale(desktop_width, desktop_height, options.aspect, resolution) : 1;
}

// An empty string means there is nothing to warn of.
std::string scale_warning(int scale, bool aspect, int desktop_width, int desktop_height, int resolution)
{
    // Automatic choices have been fitted to the desktop already, so only sizes given in numbers
    // are checked.
    if (scale == SCALE_AUTO || resolution == RESOLUTION_AUTO)
        return "";
    const int width = window_width(resolution * scale), height = window_height(resolution * scale, aspect);
    // Measured against the whole desktop, without the margins of the automatic choice: a 1920 x
    // 1200 window on a desktop of that size passes here, though auto would stop at 5 times.
    if (width <= desktop_width && height <= desktop_height)
        return "";
    std::string options = resolution != 1 ? "--resolution " + std::to_string(resolution) : "";
    // An option at 1 is left out unless both are 1, so the brackets are not left empty: resolution
    // 4 at scale 1 names --resolution 4 alone, and 1 with 1 names --scale 1.
    if (resolution == 1 || scale != 1)
        options += (options.empty() ? "--scale " : " --scale ") + std::to_string(scale);
    return "a " + std::to_string(width) + "x" + std::to_string(height) + " window (" + options +
           (aspect ? " --aspect" : "") + ") does not fit the " + std::to_string(desktop_width) + "x" +
           std::to_string(desktop_height) + " desktop";
}
