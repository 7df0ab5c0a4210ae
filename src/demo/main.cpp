// raylattice: reads the command line, starts the library, opens a
// 256-colour window of 320 x 200 or a multiple, runs the frame loop until
// Esc, the close button or --frames, and shuts down.
// This is the only file that talks to Allegro.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/version_text.h"
#include "core/composition.h"
#include "demo/demo_options.h"
#include "demo/display_loss.h"
#include "demo/enlarge_frame.h"
#include "core/frame_loop.h"
#include "demo/frame_pacing.h"
#include "demo/stop_signals.h"
#include "demo/window_identity.h"
#include "core/views.h"

static demo_options options;
static int scale;               // the window is scale times the frame
static BITMAP *buffer;          // the 320 x 200 frame
static BITMAP *window_picture;  // the frame enlarged; only when scale > 1
static PALETTE display_palette;

static volatile int close_requested;

static void on_close_button()
{
    close_requested = 1;
}

// One line on standard error and status 1.  `allegro_error` is empty when
// the library failed before it could say why, so the line stands alone.
static int fail(const char *what)
{
    if (allegro_error[0])
        fprintf(stderr, "raylattice: %s: %s\n", what, allegro_error);
    else
        fprintf(stderr, "raylattice: %s\n", what);
    return 1;
}

// The grey palette, or the error view's own colours while it is shown.
static void load_palette(int view)
{
    const palette &colours = view == VIEW_ERROR ? error_palette : grey_palette;
    for (int k = 0; k < 256; k++) {
        display_palette[k].r = colours.colour[k].r;
        display_palette[k].g = colours.colour[k].g;
        display_palette[k].b = colours.colour[k].b;
        display_palette[k].filler = 0;
    }
    set_palette(display_palette);
}

// The library's scancode of each of the demo's keys.
struct scancode_key {
    int scancode;
    key_id id;
};

static const scancode_key demo_keys[] = {
    {KEY_F1, KEY_ID_F1},
    {KEY_F2, KEY_ID_F2},
    {KEY_F3, KEY_ID_F3},
    {KEY_BACKSPACE, KEY_ID_BACKSPACE},
    {KEY_PLUS_PAD, KEY_ID_PLUS_PAD},
    {KEY_MINUS_PAD, KEY_ID_MINUS_PAD},
    {KEY_ESC, KEY_ID_ESC},
    {KEY_F4, KEY_ID_F4},
    {KEY_F5, KEY_ID_F5},
    {KEY_SLASH_PAD, KEY_ID_SLASH_PAD},
    {KEY_ASTERISK, KEY_ID_ASTERISK},
};

// The demo's keys that are down, each read once.
static key_mask poll_keys()
{
    key_mask down = 0;
    for (const scancode_key &k : demo_keys)
        if (key[k.scancode])
            down |= key_bit(k.id);
    return down;
}

// --scale auto: the largest scale the desktop holds, 1 when the library
// cannot tell the desktop's size.
static int chosen_scale()
{
    int width, height;
    if (options.scale != SCALE_AUTO)
        return options.scale;
    if (get_desktop_resolution(&width, &height) != 0)
        return 1;
    return fitting_scale(width, height, options.aspect);
}

// At scale 1 the frame goes to the screen as it is; larger, it is enlarged
// into a window-sized 8-bit bitmap first (stretch_blit cannot take an 8-bit
// source to a screen of another depth) and that one is blitted.
static void present_frame()
{
    if (!window_picture) {
        blit(buffer, screen, 0, 0, 0, 0, 320, 200);
        return;
    }
    enlarge_frame(buffer->line, window_picture->line, scale, options.aspect);
    blit(window_picture, screen, 0, 0, 0, 0, window_picture->w, window_picture->h);
}

// stdout is fully buffered when it is not a terminal, so a failed write
// may only show when it is flushed.
static int flush_stdout(int status)
{
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "raylattice: cannot write to standard output: %s\n", strerror(errno));
        return 1;
    }
    return status;
}

static void shut_down()
{
    if (window_picture)
        destroy_bitmap(window_picture);
    if (buffer)
        destroy_bitmap(buffer);
    allegro_exit();
}

int main(int argc, char **argv)
{
    // Before the library starts: a bad command line touches no display.
    std::string error;
    if (!parse_demo_options(argc, argv, options, error)) {
        fprintf(stderr, "raylattice: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        print_demo_usage(stdout);
        return flush_stdout(0);
    }
    if (options.version) {
        print_version_text(stdout, "raylattice");
        return flush_stdout(0);
    }

    // The signals wait until the library's own handlers are replaced; the
    // X connection opens inside allegro_init and can be lost there already
    // (the library sets no I/O error handler of its own).
    hold_stop_signals();
    end_quietly_when_display_closes();
    set_window_identity();
    // Without an X server allegro_init fails; going on would crash the
    // library in install_keyboard, so every start-up step is checked.
    if (allegro_init() != 0)
        return fail("cannot start the Allegro library (is an X display available?)");
    install_stop_signal_handlers();
    if (install_keyboard() != 0) {
        const int status = fail("cannot install the keyboard handler");
        allegro_exit();
        return status;
    }
    // X11 has no VGA driver: an 8-bit window stands in for it.
    scale = chosen_scale();
    const int width = window_width(scale);
    const int height = window_height(scale, options.aspect);
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0) != 0) {
        const std::string what =
            "cannot open a " + std::to_string(width) + "x" + std::to_string(height) + " 256-colour window";
        const int status = fail(what.c_str());
        allegro_exit();
        return status;
    }
    buffer = create_bitmap(320, 200);
    if (!buffer) {
        const int status = fail("cannot create the 320x200 frame buffer");
        allegro_exit();
        return status;
    }
    if (width != 320 || height != 200) {
        window_picture = create_bitmap(width, height);
        if (!window_picture) {
            const int status = fail("cannot create the enlarged frame buffer");
            shut_down();
            return status;
        }
    }
    clear(buffer);
    static run_state run;
    start_run(run);
    char title[48];
    fill_title(run, title, sizeof title);
    set_window_title(title);
    // The library ignores the close button unless a callback is set.
    set_close_button_callback(on_close_button);

    load_palette(run.view);

    // Paced, each frame is drawn first and then held back until it is due.
    long frames = 0;
    const int64_t start = monotonic_now();
    frame_schedule schedule = start_schedule(start, options.fps);
    bool done;
    do {
        step_frame(run, buffer->line);
        if (options.fps)
            sleep_until(next_frame_time(schedule, monotonic_now()));
        present_frame();
        frames++;
        const key_outcome keys = apply_keys(run, poll_keys());
        done = keys.end || frames == options.frames;
        if (keys.view_changed)
            load_palette(run.view);
        if (keys.fill_changed) {
            fill_title(run, title, sizeof title);
            set_window_title(title);
        }
    } while (!done && !close_requested && !stop_signal());
    const double seconds = (monotonic_now() - start) / 1e9;

    shut_down();
    printf("raylattice: %ld frames in %.2f seconds, %.1f frames per second\n", frames, seconds,
           seconds > 0 ? frames / seconds : 0.0);
    // Ended by a signal, the status says which, as a shell expects.
    return flush_stdout(stop_signal() ? 128 + stop_signal() : 0);
}
END_OF_MAIN()
