// The fill in bands.
#include "core/interp/fill_bands.h"

#include <algorithm>

namespace {

// Below this many pixels (resolution 3 and up) the fill costs less than
// two hand-overs to the workers: at resolution 1 it takes 25 to 60 us.
const long SPLIT_FROM = 500000;

// The bands of one fill; their kept cells live on the calling thread's
// stack for the two passes.  At most 1,201 lattice rows: resolution 12 at
// step 2.
enum { MAX_BANDS = 16, MAX_LATTICE_ROWS = MAX_RESOLUTION * 200 / MIN_STEP + 1 };

struct band_job {
    coord_grid *g;
    uint8_t *const *rows;
    column_fill fill;
    tex_coord kept[MAX_BANDS][MAX_LATTICE_ROWS];
};

// Band b's first column: whole block columns, at least two a band.
int band_start(const coord_grid &g, int band, int bands)
{
    const int step = g.shape.step;
    return part_start(g.shape.width / step, band, bands) * step;
}

// Swaps the band's kept cells with the lattice cells of the grid's column x.
void swap_kept(band_job &j, int band, int x)
{
    const int step = j.g->shape.step, lattice_rows = j.g->shape.lattice_rows;
    tex_coord *const column = j.g->cell[x];
    for (int r = 0; r < lattice_rows; r++)
        std::swap(column[r * step], j.kept[band][r]);
}

// The band from its second block column on, after keeping that column's
// lattice cells, which the first block column's corners need.
void fill_rest(const void *job, int band, int bands)
{
    band_job &j = *const_cast<band_job *>(static_cast<const band_job *>(job));
    const int first = band_start(*j.g, band, bands), second = first + j.g->shape.step;
    const int lattice_rows = j.g->shape.lattice_rows, step = j.g->shape.step;
    const tex_coord *const column = j.g->cell[second];
    for (int r = 0; r < lattice_rows; r++)
        j.kept[band][r] = column[r * step];
    j.fill(*j.g, j.rows, second, band_start(*j.g, band + 1, bands));
}

// The band's first block column, its right corners put back for the while.
// Column `second` belongs to this band alone, the band on the left having
// filled its last block column in the first pass.
void fill_first(const void *job, int band, int bands)
{
    band_job &j = *const_cast<band_job *>(static_cast<const band_job *>(job));
    const int first = band_start(*j.g, band, bands), second = first + j.g->shape.step;
    swap_kept(j, band, second);
    j.fill(*j.g, j.rows, first, second);
    swap_kept(j, band, second);
}

} // namespace

const part_runner &runner_for_grid(const part_runner &runner, const coord_grid &g)
{
    return (long)g.shape.width * g.shape.height < SPLIT_FROM ? SERIAL_RUNNER : runner;
}

void fill_in_bands(const part_runner &runner, coord_grid &g, uint8_t *const *rows, column_fill fill)
{
    const frame_shape &s = g.shape;
    const int block_columns = s.width / s.step;
    const int bands = std::min({(int)MAX_BANDS, 2 * runner.workers, block_columns / 2});
    if (runner_for_grid(runner, g).workers < 2 || bands < 2 || s.lattice_rows > MAX_LATTICE_ROWS) {
        fill(g, rows, 0, s.width);
        return;
    }
    // About 77 kB, on the stack of the thread that runs the frame.
    band_job job;
    job.g = &g;
    job.rows = rows;
    job.fill = fill;
    run_parts(runner, part_job{fill_rest, &job, bands});
    run_parts(runner, part_job{fill_first, &job, bands});
}
