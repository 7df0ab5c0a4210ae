// What the page shows of a frame: the 320 x 200 colour indices, the
// palette they are shown through and the title of the window the page
// stands for.  Both the paced demo and the test mode draw into these.
#pragma once

#include <cstdint>

#include "core/raylattice.h"
#include "core/run_state.h"

// Row-major, pixel (x, y) at page_pixels[y][x]; page_rows[y] is its row.
extern uint8_t page_pixels[VIEW_HEIGHT][VIEW_WIDTH];
extern uint8_t *page_rows[VIEW_HEIGHT];

// Entry k as the bytes red, green, blue, alpha of an RGBA canvas pixel.
extern uint8_t page_palette[256][4];

// The rows, and a black frame.
void set_up_page_frame();

// The grey palette, or the error view's colours while it is shown, as the
// native window shows them.
void load_page_palette(int view);

// The native window title for the run's fill, NUL-terminated.
extern char page_title[48];
void set_page_title(const run_state &run);

// FNV-1a 64 of a frame's 64,000 colour indices, row-major: the hash of the
// frame as the recorder's raw output holds it.
uint64_t frame_hash_of(const uint8_t (&pixels)[VIEW_HEIGHT][VIEW_WIDTH]);
