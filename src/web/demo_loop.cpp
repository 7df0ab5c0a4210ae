// The demo's frame loop as the page runs it: the page asks for each frame
// when it is due, shows it, and hands over the keys that are down; the
// pacing lives in the script, which has the display's clock.  The pause
// and its steps are the native loop's (core/paused_loop.h); F6's figures
// and F12's saved frame are the page's, shown and saved by the script.
#include <cmath>
#include <cstdio>

#include "core/frame_figures.h"
#include "core/paused_loop.h"
#include "core/run_state.h"
#include "web/page_export.h"
#include "web/page_frame.h"
#include "web/page_keys.h"

static run_state run;
static paused_loop loop;
static long frames;         // shown, counting a paused frame at each showing
static key_mask before;     // the keys down at the previous poll
static bool figures_on;
static frame_figures figures;

// What controls() reports back, one bit each.  DRAWN: pixels() holds
// another picture; without it the page shows the same one again.
enum { RUN_ENDS = 1, PALETTE_CHANGED = 2, TITLE_CHANGED = 4, DRAWN = 8 };

PAGE_EXPORT("pixels") uint8_t *pixels()
{
    return &page_pixels[0][0];
}

PAGE_EXPORT("palette") uint8_t *palette()
{
    return &page_palette[0][0];
}

PAGE_EXPORT("title") const char *title()
{
    return page_title;
}

PAGE_EXPORT("key_codes") const char *key_codes()
{
    return page_key_codes();
}

PAGE_EXPORT("key_legend") const char *key_legend()
{
    return page_key_legend();
}

static void measure_frame_shown()
{
    static quality_totals counts;
    if (figures_on)
        measure_frame(figures, counts, run, loop.shown, loop.rays);
}

// F6 turns the figures on or off; on, every frame casts its exact view
// too, and a paused frame is cast again to have one.  Running, the next
// frame is measured as it is drawn.
static void toggle_figures()
{
    figures_on = !figures_on;
    run.exact_every_frame = figures_on;
    if (figures_on && loop.pause.paused) {
        draw_shown_again(loop, run, page_rows);
        measure_frame_shown();
    }
}

// The demo at its start: the tunnel, the lattice view, the demo's fill,
// its first frame drawn into pixels().
PAGE_EXPORT("start") void start()
{
    set_up_page_frame();
    start_run(run);
    start_paused_loop(loop);
    frames = 0;
    before = 0;
    figures_on = false;
    load_page_palette(run.view);
    set_page_title(run);
    draw_next_frame(loop, run, page_rows);
}

// The keys found down after the frame in pixels() was shown, bit
// key_bit(id) for each, at `now_ms` on the page's clock: the frame to show
// next goes into pixels().  Returns the bits of the enum above.
PAGE_EXPORT("controls") int controls(unsigned mask, double now_ms)
{
    frames++;
    const key_mask down = (key_mask)mask;
    const key_mask pressed = down & ~before;
    before = down;
    int changes = 0;
    if (pressed & KEY_BIT_F6) {
        toggle_figures();
        changes |= loop.pause.paused ? DRAWN : 0;
    }
    // The clock in nanoseconds, as the step keys' repeat counts it; a
    // clock that is not a finite time stays at 0.
    const int64_t now = std::isfinite(now_ms) && std::fabs(now_ms) < 9e12 ? (int64_t)(now_ms * 1e6) : 0;
    const loop_outcome outcome = after_poll(loop, run, down, now, page_rows);
    if (outcome.drawn) {
        measure_frame_shown();
        changes |= DRAWN;
    }
    if (outcome.view_changed)
        load_page_palette(run.view);
    if (outcome.fill_changed)
        set_page_title(run);
    return changes | (outcome.end ? RUN_ENDS : 0) | (outcome.view_changed ? PALETTE_CHANGED : 0) |
           (outcome.fill_changed ? TITLE_CHANGED : 0);
}

PAGE_EXPORT("frames") long frames_shown()
{
    return frames;
}

// The number of the frame in pixels(), counted from 0 along the path.
PAGE_EXPORT("shown") long shown()
{
    return loop.shown;
}

PAGE_EXPORT("paused") int paused()
{
    return loop.pause.paused;
}

// The F6 box's lines, one per line, at `fps` frames shown a second; empty
// while the figures are off.
PAGE_EXPORT("figures") const char *figures_text(double fps)
{
    static char text[FIGURE_LINES * (FIGURE_LINE_CHARS + 1) + 1];
    text[0] = 0;
    if (!figures_on)
        return text;
    figure_box box;
    figure_box_lines(figures, fps, loop.pause.paused, box);
    char *at = text;
    for (int k = 0; k < box.lines; k++)
        at += std::snprintf(at, text + sizeof text - at, "%s\n", box.line[k]);
    return text;
}

// VIEW_LATTICE, VIEW_EXACT or VIEW_ERROR, for the page's view button.
PAGE_EXPORT("view") int view()
{
    return run.view;
}

// The native program's closing line, without its line end.
PAGE_EXPORT("summary") const char *summary(long frame_count, double seconds)
{
    static char line[128];
    std::snprintf(line, sizeof line, "raylattice: %ld frames in %.2f seconds, %.1f frames per second",
                  frame_count, seconds, seconds > 0 ? frame_count / seconds : 0.0);
    return line;
}
