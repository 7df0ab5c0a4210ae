// The demo's frame loop as the page runs it: the page asks for each frame
// when it is due, shows it, and hands over the keys that are down; the
// pacing lives in the script, which has the display's clock.
#include <cstdio>

#include "core/frame_loop.h"
#include "core/run_state.h"
#include "web/page_export.h"
#include "web/page_frame.h"
#include "web/page_keys.h"

static run_state run;
static long frames;

// What controls() reports back, one bit each.
enum { RUN_ENDS = 1, PALETTE_CHANGED = 2, TITLE_CHANGED = 4 };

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

// The demo at its start: the tunnel, the lattice view, the demo's fill.
PAGE_EXPORT("start") void start()
{
    set_up_page_frame();
    start_run(run);
    frames = 0;
    load_page_palette(run.view);
    set_page_title(run);
}

// Draws the next frame into pixels(), as the native loop draws it.
PAGE_EXPORT("frame") void frame()
{
    step_frame(run, page_rows);
    frames++;
}

// The keys found down after a frame was shown, bit key_bit(id) for each.
// Returns RUN_ENDS, PALETTE_CHANGED and TITLE_CHANGED.
PAGE_EXPORT("controls") int controls(unsigned mask)
{
    const key_outcome keys = apply_keys(run, (key_mask)mask);
    if (keys.view_changed)
        load_page_palette(run.view);
    if (keys.fill_changed)
        set_page_title(run);
    return (keys.end ? RUN_ENDS : 0) | (keys.view_changed ? PALETTE_CHANGED : 0) |
           (keys.fill_changed ? TITLE_CHANGED : 0);
}

PAGE_EXPORT("frames") long frames_drawn()
{
    return frames;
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
