// The demo's command line: every accepted form and the settings it gives,
// every refused form and its message, and the window --scale auto and
// --resolution auto choose.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "demo/demo_options.h"

namespace {

// Splits a command line at spaces; "" stands for an empty argument.
std::vector<std::string> words(const std::string &line)
{
    // Entry 0 of an argv is the program's name, and getopt_long starts reading at entry 1, so the
    // line's own words have to begin there. Without this entry the first word would be passed
    // over.
    std::vector<std::string> out{"raylattice"};
    std::istringstream in(line);
    std::string word;
    // Extraction skips runs of whitespace and so can't yield an empty word by itself; the
    // two-character token "" is turned into one here. The line --fps "" becomes three entries:
    // raylattice, --fps and an empty string. Quotes do nothing else, so an argument with a space
    // or newline inside can't be written this way.
    while (in >> word)
        out.push_back(word == "\"\"" ? "" : word);
    return out;
}

// Runs the parser on a copy, as getopt_long may permute argv.
bool parse(const std::string &line, demo_options &options, std::string &error)
{
    // The pointers in argv lead into these strings, so the vector must live until the parser
    // returns and must not grow once the first pointer is taken. Growing could move the strings
    // and leave the pointers dangling.
    std::vector<std::string> storage = words(line);
    std::vector<char *> argv;
    // Taken by reference, because the address of a loop copy would be dead after its pass. For an
    // empty string &s[0] is its terminator, which still makes a valid empty argument.
    for (std::string &s : storage)
        argv.push_back(&s[0]);
    // argv ends with a null pointer, as main() receives it, and the count passed on comes from
    // storage and so leaves the null out: "--fps 70" gives a count of 3 and four pointers.
    argv.push_back(nullptr);
    return parse_demo_options((int)storage.size(), argv.data(), options, error);
}

// One accepted line with the complete settings it must give. The two last fields have defaults so
// that rows can leave them out, but a row that sets resolution must also write threads:
// {"--resolution 12", ..., 0, 12}.
struct good_case {
    const char *line;
    // The values for a line that doesn't mention them are 0 and 1, as the empty line's row shows.
    // An explicit --fps 0 therefore gives the same settings as no --fps.
    int fps, scale;
    // 0 stands for no --frames and can't be confused with a given value, since --frames 0 is
    // refused. The largest accepted count, 2147483647, still fits where long has 32 bits.
    long frames;
    bool aspect, help, version;
    int threads = 0;     // 0: not given
    int resolution = 1;
};

// Numbers are decimal whatever their leading zeros: 0070 must give 70, where an octal reading
// would give 56. The rows for --help and --version expect the default for every other setting,
// even one given earlier on the line: "--fps 70 --version stray" expects fps 0.
const good_case good_cases[] = {
    {"", 0, 1, 0, false, false, false},
    {"--fps 70", 70, 1, 0, false, false, false},
    {"--fps=70", 70, 1, 0, false, false, false},
    {"--fps 0", 0, 1, 0, false, false, false},
    {"--fps 1", 1, 1, 0, false, false, false},
    {"--fps 1000", 1000, 1, 0, false, false, false},
    {"--fps 0070", 70, 1, 0, false, false, false},
    {"--scale 1", 0, 1, 0, false, false, false},
    {"--scale 8", 0, 8, 0, false, false, false},
    {"--scale=3", 0, 3, 0, false, false, false},
    {"--scale auto", 0, SCALE_AUTO, 0, false, false, false},
    {"--frames 1", 0, 1, 1, false, false, false},
    {"--frames 2000", 0, 1, 2000, false, false, false},
    {"--frames 2147483647", 0, 1, 2147483647, false, false, false},
    {"--aspect", 0, 1, 0, true, false, false},
    {"--threads 1", 0, 1, 0, false, false, false, 1},
    {"--threads 64", 0, 1, 0, false, false, false, 64},
    {"--threads=04 --fps 70", 70, 1, 0, false, false, false, 4},
    {"--resolution 1", 0, 1, 0, false, false, false, 0, 1},
    {"--resolution 12", 0, 1, 0, false, false, false, 0, 12},
    {"--resolution=6 --fps 70", 70, 1, 0, false, false, false, 0, 6},
    {"--resolution auto", 0, 1, 0, false, false, false, 0, RESOLUTION_AUTO},
    {"--resolution auto --aspect", 0, 1, 0, true, false, false, 0, RESOLUTION_AUTO},
    {"--resolution 2 --scale 6", 0, 6, 0, false, false, false, 0, 2},  // 12 times: the largest window
    {"--resolution 3 --scale auto", 0, SCALE_AUTO, 0, false, false, false, 0, 3},
    {"--res 4", 0, 1, 0, false, false, false, 0, 4},
    {"--fps 70 --scale auto --aspect --frames 50", 70, SCALE_AUTO, 50, true, false, false},
    {"--frames 50 --scale 2 --fps 35", 35, 2, 50, false, false, false},
    // Unambiguous prefixes, as getopt_long takes them.
    {"--fp 60 --sc 2 --fr 9 --asp", 60, 2, 9, true, false, false},
    {"--help", 0, 1, 0, false, true, false},
    {"--version", 0, 1, 0, false, false, true},
    // --help and --version answer whatever else the line holds, as the
    // recorder's do; the first of them wins and nothing else is read.
    {"--help --bogus", 0, 1, 0, false, true, false},
    {"--bogus --help", 0, 1, 0, false, true, false},
    {"--fps 70 --version stray", 0, 1, 0, false, false, true},
    {"--fps x --scale 99 --version", 0, 1, 0, false, false, true},
    {"stray --help", 0, 1, 0, false, true, false},
    {"--version --help", 0, 1, 0, false, false, true},
    {"--help --version", 0, 1, 0, false, true, false},
    {"--he", 0, 1, 0, false, true, false},
    {"--vers", 0, 1, 0, false, false, true},
};

// The fixture holds nothing, as parse() builds all it needs on each call. Taking the rows as
// parameters makes each a test of its own, so one failing row doesn't hide the others.
class GoodCommandLine : public ::testing::TestWithParam<good_case> {};

// All settings are compared for every row, not just those the line names, so an option that also
// changed another's setting would show up.
TEST_P(GoodCommandLine, GivesItsSettings)
{
    const good_case &c = GetParam();
    demo_options options;
    std::string error;
    // Fatal, because after a refusal the settings have no meaning and the comparisons below would
    // only bury the parser's message.
    ASSERT_TRUE(parse(c.line, options, error)) << c.line << ": " << error;
    EXPECT_EQ(options.fps, c.fps) << c.line;
    EXPECT_EQ(options.scale, c.scale) << c.line;
    EXPECT_EQ(options.resolution, c.resolution) << c.line;
    EXPECT_EQ(options.frames, c.frames) << c.line;
    EXPECT_EQ(options.aspect, c.aspect) << c.line;
    EXPECT_EQ(options.help, c.help) << c.line;
    EXPECT_EQ(options.version, c.version) << c.line;
    EXPECT_EQ(options.threads, c.threads) << c.line;
}

// With no name generator, gtest names these tests by their index, and a row inserted in the middle
// renumbers those after it. The checks print the command line for that reason.
INSTANTIATE_TEST_SUITE_P(DemoOptions, GoodCommandLine, ::testing::ValuesIn(good_cases));

// One refused line and the exact message for it. The text is compared whole, so a change to an
// option's range or to the wording has to be made here too.
struct bad_case {
    const char *line;
    const char *message;
};

// Two refusals are kept apart. Digits alone are a number however many there are, so twenty nines
// are "out of range", while -1, +70 and 0x46 are "not a whole number". The window limit is 12
// times 320x200, which is 3840x2400, or 3840x2880 with --aspect, where 240 rows replace 200.
// Resolution 4 at scale 4 is 16 times: 5120x3200.
const bad_case bad_cases[] = {
    {"--bogus", "unknown option '--bogus' (see --help)"},
    {"--fps 70 --bogus=3", "unknown option '--bogus=3' (see --help)"},
    {"-x", "unknown option '-x' (see --help)"},
    {"-h", "unknown option '-h' (see --help)"},
    {"--f 3", "option '--f' is ambiguous: --fps, --frames (see --help)"},
    {"--f=3", "option '--f' is ambiguous: --fps, --frames (see --help)"},
    {"--fps", "--fps needs a value (see --help)"},
    {"--scale 2 --frames", "--frames needs a value (see --help)"},
    {"--scale", "--scale needs a value (see --help)"},
    {"--fps=", "--fps takes a whole number from 0 to 1000, not '' (see --help)"},
    {"--fps \"\"", "--fps takes a whole number from 0 to 1000, not '' (see --help)"},
    {"--fps abc", "--fps takes a whole number from 0 to 1000, not 'abc' (see --help)"},
    {"--fps 70.5", "--fps takes a whole number from 0 to 1000, not '70.5' (see --help)"},
    {"--fps -1", "--fps takes a whole number from 0 to 1000, not '-1' (see --help)"},
    {"--fps +70", "--fps takes a whole number from 0 to 1000, not '+70' (see --help)"},
    {"--fps 7e1", "--fps takes a whole number from 0 to 1000, not '7e1' (see --help)"},
    {"--fps 0x46", "--fps takes a whole number from 0 to 1000, not '0x46' (see --help)"},
    {"--fps 1001", "--fps '1001' is out of range: it takes 0 to 1000 (see --help)"},
    {"--fps 99999999999999999999", "--fps '99999999999999999999' is out of range: it takes 0 to 1000 (see --help)"},
    {"--scale 0", "--scale '0' is out of range: it takes 1 to 8 or 'auto' (see --help)"},
    {"--scale 9", "--scale '9' is out of range: it takes 1 to 8 or 'auto' (see --help)"},
    {"--scale AUTO", "--scale takes a whole number from 1 to 8 or 'auto', not 'AUTO' (see --help)"},
    {"--scale 2x", "--scale takes a whole number from 1 to 8 or 'auto', not '2x' (see --help)"},
    {"--frames 0", "--frames '0' is out of range: it takes 1 to 2147483647 (see --help)"},
    {"--frames 2147483648", "--frames '2147483648' is out of range: it takes 1 to 2147483647 (see --help)"},
    {"--frames -5", "--frames takes a whole number from 1 to 2147483647, not '-5' (see --help)"},
    {"--resolution 0", "--resolution '0' is out of range: it takes 1 to 12 or 'auto' (see --help)"},
    {"--resolution 13", "--resolution '13' is out of range: it takes 1 to 12 or 'auto' (see --help)"},
    {"--resolution 1.5", "--resolution takes a whole number from 1 to 12 or 'auto', not '1.5' (see --help)"},
    {"--resolution", "--resolution needs a value (see --help)"},
    {"--resolution 2 --resolution 2", "--resolution is given twice (see --help)"},
    {"--resolution auto --scale 2", "--resolution auto chooses the window's size at scale 1: it takes no --scale (see --help)"},
    {"--scale auto --resolution auto", "--resolution auto chooses the window's size at scale 1: it takes no --scale (see --help)"},
    {"--scale 1 --resolution auto", "--resolution auto chooses the window's size at scale 1: it takes no --scale (see --help)"},
    {"--resolution 4 --scale 4", "--resolution 4 --scale 4 makes a 5120x3200 window, larger than the largest, 3840x2400 (see --help)"},
    {"--resolution 12 --scale 2 --aspect", "--resolution 12 --scale 2 makes a 7680x5760 window, larger than the largest, 3840x2880 (see --help)"},
    {"--threads 0", "--threads '0' is out of range: it takes 1 to 64 (see --help)"},
    {"--threads 65", "--threads '65' is out of range: it takes 1 to 64 (see --help)"},
    {"--threads -4", "--threads takes a whole number from 1 to 64, not '-4' (see --help)"},
    {"--threads four", "--threads takes a whole number from 1 to 64, not 'four' (see --help)"},
    {"--threads", "--threads needs a value (see --help)"},
    {"--threads 2 --threads 2", "--threads is given twice (see --help)"},
    {"--aspect=yes", "--aspect takes no value (see --help)"},
    {"--help=1", "--help takes no value (see --help)"},
    {"--fps 70 --fps 60", "--fps is given twice (see --help)"},
    {"--scale 2 --scale auto", "--scale is given twice (see --help)"},
    {"--aspect --aspect", "--aspect is given twice (see --help)"},
    {"stray", "unexpected argument 'stray' (see --help)"},
    {"--fps 70 stray", "unexpected argument 'stray' (see --help)"},
    {"-", "unexpected argument '-' (see --help)"},
    {"-- --fps", "unexpected argument '--fps' (see --help)"},
    // An option's value is never --help, nor is what follows "--".
    {"--fps --help", "--fps takes a whole number from 0 to 1000, not '--help' (see --help)"},
    {"-- --version", "unexpected argument '--version' (see --help)"},
    // The first fault is the one reported.
    {"--fps 2000 --bogus", "--fps '2000' is out of range: it takes 0 to 1000 (see --help)"},
};

class BadCommandLine : public ::testing::TestWithParam<bad_case> {};

TEST_P(BadCommandLine, IsRefusedWithItsReason)
{
    const bad_case &c = GetParam();
    demo_options options;
    std::string error;
    // Not fatal, so a line accepted by mistake also shows what the error text held.
    EXPECT_FALSE(parse(c.line, options, error)) << c.line;
    EXPECT_EQ(error, c.message) << c.line;
}

INSTANTIATE_TEST_SUITE_P(DemoOptions, BadCommandLine, ::testing::ValuesIn(bad_cases));

// The arguments are stored already split, since words() would break "7\n0" or "1 000" in two at
// the whitespace. The program's name is left out and added by the test.
struct echo_case {
    std::vector<std::string> argv;
    // A std::string because one message is assembled at run time: of 200 nines the first 57 are
    // echoed, followed by three dots, 60 characters in all.
    std::string message;
};

// Arguments that cannot be written as words: echoed on one line, escaped
// and cut short.
const echo_case echo_cases[] = {
    {{"--fps", "7\n0"}, "--fps takes a whole number from 0 to 1000, not '7\\n0' (see --help)"},
    {{"--bo\rgus"}, "unknown option '--bo\\rgus' (see --help)"},
    {{"\x1b[2J"}, "unexpected argument '\\x1b[2J' (see --help)"},
    {{"-\n"}, "unknown option '-\\n' (see --help)"},
    {{"--scale", std::string(200, '9')},
     "--scale '" + std::string(57, '9') + "...' is out of range: it takes 1 to 8 or 'auto' (see --help)"},
    {{"--fps", "1 000"}, "--fps takes a whole number from 0 to 1000, not '1 000' (see --help)"},
};

TEST(DemoOptions, EchoedArgumentsStayOnOneLine)
{
    for (const echo_case &c : echo_cases) {
        // The vector is filled completely before the loop below takes addresses, as the insertion
        // may move the strings. The parser is then called directly, not through parse(), which
        // takes only a line to split.
        std::vector<std::string> storage{"raylattice"};
        storage.insert(storage.end(), c.argv.begin(), c.argv.end());
        std::vector<char *> argv;
        for (std::string &s : storage)
            argv.push_back(&s[0]);
        argv.push_back(nullptr);
        demo_options options;
        std::string error;
        EXPECT_FALSE(parse_demo_options((int)storage.size(), argv.data(), options, error));
        EXPECT_EQ(error, c.message);
    }
}

// A refused command line leaves nothing behind for the next parse.
TEST(DemoOptions, ParsesAfreshAfterARefusal)
{
    // Both calls share these two objects on purpose, so that anything the refused line left in
    // them would reach the second parse.
    demo_options options;
    std::string error;
    // The fault comes after a valid --fps 70, so there is something to leave behind. getopt_long
    // also keeps its scanning position in global variables, which would make a second parse start
    // in the wrong place if they weren't reset.
    EXPECT_FALSE(parse("--fps 70 --fps", options, error));
    ASSERT_TRUE(parse("--scale 2", options, error)) << error;
    // 0 is the value without --fps; 70 here would have come from the refused line.
    EXPECT_EQ(options.fps, 0);
    EXPECT_EQ(options.scale, 2);
}

// The expected scale is the largest s from 1 to 8 with 320s + 16 within the width and 200s + 80
// within the height, or 240s + 80 with aspect. For 1366x768, scale 4 fits across (1296) but needs
// 880 rows, so the answer is 3, with 680.
struct desktop_case {
    int width, height;
    bool aspect;
    int scale;
};

// The window must leave 16 pixels across and 80 down for the window
// decorations and panels.
const desktop_case desktop_cases[] = {
    {640, 480, false, 1},    // 640 wide is not 16 more than 640
    {656, 480, false, 2},
    {656, 479, false, 1},    // 400 + 80 rows do not fit in 479
    {1024, 768, false, 3},
    {1024, 768, true, 2},    // 720 + 80 rows would not fit
    {1366, 768, false, 3},
    {1920, 1080, false, 5},  // 1600 x 1000 leaves exactly 80 rows
    {1920, 1080, true, 4},
    {2560, 1440, false, 6},
    {3840, 2160, false, 8},
    {7680, 4320, false, 8},  // never beyond 8
    {320, 200, false, 1},    // nothing fits: 1 all the same
    {0, 0, false, 1},
};

TEST(DemoOptions, FittingScaleLeavesRoomOnTheDesktop)
{
    for (const desktop_case &c : desktop_cases)
        EXPECT_EQ(fitting_scale(c.width, c.height, c.aspect), c.scale)
            << c.width << "x" << c.height << (c.aspect ? " with --aspect" : "");
}

// The window --resolution and --scale choose together: the resolution of
// auto at scale 1 fits the desktop as --scale auto's window does, up to
// 12; a scale of auto at a given resolution keeps the window within 12
// times 320 x 200.
struct window_case {
    const char *options;
    int desktop_width, desktop_height;  // 0 x 0: the desktop is not known
    // The expected results are plain numbers even for auto: choosing the window replaces it by a
    // definite value.
    int resolution, scale;
};

// The scale multiplies a window already enlarged by the resolution. At resolution 2 the unit is
// 640x400, and on 1920x1080 scale 2 needs 880 rows with the room while 3 would need 1280, so 2 it
// is. At resolution 3 on 7680x4320, scale 5 would fit the desktop but make 15 times 320x200, so
// the limit of 12 holds it at 4.
const window_case window_cases[] = {
    {"", 1920, 1080, 1, 1},
    {"--scale auto", 1920, 1080, 1, 5},
    {"--resolution auto", 1920, 1080, 5, 1},
    {"--resolution auto", 1936, 1280, 6, 1},     // 1920x1200 with the room
    {"--resolution auto", 1935, 1280, 5, 1},
    {"--resolution auto --aspect", 1920, 1080, 4, 1},
    {"--resolution auto", 7680, 4320, 12, 1},    // never beyond 12
    {"--resolution auto", 640, 480, 1, 1},
    {"--resolution auto", 0, 0, 1, 1},
    {"--resolution 2 --scale auto", 1920, 1080, 2, 2},
    {"--resolution 3 --scale auto", 7680, 4320, 3, 4},  // 12 times at most
    {"--resolution 5 --scale auto", 1920, 1080, 5, 1},
    {"--resolution 6 --scale auto", 1920, 1080, 6, 1},  // too large, and kept
    {"--resolution 6", 1024, 768, 6, 1},
    {"--scale auto", 0, 0, 1, 1},
};

// Each row goes through the parser first, so this covers the whole way from the words typed to the
// window chosen.
TEST(DemoOptions, TheWindowFitsTheDesktopWhenAuto)
{
    for (const window_case &c : window_cases) {
        demo_options options;
        std::string error;
        ASSERT_TRUE(parse(c.options, options, error)) << c.options << ": " << error;
        // No row expects 0, so a result that choose_window() failed to set can't pass unnoticed.
        int resolution = 0, scale = 0;
        // The second argument tells whether the desktop's size is known. The width alone decides
        // it here, as the rows with an unknown desktop have 0 for both sizes.
        choose_window(options, c.desktop_width != 0, c.desktop_width, c.desktop_height, resolution, scale);
        EXPECT_EQ(resolution, c.resolution) << c.options << " on " << c.desktop_width << "x" << c.desktop_height;
        EXPECT_EQ(scale, c.scale) << c.options << " on " << c.desktop_width << "x" << c.desktop_height;
    }
}

// This limit is looser than the one auto uses, as no room is kept for decorations: scale 2 on
// 640x480 gives no warning, although fitting_scale() answers 1 for that desktop.
struct warning_case {
    int scale;
    bool aspect;
    int width, height;  // the desktop's
    // An empty text means no warning is due.
    const char *warning;
    // Last and defaulted, so that rows about the scale alone can omit it. The window is 320 x 200
    // times both factors: resolution 3 at scale 2 with aspect is 6 times 320x240, or 1920x1440.
    int resolution = 1;
};

// An explicit scale is kept whatever the desktop, with a warning when its
// window is larger than the whole desktop in either direction.
const warning_case warning_cases[] = {
    {2, false, 640, 480, ""},  // 640x400 fits exactly across
    {3, false, 640, 480, "a 960x600 window (--scale 3) does not fit the 640x480 desktop"},
    {8, false, 640, 480, "a 2560x1600 window (--scale 8) does not fit the 640x480 desktop"},
    {2, true, 640, 480, ""},  // 640x480: the whole desktop, no more
    {2, true, 640, 479, "a 640x480 window (--scale 2 --aspect) does not fit the 640x479 desktop"},
    {5, false, 1920, 1080, ""},
    {5, true, 1920, 1080, "a 1600x1200 window (--scale 5 --aspect) does not fit the 1920x1080 desktop"},
    {6, false, 1919, 4000, "a 1920x1200 window (--scale 6) does not fit the 1919x4000 desktop"},
    {SCALE_AUTO, true, 0, 0, ""},  // auto has chosen a window that fits
    {1, false, 1024, 768, "a 1920x1200 window (--resolution 6) does not fit the 1024x768 desktop", 6},
    {2, true, 1024, 768, "a 1920x1440 window (--resolution 3 --scale 2 --aspect) does not fit the 1024x768 desktop", 3},
    {1, false, 1920, 1200, "", 6},
    {3, false, 0, 0, "", RESOLUTION_AUTO},
};

// The expected texts also fix which options are named: a resolution or scale of 1 is left out, so
// resolution 6 at scale 1 reads "(--resolution 6)" alone.
TEST(DemoOptions, ScaleWarningForAWindowLargerThanTheDesktop)
{
    for (const warning_case &c : warning_cases)
        EXPECT_EQ(scale_warning(c.scale, c.aspect, c.width, c.height, c.resolution), c.warning)
            << "--resolution " << c.resolution << " --scale " << c.scale << (c.aspect ? " --aspect" : "") << " on " << c.width << "x"
            << c.height;
}

}  // namespace
