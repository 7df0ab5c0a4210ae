// The page's frame, palette and title.
#include "web/page_frame.h"

#include <cstring>

#include "core/composition.h"
#include "core/frame_loop.h"
#include "core/screen_colours.h"
#include "core/views.h"

// Static buffers the page's script reads or draws from, filled by the functions below; page_rows
// holds null pointers until set_up_page_frame() has run, so that call comes before any frame is
// drawn through it.
uint8_t page_pixels[VIEW_HEIGHT][VIEW_WIDTH];
uint8_t *page_rows[VIEW_HEIGHT];
uint8_t page_palette[256][4];
char page_title[48];

void set_up_page_frame()
{
    std::memset(page_pixels, 0, sizeof page_pixels);
    for (int y = 0; y < VIEW_HEIGHT; y++)
        page_rows[y] = page_pixels[y];
}

void load_page_palette(int view)
{
    // Any view but VIEW_ERROR takes the grey palette.
    const palette &colours = view == VIEW_ERROR ? error_palette : grey_palette;
    for (int k = 0; k < 256; k++) {
        page_palette[k][0] = screen_component(colours.colour[k].r);
        page_palette[k][1] = screen_component(colours.colour[k].g);
        page_palette[k][2] = screen_component(colours.colour[k].b);
        page_palette[k][3] = 255;
    }
}

void set_page_title(const run_state &run)
{
    fill_title(run, page_title, sizeof page_title);
}

uint64_t frame_hash_of(const uint8_t (&pixels)[VIEW_HEIGHT][VIEW_WIDTH])
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < VIEW_HEIGHT; y++)
        for (int x = 0; x < VIEW_WIDTH; x++) {
            // The XOR comes before the multiply, as FNV-1a has it; swapped, the hashes would
            // differ. The product wraps modulo 2^64.
            h ^= pixels[y][x];
            h *= 0x100000001b3ull;
        }
    return h;
}
