// The page's frame, palette and title.
#include "web/page_frame.h"

#include <cstring>

#include "core/composition.h"
#include "core/views.h"

uint8_t page_pixels[VIEW_HEIGHT][VIEW_WIDTH];
uint8_t *page_rows[VIEW_HEIGHT];
uint8_t page_palette[256][4];
char page_title[48];

void set_up_page_frame()
{
    // The camera as a process starts it: the page can start a run again
    // without being loaded again.
    cam_x = cam_y = cam_z = 0.0f;
    angle_x = angle_y = angle_z = 0.0f;
    build_texture();
    build_palette();
    std::memset(page_pixels, 0, sizeof page_pixels);
    for (int y = 0; y < VIEW_HEIGHT; y++)
        page_rows[y] = page_pixels[y];
}

// The library behind the native window repeats a component's top bits
// below it: 63 is 255 and 16 is 65.
static uint8_t widened(uint8_t component)
{
    return (uint8_t)(component << 2 | component >> 4);
}

void load_page_palette(int view)
{
    const grey_level *colours = view == VIEW_ERROR ? error_palette : grey_palette;
    for (int k = 0; k < 256; k++) {
        page_palette[k][0] = widened(colours[k].r);
        page_palette[k][1] = widened(colours[k].g);
        page_palette[k][2] = widened(colours[k].b);
        page_palette[k][3] = 255;
    }
}

void set_page_title(const fill_state &fills)
{
    fill_title(fills, page_title, sizeof page_title);
}

uint64_t page_frame_hash()
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < VIEW_HEIGHT; y++)
        for (int x = 0; x < VIEW_WIDTH; x++) {
            h ^= page_pixels[y][x];
            h *= 0x100000001b3ull;
        }
    return h;
}
