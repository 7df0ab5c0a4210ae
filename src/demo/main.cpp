// raylattice: reads the command line, starts the library, opens a window
// of 320 x 200 or a multiple, runs the frame loop until Esc, the close
// button or --frames, and shuts down.
// This file, screen_present.cpp and figures_box.cpp are the ones that talk
// to Allegro.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/vector_setting.h"
#include "cli/version_text.h"
#include "core/composition.h"
#include "core/frame_figures.h"
#include "core/frame_loop.h"
#include "core/keys.h"
#include "core/paused_loop.h"
#include "core/views.h"
#include "demo/demo_options.h"
#include "demo/display_loss.h"
#include "demo/figures_box.h"
#include "demo/frame_pacing.h"
#include "demo/frame_rate.h"
#include "demo/key_latch.h"
#include "demo/run_summary.h"
#include "demo/save_frame.h"
#include "demo/screen_present.h"
#include "demo/stop_signals.h"
#include "demo/window_identity.h"
#include "threads/worker_pool.h"

static demo_options options;
// The window is `factor` times 320 x 200; the frame starts at
// first_resolution and F7 takes it to any K up to largest_resolution, each
// frame pixel then factor / K window pixels across and down.
static int factor, first_resolution, largest_resolution;
static BITMAP *buffer;  // the frame, 320K x 200K, in room for the largest K
static PALETTE display_palette;

static volatile int close_requested;

static void on_close_button()
{
    close_requested = 1;
}

// One line on standard error and status 1.  `allegro_error` is empty when
// the library failed before it could say why, so the line stands alone.
static int fail(const std::string &what)
{
    if (allegro_error[0])
        fprintf(stderr, "raylattice: %s: %s\n", what.c_str(), allegro_error);
    else
        fprintf(stderr, "raylattice: %s\n", what.c_str());
    return 1;
}

// The grey palette, or the error view's own colours while it is shown;
// there, entry 255, which its frames never use, is the white of the F6
// box's text, as it is in the grey palette.
static void load_palette(int view)
{
    const palette &colours = view == VIEW_ERROR ? error_palette : grey_palette;
    for (int k = 0; k < 256; k++) {
        display_palette[k].r = colours.colour[k].r;
        display_palette[k].g = colours.colour[k].g;
        display_palette[k].b = colours.colour[k].b;
        display_palette[k].filler = 0;
    }
    display_palette[FIGURE_TEXT_COLOUR].r = display_palette[FIGURE_TEXT_COLOUR].g =
        display_palette[FIGURE_TEXT_COLOUR].b = 63;
    set_present_palette(display_palette);
}

// The library's scancode of each of the demo's keys.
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
    {KEY_F7, KEY_ID_F7},
    {KEY_F8, KEY_ID_F8},
    {KEY_SPACE, KEY_ID_SPACE},
    {KEY_RIGHT, KEY_ID_RIGHT},
    {KEY_STOP, KEY_ID_RIGHT},
    {KEY_LEFT, KEY_ID_LEFT},
    {KEY_COMMA, KEY_ID_LEFT},
    {KEY_F6, KEY_ID_F6},
    {KEY_F12, KEY_ID_F12},
};
static const int DEMO_KEY_COUNT = sizeof demo_keys / sizeof demo_keys[0];

static key_latch presses;

// Runs on the library's input thread, for every key event: it only sets
// bits in the latch.
static void on_key_event(int scancode)
{
    latch_press(presses, pressed_key(scancode, demo_keys, DEMO_KEY_COUNT));
}

// The demo's keys that count as down: down now, or pressed since the poll
// before.
static key_mask poll_keys()
{
    key_mask down = 0;
    for (const scancode_key &k : demo_keys)
        if (key[k.scancode])
            down |= key_bit(k.id);
    return keys_at_poll(down, take_presses(presses));
}

// The window's resolution and scale as given, with a warning when the
// window is larger than the desktop; auto the largest the desktop holds,
// 1 when the library cannot tell the desktop's size.
static void choose_window_shown()
{
    int width, height;
    const bool known = get_desktop_resolution(&width, &height) == 0;
    int scale;
    choose_window(options, known, width, height, first_resolution, scale);
    const std::string warning =
        known ? scale_warning(options.scale, options.aspect, width, height, options.resolution) : "";
    if (!warning.empty())
        fprintf(stderr, "raylattice: warning: %s\n", warning.c_str());
    factor = first_resolution * scale;
    largest_resolution = factor < MAX_RESOLUTION ? factor : MAX_RESOLUTION;
}

// The workers of the casts, started once the window is open.
static worker_pool *workers;

static int start_workers()
{
    const int threads = options.threads ? options.threads : default_workers();
    workers = start_pool(threads);
    if (workers)
        return 0;
    fprintf(stderr, "raylattice: cannot start %d threads\n", threads);
    return 1;
}

// The keyboard, the window and the frame buffers; 0, or the status of the
// first step that failed, having said why.
static int open_display()
{
    if (install_keyboard() != 0)
        return fail("cannot install the keyboard handler");
    // After install_keyboard, which starts the events this reports.
    keyboard_lowlevel_callback = on_key_event;
    // The frame's 256 colours are the demo's own (screen_present.h): the
    // window has the 32 bits of the X server's picture.
    choose_window_shown();
    const int width = window_width(factor);
    const int height = window_height(factor, options.aspect);
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0) != 0)
        return fail("cannot open a " + std::to_string(width) + "x" + std::to_string(height) + " window");
    std::string error;
    if (!open_screen_present(factor, options.aspect, error))
        return fail(error);
    const int frame_width = VIEW_WIDTH * largest_resolution, frame_height = VIEW_HEIGHT * largest_resolution;
    buffer = create_bitmap_ex(8, frame_width, frame_height);
    if (!buffer)
        return fail("cannot create the " + std::to_string(frame_width) + "x" + std::to_string(frame_height) +
                    " frame buffer");
    clear(buffer);
    // The library ignores the close button unless a callback is set.
    set_close_button_callback(on_close_button);
    return 0;
}

