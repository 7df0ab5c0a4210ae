// The page's test mode: the recorder's options and key script from the
// page's query, the frames run unpaced and each kept frame's hash handed
// to the page.  The options are read by the recorder's own parser, with
// --raw - standing for the page as the output.
#include <cstring>
#include <string>
#include <vector>

#include "core/frame_loop.h"
#include "core/run_state.h"
#include "record/key_script.h"
#include "cli/printable_arg.h"
#include "record/record_options.h"
#include "web/page_export.h"
#include "web/page_frame.h"

// The recorder's options that make sense in a page; the others name files,
// or shape pictures the page does not write.
static const char *const PARAMETERS[] = {"frames", "keys", "from", "every", "view", "fill", "refine"};
static const char PARAMETER_LIST[] = "frames, keys, from, every, view, fill and refine";

// The frames of a batch each into a picture of its own, so that the page
// can time the batch whole and hash its frames after it: the seconds then
// count the frames' work alone, not the hashing, and on a clock that may
// be as coarse as 0.1 ms (performance.now() outside cross-origin
// isolation) a batch spans many of its steps where a frame spans one or
// two.  Every view writes every pixel of its picture, so a picture left
// from an earlier frame changes nothing.
enum { BATCH_FRAMES = 16 };
static uint8_t batch_pixels[BATCH_FRAMES][VIEW_HEIGHT][VIEW_WIDTH];
static uint8_t *batch_rows[BATCH_FRAMES][VIEW_HEIGHT];

static char arguments[65536];
static std::string error;
static run_state run;
static int run_frames;

// Where the page writes the query: name NUL value NUL, pair after pair.
PAGE_EXPORT("test_arguments") char *test_arguments()
{
    return arguments;
}

PAGE_EXPORT("test_arguments_size") int test_arguments_size()
{
    return sizeof arguments;
}

PAGE_EXPORT("test_error") const char *test_error()
{
    return error.c_str();
}

static bool known_parameter(const char *name)
{
    for (const char *known : PARAMETERS)
        if (std::strcmp(name, known) == 0)
            return true;
    return false;
}

// The recorder's messages point at its --help, which the page has not.
static bool refuse(const std::string &why)
{
    error = why;
    const std::string see_help = " (see --help)";
    const size_t at = error.find(see_help);
    if (at != std::string::npos)
        error.erase(at, see_help.size());
    return false;
}

// The pairs as the recorder's command line: --NAME VALUE for each, and
// --raw - for the output the page stands for.  The words outlive the call:
// the options keep pointers into them.
static bool read_query(int pairs)
{
    static std::vector<std::string> words;
    static std::vector<char *> argv;
    words.assign(1, "raylattice-record");
    const char *at = arguments;
    for (int k = 0; k < pairs; k++) {
        const char *name = at;
        const char *value = name + std::strlen(name) + 1;
        at = value + std::strlen(value) + 1;
        if (!known_parameter(name))
            return refuse("unknown test parameter '" + printable_arg(name) + "' (the parameters are " +
                          PARAMETER_LIST + ")");
        // The recorder reads --keys @FILE from a file; a page has none.
        if (std::strcmp(name, "keys") == 0 && value[0] == '@')
            return refuse("keys takes the script itself: a page reads no file");
        words.push_back(std::string("--") + name);
        words.push_back(value);
    }
    words.push_back("--raw");
    words.push_back("-");
    argv.clear();
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    std::string why;
    if (!parse_options((int)words.size(), argv.data(), why))
        return refuse(why);
    return true;
}

// Reads the pairs, checks them as the recorder does and sets up the run
// of test_frames() frames.  Returns false with test_error() set and
// nothing set up.
PAGE_EXPORT("test_begin") bool test_begin(int pairs)
{
    if (!read_query(pairs))
        return false;
    std::string why;
    if (!parse_key_script(options.keys, why))
        return refuse(why);
    run_frames = frames_until_esc(requested_frames());
    if (options.from >= run_frames)
        return refuse("--from " + std::to_string(options.from) +
                      " is outside the run, which has frames 0 to " + std::to_string(run_frames - 1));
    set_up_page_frame();
    for (int b = 0; b < BATCH_FRAMES; b++)
        for (int y = 0; y < VIEW_HEIGHT; y++)
            batch_rows[b][y] = batch_pixels[b][y];
    start_run(run);
    run.view = options.view;
    run.fill = options.fill;
    run.threshold = options.refine;
    load_page_palette(run.view);
    set_page_title(run);
    return true;
}

PAGE_EXPORT("test_frames") int test_frames()
{
    return run_frames;
}

// The frames the page runs between its readings of the clock, at most.
PAGE_EXPORT("test_batch_frames") int test_batch_frames()
{
    return BATCH_FRAMES;
}

// Frame `frame` of the run into its picture of the batch, then the
// script's keys after it.  Returns true when the frame is kept: from
// --from on, every --every-th.  A frame before --from is only stepped, as
// the recorder steps it, so that a far frame (233,183 in the long-run
// test) is reached in a second.
PAGE_EXPORT("test_frame") bool test_frame(int frame)
{
    if (frame < options.from) {
        skip_frame(run);
        apply_keys(run, keys_at(frame));
        return false;
    }
    step_frame(run, batch_rows[frame % BATCH_FRAMES]);
    apply_keys(run, keys_at(frame));
    return frame >= options.from && (frame - options.from) % options.every == 0;
}

// The hash of frame `frame`, one of the last test_batch_frames() drawn, as
// 16 lowercase hex digits.
PAGE_EXPORT("frame_hash") const char *frame_hash(int frame)
{
    static char hex[17];
    const uint64_t h = frame_hash_of(batch_pixels[frame % BATCH_FRAMES]);
    for (int k = 0; k < 16; k++)
        hex[k] = "0123456789abcdef"[h >> (60 - 4 * k) & 15];
    hex[16] = 0;
    return hex;
}

// Frame `frame`, one of the last test_batch_frames() drawn, into pixels()
// for the page to show.
PAGE_EXPORT("test_show") void test_show(int frame)
{
    std::memcpy(page_pixels, batch_pixels[frame % BATCH_FRAMES], sizeof page_pixels);
}
