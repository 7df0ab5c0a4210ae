// The window's 32-bit picture, written by the demo.
#include "demo/screen_present.h"

#include <vector>

#include "core/raylattice.h"
#include "core/screen_colours.h"
#include "demo/enlarge_frame.h"
#include "demo/figures_box.h"

static int window_factor;
static bool window_aspect;
static std::vector<uint32_t *> window_rows;
static std::vector<uint32_t> row;  // enlarge_frame's room for a window row
static screen_colours colours_shown;
static BITMAP *figures_picture;
static std::vector<const uint8_t *> figures_rows;
// A window-sized sprite that draws nothing; see send_window.
static RLE_SPRITE *nothing;

bool open_screen_present(int factor, bool aspect, std::string &error)
{
    window_factor = factor;
    window_aspect = aspect;
    if (bitmap_color_depth(screen) != 32 || !is_linear_bitmap(screen)) {
        error = "the window is not a 32-bit picture in memory";
        return false;
    }
    // The X11 screen's rows stay where they are for the life of the window.
    window_rows.resize(screen->h);
    row.resize(screen->w);
    for (int y = 0; y < screen->h; y++)
        window_rows[y] = (uint32_t *)screen->line[y];
    figures_picture = create_figures_picture();
    BITMAP *blank = create_bitmap_ex(32, screen->w, screen->h);
    if (!figures_picture || !blank) {
        if (blank)
            destroy_bitmap(blank);
        error = "cannot create the window's pictures";
        return false;
    }
    // Cleared now, so that its memory is the process's from the start,
    // not from the first F6.
    clear_bitmap(figures_picture);
    figures_rows.assign(figures_picture->line, figures_picture->line + figures_picture->h);
    clear_to_color(blank, bitmap_mask_color(blank));
    nothing = get_rle_sprite(blank);
    destroy_bitmap(blank);
    if (!nothing) {
        error = "cannot create the window's pictures";
        return false;
    }
    return true;
}

void set_present_palette(const PALETTE colours)
{
    uint32_t colour[256];
    for (int k = 0; k < 256; k++)
        colour[k] = (uint32_t)makecol32(screen_component(colours[k].r), screen_component(colours[k].g),
                                        screen_component(colours[k].b));
    set_screen_colours(colours_shown, colour);
}

// The screen's rows were written directly, which the library does not
// notice; it sends the X server the part of the screen a drawing call
// covered, so a sprite as large as the window and wholly transparent sends
// all of it, at the cost of reading one run of its nothing per 127 pixels.
static void send_window()
{
    draw_rle_sprite(screen, nothing, 0, 0);
}

void present_frame(const uint8_t *const *frame, int resolution, const figure_box *box)
{
    // The library's X11 thread copies the screen's rows to the X server
    // under the same lock that acquiring the screen takes: held while the
    // rows are written, it never sends half of one frame and half of the
    // next.  Released before the keys are read again, as the library asks.
    acquire_screen();
    enlarge_frame(frame, VIEW_WIDTH * resolution, VIEW_HEIGHT * resolution, colours_shown, row.data(),
                  window_rows.data(), 0, window_factor, resolution, window_aspect);
    if (box) {
        int box_width, box_height;
        draw_figures_box(figures_picture, *box, box_width, box_height);
        if (box_width > screen->w)
            box_width = screen->w;
        if (box_height > screen->h)
            box_height = screen->h;
        enlarge_frame(figures_rows.data(), box_width, box_height, colours_shown, row.data(), window_rows.data(),
                      screen->w - box_width, 1, 1, false);
    }
    send_window();
    release_screen();
}

void close_screen_present()
{
    if (nothing)
        destroy_rle_sprite(nothing);
    if (figures_picture)
        destroy_bitmap(figures_picture);
    nothing = nullptr;
    figures_picture = nullptr;
}
