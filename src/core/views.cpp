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

// Rows of the part's band, column by column as the grids lie.
static void compose_error_part(const void *job, int part, int parts)
{
    const error_frame_job &j = *static_cast<const error_frame_job *>(job);
    const coord_grid &lattice = *j.lattice, &exact = *j.exact;
    const int width = lattice.shape.width, height = lattice.shape.height;
    const int first = part_start(height, part, parts), end = part_start(height, part + 1, parts);
    for (int x = 0; x < width; x++)
        for (int y = first; y < end; y++)
            j.rows[y][x] = (uint8_t)error_class(lattice.cell[x][y], exact.cell[x][y]);
}

void compose_error_frame(const coord_grid &lattice, const coord_grid &exact, uint8_t *const *rows,
                         const part_runner &runner)
{
    const error_frame_job job{&lattice, &exact, rows};
    run_parts(runner, part_job{compose_error_part, &job, runner.workers > 1 ? runner.workers : 1});
}
