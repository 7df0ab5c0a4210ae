// Nearest-neighbour enlargement of the frame.
#include "demo/enlarge_frame.h"

#include <cstring>

#include "core/raylattice.h"

int first_window_row(int row, int scale, bool aspect)
{
    return aspect ? row * 6 * scale / 5 : row * scale;
}

// Each frame row is widened once into its first window row, which is then
// copied to the other rows it covers.
void enlarge_frame(const uint8_t *const *frame, uint8_t *const *window, int scale, bool aspect)
{
    const int width = VIEW_WIDTH * scale;
    for (int y = 0; y < VIEW_HEIGHT; y++) {
        const int first = first_window_row(y, scale, aspect);
        const int end = first_window_row(y + 1, scale, aspect);
        uint8_t *out = window[first];
        for (int x = 0; x < VIEW_WIDTH; x++) {
            const uint8_t colour = frame[y][x];
            for (int k = 0; k < scale; k++)
                *out++ = colour;
        }
        for (int row = first + 1; row < end; row++)
            memcpy(window[row], window[first], width);
    }
}