static void show_fill_title(const run_state &run)
{
    char title[48];
    fill_title(run, title, sizeof title);
    set_window_title(title);
}

// F12: the frame shown into the current folder, one line saying where.
static void save_frame_shown(const run_state &run, const paused_loop &loop)
{
    std::string saved, error;
    if (save_frame(".", buffer->line, run.view, loop.shown, saved, error, run.shape.resolution)) {
        printf("raylattice: saved %s\n", saved.c_str());
        fflush(stdout);
    } else {
        fprintf(stderr, "raylattice: %s\n", error.c_str());
    }
}

// The F6 box: the figures of the frame shown and the rate the window is
// drawn at.
struct figures_shown {
    bool on;
    frame_figures figures;
    figure_box box;
    rate_meter rate;
};

static void measure_frame_shown(figures_shown &f, const run_state &run, const paused_loop &loop)
{
    static quality_totals counts;
    if (f.on)
        measure_frame(f.figures, counts, run, loop.shown, loop.rays);
}

// F6 turns the box on or off; on, every frame casts its exact view too,
// and a paused frame is cast again to have one.  Running, the next frame
// is measured as it is drawn.
static void toggle_figures(figures_shown &f, run_state &run, paused_loop &loop)
{
    f.on = !f.on;
    run.exact_every_frame = f.on;
    if (f.on && loop.pause.paused) {
        draw_shown_again(loop, run, buffer->line);
        measure_frame_shown(f, run, loop);
    }
}

// The history ring is written one frame at a time, its pages taken by the
// process as they are first reached: written whole before the first frame,
// so that the demo's memory stays as it is from then on, even where a
// loaded machine takes seconds to go round the ring once.
static void touch_history(frame_history &history)
{
    for (frame_state &state : history.states)
        state = frame_state{};
}

// The frames per second of a paused demo that runs unpaced, so that it
// idles.
static const int PAUSED_FPS = 70;

// The frame loop until Esc, the close button, --frames or a signal.
// Paced, each frame is drawn first and then held back until it is due;
// the keys polled after a frame is shown act from the next one on.
// Paused, the frame shown is presented again at the pacing rate, at
// PAUSED_FPS when unpaced.  Returns the summary line.
static std::string run_frames()
{
    static run_state run;
    static paused_loop loop;
    start_run(run, largest_resolution);
    set_shape(run, first_resolution, run.shape.step);
    run.runner = pool_runner(workers);
    start_paused_loop(loop);
    touch_history(loop.history);
    show_fill_title(run);
    load_palette(run.view);
    long frames = 0;
    const int64_t start = monotonic_now();
    frame_schedule schedule = start_schedule(start, options.fps);
    frame_schedule idle = start_schedule(start, PAUSED_FPS);
    figures_shown figures{};
    figures.rate = start_rate_meter(start);
    key_mask before = 0;
    draw_next_frame(loop, run, buffer->line);
    bool done;
    do {
        if (options.fps)
            sleep_until(next_frame_time(schedule, monotonic_now()));
        else if (loop.pause.paused)
            sleep_until(next_frame_time(idle, monotonic_now()));
        if (figures.on)
            figure_box_lines(figures.figures, figures.rate.rate, loop.pause.paused, figures.box);
        present_frame(buffer->line, run.shape.resolution, figures.on ? &figures.box : nullptr);
        frames++;
        const int64_t now = monotonic_now();
        count_frame_shown(figures.rate, now);
        const key_mask down = poll_keys();
        const key_mask pressed = down & ~before;
        before = down;
        // Before the loop draws another frame: these act on the one shown.
        if (pressed & KEY_BIT_F12)
            save_frame_shown(run, loop);
        if (pressed & KEY_BIT_F6)
            toggle_figures(figures, run, loop);
        const loop_outcome outcome = after_poll(loop, run, down, now, buffer->line);
        if (outcome.drawn)
            measure_frame_shown(figures, run, loop);
        if (outcome.toggled && loop.pause.paused)
            idle = start_schedule(now, PAUSED_FPS);
        done = outcome.end || frames == options.frames;
        if (outcome.view_changed)
            load_palette(run.view);
        if (outcome.fill_changed)
            show_fill_title(run);
    } while (!done && !close_requested && !stop_signal());
    return summary_line(frames, run_end(schedule, options.fps != 0, monotonic_now()) - start);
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

// The one way out once the library runs: whatever was opened is closed.
// allegro_exit removes the keyboard, and with it the key events.
static void shut_down()
{
    stop_pool(workers);
    close_screen_present();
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
    apply_vector_setting();

    // The signals wait until the library's own handlers are replaced; the
    // X connection opens inside allegro_init and can be lost there already
    // (the library sets no I/O error handler of its own).
    hold_stop_signals();
    end_quietly_when_display_closes();
    set_window_identity();
    // Without an X server allegro_init fails, and there is nothing to shut
    // down; going on would crash the library in install_keyboard, so every
    // later start-up step is checked too.
    if (allegro_init() != 0)
        return fail("cannot start the Allegro library (is an X display available?)");
    install_stop_signal_handlers();
    int status = open_display();
    if (status == 0)
        status = start_workers();
    const std::string summary = status == 0 ? run_frames() : "";
    shut_down();
    if (status != 0)
        return status;
    printf("%s\n", summary.c_str());
    // Ended by a signal, the status says which, as a shell expects.
    return flush_stdout(stop_signal() ? 128 + stop_signal() : 0);
}
END_OF_MAIN()
