// The 320 x 200 frame enlarged for a bigger window: each pixel repeated as
// a scale x scale square, nearest neighbour, colour indices unchanged.
#pragma once

#include <cstdint>

// The first window row that shows frame row `row` (row 200 gives the
// window's height).  With aspect, 200 rows fill scale * 240: row r covers
// window rows r * 6 * scale / 5 up to the next row's first, rounded down,
// so rows alternate between taking one more window row and one fewer.
int first_window_row(int row, int scale, bool aspect);

// Writes the window-sized picture of frame into window, both as arrays of
// row pointers (frame[y][x] is pixel (x, y)).  window has scale * 320
// columns and first_window_row(200, scale, aspect) rows.
void enlarge_frame(const uint8_t *const *frame, uint8_t *const *window, int scale, bool aspect);
