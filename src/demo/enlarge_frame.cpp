// The frame coloured and enlarged into the window's rows.
#include "demo/enlarge_frame.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int first_window_column(int x, int factor, int resolution)
{
    return x * factor / resolution;
}

int first_window_row(int row, int factor, int resolution, bool aspect)
{
    return aspect ? row * 6 * factor / (5 * resolution) : row * factor / resolution;
}

// Eight indices are read in one load, which leaves the loop bound by its
// look-ups and stores rather than by its loads.
static void colour_row(const uint8_t *in, int width, const uint32_t *colours, uint32_t *out)
{
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t eight;
        memcpy(&eight, in + x, sizeof eight);
        for (int k = 0; k < 8; k++)
            out[x + k] = colours[(eight >> (8 * k)) & 0xff];
    }
    for (; x < width; x++)
        out[x] = colours[in[x]];
}

static void colour_row_enlarged(const uint8_t *in, int width, const uint32_t *colours, int factor, int resolution,
                                uint32_t *out)
{
    for (int x = 0; x < width; x++) {
        const uint32_t colour = colours[in[x]];
        const int end = first_window_column(x + 1, factor, resolution);
        for (int column = first_window_column(x, factor, resolution); column < end; column++)
            out[column] = colour;
    }
}

// The window rows are the X server's picture, which the server reads from
// another core: a store that first fetches the line (and takes it back
// from the server's cache) costs more than the line itself, so they are
// written with streaming stores, which write whole lines without reading
// them.  The row stays in the cache, to be copied again.
static void copy_row_out(const uint32_t *row, uint32_t *out, int count)
{
#if defined(__SSE2__)
    int x = 0;
    for (; x < count && ((uintptr_t)(out + x) & 15) != 0; x++)
        out[x] = row[x];
    for (; x + 4 <= count; x += 4)
        _mm_stream_si128((__m128i *)(out + x), _mm_loadu_si128((const __m128i *)(row + x)));
    for (; x < count; x++)
        out[x] = row[x];
#else
    memcpy(out, row, (size_t)count * sizeof *out);
#endif
}

static uint32_t grey_ramp_colour(int k)
{
    return (uint32_t)((k & 0xfc) | (k >> 6)) * 0x010101u;
}

void set_screen_colours(screen_colours &colours, const uint32_t colour[256])
{
    colours.grey_ramp = true;
    for (int k = 0; k < 256; k++) {
        colours.colour[k] = colour[k];
        colours.grey_ramp = colours.grey_ramp && colour[k] == grey_ramp_colour(k);
    }
}

#if defined(__SSE2__)
// Sixteen pixels of the grey ramp: the 8-bit level of each index
// (grey_ramp_colour), doubled to 16 bits and again to 32, then cut to the
// three components.
static void grey_ramp_out(const uint8_t *in, uint32_t *out)
{
    const __m128i index = _mm_loadu_si128((const __m128i *)in);
    const __m128i level = _mm_or_si128(_mm_and_si128(index, _mm_set1_epi8((char)0xfc)),
                                       _mm_and_si128(_mm_srli_epi16(index, 6), _mm_set1_epi8(0x03)));
    const __m128i low = _mm_unpacklo_epi8(level, level), high = _mm_unpackhi_epi8(level, level);
    const __m128i rgb = _mm_set1_epi32(0x00ffffff);
    _mm_stream_si128((__m128i *)out, _mm_and_si128(_mm_unpacklo_epi16(low, low), rgb));
    _mm_stream_si128((__m128i *)(out + 4), _mm_and_si128(_mm_unpackhi_epi16(low, low), rgb));
    _mm_stream_si128((__m128i *)(out + 8), _mm_and_si128(_mm_unpacklo_epi16(high, high), rgb));
    _mm_stream_si128((__m128i *)(out + 12), _mm_and_si128(_mm_unpackhi_epi16(high, high), rgb));
}
#endif

// At the frame's own size each window row is coloured straight into the window, four
// pixels a streaming store.
static void colour_row_out(const uint8_t *in, int width, const screen_colours &screen, uint32_t *out)
{
    const uint32_t *colours = screen.colour;
#if defined(__SSE2__)
    int x = 0;
    for (; x < width && ((uintptr_t)(out + x) & 15) != 0; x++)
        out[x] = colours[in[x]];
    if (screen.grey_ramp)
        for (; x + 16 <= width; x += 16)
            grey_ramp_out(in + x, out + x);
    for (; x + 8 <= width; x += 8) {
        uint64_t eight;
        memcpy(&eight, in + x, sizeof eight);
        const __m128i low = _mm_setr_epi32((int)colours[eight & 0xff], (int)colours[(eight >> 8) & 0xff],
                                           (int)colours[(eight >> 16) & 0xff], (int)colours[(eight >> 24) & 0xff]);
        const __m128i high = _mm_setr_epi32((int)colours[(eight >> 32) & 0xff], (int)colours[(eight >> 40) & 0xff],
                                            (int)colours[(eight >> 48) & 0xff], (int)colours[eight >> 56]);
        _mm_stream_si128((__m128i *)(out + x), low);
        _mm_stream_si128((__m128i *)(out + x + 4), high);
    }
    for (; x < width; x++)
        out[x] = colours[in[x]];
#else
    colour_row(in, width, colours, out);
#endif
}

void enlarge_frame(const uint8_t *const *frame, int width, int height, const screen_colours &screen, uint32_t *row,
                   uint32_t *const *window, int left, int factor, int resolution, bool aspect)
{
    const int count = first_window_column(width, factor, resolution);
    const bool same_size = factor == resolution;
    for (int y = 0; y < height; y++) {
        if (same_size && !aspect) {
            colour_row_out(frame[y], width, screen, window[y] + left);
            continue;
        }
        if (same_size)
            colour_row(frame[y], width, screen.colour, row);
        else
            colour_row_enlarged(frame[y], width, screen.colour, factor, resolution, row);
        const int end = first_window_row(y + 1, factor, resolution, aspect);
        for (int window_y = first_window_row(y, factor, resolution, aspect); window_y < end; window_y++)
            copy_row_out(row, window[window_y] + left, count);
    }
#if defined(__SSE2__)
    // The streaming stores are ordered before whatever tells the server.
    _mm_sfence();
#endif
}
