// The camera's orientation matrix, the view ray of a pixel, and the cast
// of a scene's pixels by the code the CPU runs best.
#include <cmath>

#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_cast.h"
#include "core/scenes/view_plane.h"

void make_view_matrix(mat3 &M, float a, float b, float c)
{
    // The double cos and sin, each result rounded to float once.
    const float ca = (float)cos((double)a), sa = (float)sin((double)a);
    const float cb = (float)cos((double)b), sb = (float)sin((double)b);
    const float cc = (float)cos((double)c), sc = (float)sin((double)c);

    // Each entry is formed in extended precision from the six floats and
    // rounded once; triple products associate as (first * second) * third.
    M.m[0][0] = (float)((ext)cb * cc);
    M.m[0][1] = (float)((ext)cb * sc);
    M.m[0][2] = -sb;
    M.m[1][0] = (float)((ext)sa * sb * cc - (ext)ca * sc);
    M.m[1][1] = (float)((ext)sa * sb * sc + (ext)ca * cc);
    M.m[1][2] = (float)((ext)sa * cb);
    M.m[2][0] = (float)((ext)ca * sb * cc + (ext)sa * sc);
    M.m[2][1] = (float)((ext)ca * sb * sc - (ext)sa * cc);
    M.m[2][2] = (float)((ext)ca * cb);
}

void apply_matrix(vec3 &dst, const vec3 &src, const mat3 &M)
{
    float r[3];
    for (int i = 0; i < 3; i++) {
        // Summed left to right from 0, so an all-negative-zero row gives +0.
        ext sum = 0;
        sum += (ext)M.m[i][0] * src.x;
        sum += (ext)M.m[i][1] * src.y;
        sum += (ext)M.m[i][2] * src.z;
        r[i] = (float)sum;
    }
    // src is read whole before dst is written, so dst may alias src.
    dst.x = r[0];
    dst.y = r[1];
    dst.z = r[2];
}

void normalize(vec3 &v)
{
    ext s = (ext)v.x * v.x + (ext)v.y * v.y;
    s += (ext)v.z * v.z;
    const float len = (float)sqrt((double)s);
    if (len == 0)
        return;
    v.x = (float)(v.x / (ext)len);
    v.y = (float)(v.y / (ext)len);
    v.z = (float)(v.z / (ext)len);
}

vec3 view_ray(const camera &cam, const view_plane &plane, int x, int y)
{
    vec3 d;
    d.x = plane.x[x];
    d.y = plane.y[y];
    d.z = 1.0f;
    apply_matrix(d, d, cam.matrix);
    normalize(d);
    return d;
}

vec3 view_ray(const camera &cam, int x, int y)
{
    return view_ray(cam, view_plane_at(1), x, y);
}

tex_coord ray_cell(const scene_def &scene, const scene_frame &frame, int x, int y)
{
    return truncate_point(scene.ray(frame, x, y));
}

void cast_pixels(const scene_def &scene, const camera &cam, const pixel_set &pixels, coord_grid &out)
{
    if (vector_cast::enabled())
        scene.cast_vector(cam, pixels, out);
    else
        scene.cast(frame_of(scene, cam, out.shape.resolution), pixels, out);
}

// Below this many rays the whole lattice costs less than waking the
// workers (about 40 us for the demo's 1,066 rays, against 20 to 40 us for
// the hand-over to 4 workers): it is cast on the calling thread alone.
enum { SPLIT_LATTICE_FROM = 4096 };

struct lattice_job {
    const scene_def *scene;
    const camera *cam;
    coord_grid *out;
};

// A band of whole lattice columns, the last column (the right edge) in the
// last band.
static void cast_lattice_part(const void *job, int part, int parts)
{
    const lattice_job &j = *static_cast<const lattice_job *>(job);
    pixel_set band = lattice_pixels(j.out->shape);
    const int first = part_start(band.x_count, part, parts), end = part_start(band.x_count, part + 1, parts);
    band.x_first = first * band.x_step;
    band.x_count = end - first;
    if (band.x_count > 0)
        cast_pixels(*j.scene, *j.cam, band, *j.out);
}

void cast_lattice(const scene_def &scene, const camera &cam, coord_grid &out, const part_runner &runner)
{
    const frame_shape &shape = out.shape;
    if (runner.workers < 2 || shape.lattice_columns * shape.lattice_rows < SPLIT_LATTICE_FROM) {
        cast_pixels(scene, cam, lattice_pixels(shape), out);
        return;
    }
    // A few bands a worker, so that one slowed down holds up little.
    const int bands = shape.lattice_columns < 4 * runner.workers ? shape.lattice_columns : 4 * runner.workers;
    const lattice_job job{&scene, &cam, &out};
    run_parts(runner, part_job{cast_lattice_part, &job, bands});
}
