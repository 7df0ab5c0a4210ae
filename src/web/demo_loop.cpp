// The demo's frame loop as the page runs it: the page asks for each frame
// when it is due, shows it, and hands over the keys that are down; the
// pacing lives in the script, which has the display's clock.
#include <cstdio>

#include "core/frame_loop.h"
#include "core/views.h"
#include "web/page_export.h"
#include "web/page_frame.h"
#include "web/page_keys.h"

static loop_state state;
static view_state views;
static fill_state fills;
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

// The demo at its start: the tunnel, the lattice view, the demo's fill.
PAGE_EXPORT("start") void start()
{
    set_up_page_frame();
    state = initial_loop_state();
    views = initial_view_state();
    fills = initial_fill_state();
    frames = 0;
    load_page_palette(views.view);
    set_page_title(fills);
}

// Draws the next frame into pixels(), as the native loop draws it.
PAGE_EXPORT("frame") void frame()
{
    draw_view_frame(state, views.view, fills.fill, fills.threshold, page_rows, dots_into(page_rows));
    frames++;
}

// The keys found down after a frame was shown, applied in the native
// loop's order.  Returns RUN_ENDS, PALETTE_CHANGED and TITLE_CHANGED.
PAGE_EXPORT("controls") int controls(unsigned mask)
{
    int changes = 0;
    if (apply_controls(state, page_key_state(mask)))
        changes |= RUN_ENDS;
    if (apply_view_key(views, page_key_down(mask, PAGE_F4))) {
        load_page_palette(views.view);
        changes |= PALETTE_CHANGED;
    }
    if (apply_fill_keys(fills, page_key_down(mask, PAGE_F5), page_key_down(mask, PAGE_ASTERISK),
                        page_key_down(mask, PAGE_SLASH_PAD))) {
        set_page_title(fills);
        changes |= TITLE_CHANGED;
    }
    return changes;
}

PAGE_EXPORT("frames") long frames_drawn()
{
    return frames;
}

// VIEW_LATTICE, VIEW_EXACT or VIEW_ERROR, for the page's view button.
PAGE_EXPORT("view") int view()
{
    return views.view;
}

// The native program's closing line, without its line end.
PAGE_EXPORT("summary") const char *summary(long frame_count, double seconds)
{
    static char line[128];
    std::snprintf(line, sizeof line, "raylattice: %ld frames in %.2f seconds, %.1f frames per second",
                  frame_count, seconds, seconds > 0 ? frame_count / seconds : 0.0);
    return line;
}
