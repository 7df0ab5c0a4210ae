// The error view's palette and picture.
#include "core/views.h"

// Colours far apart in hue and brightness, so the classes read at a
// glance: black where the lattice is right, red where it is far off.
const palette error_palette = {{
    {0, 0, 0},   // ERROR_SAME_TEXEL
    {0, 0, 36},  // ERROR_SAME_GREY
    {0, 44, 0},  // ERROR_NEAR
    {63, 60, 0}, // ERROR_MEDIUM
    {63, 0, 0},  // ERROR_FAR
}};

struct error_frame_job {
    const coord_grid *lattice, *exact;
    uint8_t *const *rows;
};

// The rows of the part's band, 8 at a time (200K is a multiple of 8):
// each column's 8 cells are adjacent in the column-major grids, and the 8
// frame rows they go to stay in the cache across the whole width.
static void compose_error_part(const void *job, int part, int parts)
{
    const error_frame_job &j = *static_cast<const error_frame_job *>(job);
    const coord_grid &lattice = *j.lattice, &exact = *j.exact;
    const int width = lattice.shape.width, groups = lattice.shape.height / 8;
    const int first = part_start(groups, part, parts) * 8, end = part_start(groups, part + 1, parts) * 8;
    // The grids' cells and the rows are read once: a byte store could be
    // to any of them.
    const int stride = lattice.cell.rows;
    const tex_coord *const shown = lattice.cell[0], *const own = exact.cell[0];
    for (int y0 = first; y0 < end; y0 += 8) {
        uint8_t *row[8];
        for (int k = 0; k < 8; k++)
            row[k] = j.rows[y0 + k];
        for (int x = 0; x < width; x++) {
            const size_t at = (size_t)x * stride + y0;
            for (int k = 0; k < 8; k++)
                row[k][x] = (uint8_t)error_class(shown[at + k], own[at + k]);
        }
    }
}

void compose_error_frame(const coord_grid &lattice, const coord_grid &exact, uint8_t *const *rows,
                         const part_runner &runner)
{
    const error_frame_job job{&lattice, &exact, rows};
    run_parts(runner, part_job{compose_error_part, &job, runner.workers > 1 ? runner.workers : 1});
}
