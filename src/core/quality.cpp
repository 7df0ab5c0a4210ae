// Counting where the lattice picture shows another texel than the pixel's
// own ray, and how far its coordinates are off.
#include "core/quality.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/composition.h"
#include "core/views.h"

void clear_quality(quality_totals &totals)
{
    std::memset(&totals, 0, sizeof totals);
}

void add_quality_frame(quality_totals &totals, const coord_grid &lattice, const coord_grid &exact)
{
    const int width = lattice.shape.width, height = lattice.shape.height;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++) {
            const tex_coord l = lattice.cell[x][y], e = exact.cell[x][y];
            const uint8_t shown = texel(l), own = texel(e);
            totals.wrong_texel += shown != own;
            totals.wrong_grey += shown >> 2 != own >> 2;
            totals.pixels_with_error[coordinate_error(l, e)]++;
        }
    totals.pixels += (int64_t)width * height;
    totals.frames++;
}

int error_percentile(const int64_t *counts, int last, int64_t total, int k)
{
    // ceil(k * total / 100) in integers: a share that falls between two
    // pixels asks for the next pixel up.
    const int64_t needed = (k * total + 99) / 100;
    int64_t covered = 0;
    for (int e = 0; e <= last; e++) {
        covered += counts[e];
        if (covered >= needed)
            return e;
    }
    return 0;
}

std::string percent_4(int64_t part, int64_t whole)
{
    if (whole <= 0)
        return "0.0000";
    // part * 10^6 / whole in units of 0.0001 %, rounded half up; 2 * 10^6
    // part stays in 64 bits up to 4.6 * 10^12 pixels, 70 million frames.
    const int64_t units = (part * 2000000 + whole) / (2 * whole);
    char text[32];
    snprintf(text, sizeof text, "%" PRId64 ".%04" PRId64, units / 10000, units % 10000);
    return text;
}

std::string quality_line(const char *scene_name, const quality_totals &totals)
{
    const int64_t *counts = totals.pixels_with_error;
    char text[200];
    snprintf(text, sizeof text, "%s frames=%ld wrong_texel=%s%% wrong_grey=%s%% p50=%d p90=%d p99=%d",
             scene_name, totals.frames, percent_4(totals.wrong_texel, totals.pixels).c_str(),
             percent_4(totals.wrong_grey, totals.pixels).c_str(),
             error_percentile(counts, MAX_COORD_ERROR, totals.pixels, 50),
             error_percentile(counts, MAX_COORD_ERROR, totals.pixels, 90),
             error_percentile(counts, MAX_COORD_ERROR, totals.pixels, 99));
    return text;
}
