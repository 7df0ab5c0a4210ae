// The exact view: 64,000 rays a frame instead of the lattice's 1,066.
#include "core/scenes/exact_view.h"

#include "core/scenes/scenes.h"

// Columns are split in groups of 8, the vector cast's batch along a row,
// so that no band leaves it a partial batch; 320K columns make 40K groups.
enum { BAND_UNIT = 8 };

static int band_units(const coord_grid &out)
{
    return out.shape.width / BAND_UNIT;
}

// k is formed by each part as the casters form it once per lattice: the
// same camera gives every part the same k, so a pixel on the lattice gets
// the lattice point's value.
void cast_exact_view_part(const scene_def &scene, const camera &cam, coord_grid &out, int part, int parts)
{
    const int units = band_units(out);
    const int first = part_start(units, part, parts) * BAND_UNIT;
    const int end = part_start(units, part + 1, parts) * BAND_UNIT;
    if (end > first)
        cast_pixels(scene, cam, pixel_set{first, 1, end - first, 0, 1, out.shape.height}, out);
}

struct exact_view_job {
    const scene_def *scene;
    const camera *cam;
    coord_grid *out;
};

static void run_exact_view_part(const void *job, int part, int parts)
{
    const exact_view_job &j = *static_cast<const exact_view_job *>(job);
    cast_exact_view_part(*j.scene, *j.cam, *j.out, part, parts);
}

void cast_exact_view(const scene_def &scene, const camera &cam, coord_grid &out, const part_runner &runner)
{
    // One band alone without workers; with them a band per group, which
    // the workers take as they come free (the sphere's misses cost little).
    const exact_view_job job{&scene, &cam, &out};
    run_parts(runner, part_job{run_exact_view_part, &job, runner.workers > 1 ? band_units(out) : 1});
}
