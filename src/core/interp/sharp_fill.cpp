// The sharp fill: bilinear at each pixel's true fraction from corners that
// keep their fractional part, with adaptive refinement by more rays.
//
// Differences between corners are taken on the coordinates before
// truncation.  Those do not wrap: where the stored 16 bits run from 65,535
// to 0 the unrounded values run on from 65,535.x to 65,536.x, so such a
// block is as smooth as any other, is interpolated straight across the
// wrap and each pixel wraps only when it is truncated.  A spread measured
// on the unrounded values is therefore the surface's own: a large one is
// the far end of the tunnel, the horizon of the planes or the sphere's rim,
// never an artefact of the 16-bit storage.
#include "core/interp/sharp_fill.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"

namespace {

typedef sharp_scratch::sample sample;

// One fill: where its rays come from, where they are kept and where the
// cells go.
struct fill_job {
    sharp_scratch &scratch;
    coord_grid &out;
    ray_source source;
    const scene_frame &frame;
    int threshold;
    long rays_cast;
};

// Beyond the 64-bit range a coordinate stores 0 whatever its value, so an
// infinity or NaN (a float hz overflowing toward the horizon of the planes)
// is held as 2^64: it still truncates to 0 and keeps the interpolation
// free of inf - inf and 0 * inf.
const ext OUT_OF_RANGE = 18446744073709551616.0L;

ext tame(ext value)
{
    return ext_abs(value) < OUT_OF_RANGE ? value : OUT_OF_RANGE;
}

bool cast_already(const sharp_scratch &s, int x, int y)
{
    return s.marks[x][y] >> 1 == s.generation;
}

bool hit_at(const sharp_scratch &s, int x, int y)
{
    return s.marks[x][y] & 1;
}

// Casts the ray of pixel (x, y) unless this frame has cast it already.
void cast(fill_job &job, int x, int y)
{
    sharp_scratch &s = job.scratch;
    if (cast_already(s, x, y))
        return;
    const surface_point p = job.source(job.frame, x, y);
    s.samples[x][y] = sample{tame(p.u), tame(p.v)};
    s.marks[x][y] = s.generation << 1 | (p.hit ? 1 : 0);
    job.rays_cast++;
}

surface_point point_at(const sharp_scratch &s, int x, int y)
{
    return surface_point{hit_at(s, x, y), s.samples[x][y].u, s.samples[x][y].v};
}

// A cast pixel keeps its own ray's coordinates, truncated exactly.
void store_cast(fill_job &job, int x, int y)
{
    const sample &p = job.scratch.samples[x][y];
    job.out.cell[x][y] =
        hit_at(job.scratch, x, y) ? tex_coord{truncate_coord(p.u), truncate_coord(p.v)} : tex_coord{0, 0};
}

// Below 2^30 a double carries the bilinear value to well under 10^-6 and
// its truncation to 32 bits cannot overflow, which lets the compiler take
// the columns in SSE lanes; larger corners (the planes toward the
// horizon) take the extended path.
const ext DOUBLE_RANGE = 1073741824.0L;

bool fits_double(const sample *const c[4])
{
    for (int k = 0; k < 4; k++)
        if (!(ext_abs(c[k]->u) < DOUBLE_RANGE && ext_abs(c[k]->v) < DOUBLE_RANGE))
            return false;
    return true;
}

// A block of size s in double, u and v together: column i at fraction
// i / s between the left and right corners (exact, s being a power of
// two), row j at j / s between the column's top and bottom.  Two rows at a
// time in SSE2 lanes: cvttpd2dq truncates toward zero to 32 bits, and the
// low 16 bits of u and of v make the cell.
void fill_block_double(coord_grid &out, int x, int y, int s, const double u[4], const double v[4])
{
    const double step = 1.0 / s;
#if defined(__SSE2__)
    const __m128i low_half = _mm_set1_epi32(0xFFFF);
#endif
    for (int i = 0; i < s; i++) {
        const double fi = i * step;
        const double top_u = u[0] + (u[1] - u[0]) * fi, bottom_u = u[2] + (u[3] - u[2]) * fi;
        const double top_v = v[0] + (v[1] - v[0]) * fi, bottom_v = v[2] + (v[3] - v[2]) * fi;
        tex_coord *column = &out.cell[x + i][y];
#if defined(__SSE2__)
        const __m128d tu = _mm_set1_pd(top_u), du = _mm_set1_pd(bottom_u - top_u);
        const __m128d tv = _mm_set1_pd(top_v), dv = _mm_set1_pd(bottom_v - top_v);
        for (int j = 0; j < s; j += 2) {
            const __m128d f = _mm_set_pd((j + 1) * step, j * step);
            const __m128i cu = _mm_cvttpd_epi32(_mm_add_pd(tu, _mm_mul_pd(du, f)));
            const __m128i cv = _mm_cvttpd_epi32(_mm_add_pd(tv, _mm_mul_pd(dv, f)));
            const __m128i cells = _mm_or_si128(_mm_and_si128(cu, low_half), _mm_slli_epi32(cv, 16));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(column + j), cells);
        }
#else
        // Without SSE2 (ARM64, WebAssembly) the same operations one cell
        // at a time; below 2^30 the conversion to int32_t is defined.
        const double du = bottom_u - top_u, dv = bottom_v - top_v;
        for (int j = 0; j < s; j++) {
            const double f = j * step;
            tex_coord &cell = column[j];
            cell.u = (uint16_t)(int32_t)(top_u + du * f);
            cell.v = (uint16_t)(int32_t)(top_v + dv * f);
        }
#endif
    }
}

// The same in extended precision, pixel by pixel, for corners of any size.
void fill_block_extended(coord_grid &out, int x, int y, int s, const surface_point c[4])
{
    for (int i = 0; i < s; i++)
        for (int j = 0; j < s; j++) {
            const ext wl = (ext)(s - i) / s, wr = (ext)i / s;
            const ext wt = (ext)(s - j) / s, wb = (ext)j / s;
            const ext u = wt * (wl * c[0].u + wr * c[1].u) + wb * (wl * c[2].u + wr * c[3].u);
            const ext v = wt * (wl * c[0].v + wr * c[1].v) + wb * (wl * c[2].v + wr * c[3].v);
            out.cell[x + i][y + j] = tex_coord{truncate_coord(u), truncate_coord(v)};
        }
}

void fill_block(fill_job &job, int x, int y, int s)
{
    const sharp_scratch &k = job.scratch;
    const sample *const c[4] = {&k.samples[x][y], &k.samples[x + s][y], &k.samples[x][y + s],
                                &k.samples[x + s][y + s]};
    if (fits_double(c)) {
        const double u[4] = {(double)c[0]->u, (double)c[1]->u, (double)c[2]->u, (double)c[3]->u};
        const double v[4] = {(double)c[0]->v, (double)c[1]->v, (double)c[2]->v, (double)c[3]->v};
        fill_block_double(job.out, x, y, s, u, v);
    } else {
        const surface_point corners[4] = {point_at(k, x, y), point_at(k, x + s, y), point_at(k, x, y + s),
                                          point_at(k, x + s, y + s)};
        fill_block_extended(job.out, x, y, s, corners);
    }
    // The corner's own ray, and any ray a finer neighbour cast on this
    // block's top or left edge, is better than the interpolation there;
    // it also gives the corner its exact truncation, which the double
    // path could miss by a rounding.  The edges' marks are read through
    // one pointer each: formed from x and y at every pixel, after each
    // call that may store, they cost a tenth of the fill.
    const uint32_t generation = k.generation;
    const uint32_t *const left = &k.marks[x][y];
    for (int j = 0; j < s; j++)
        if (left[j] >> 1 == generation)
            store_cast(job, x, y + j);
    for (int i = 1; i < s; i++)
        if (left[i * k.marks.rows] >> 1 == generation)
            store_cast(job, x + i, y);
}

// The split rule over corners TL, TR, BL, BR, read in place: the fill
// asks it for every (sub-)block, and copying four pairs of extended values
// into a surface_point array each time cost more than the rule itself.
bool split_rule(const bool hit[4], const ext *const u[4], const ext *const v[4], int threshold)
{
    if (threshold < 0)
        return false;
    const int hits = hit[0] + hit[1] + hit[2] + hit[3];
    if (hits == 0)
        return false;
    if (hits < 4)
        return true;
    // The largest difference of any two corners is the spread; taken pair
    // by pair and written so that a NaN splits.
    for (int a = 0; a < 4; a++)
        for (int b = a + 1; b < 4; b++)
            if (!(ext_abs(*u[a] - *u[b]) <= threshold && ext_abs(*v[a] - *v[b]) <= threshold))
                return true;
    return false;
}

// Fills the (sub-)block of size s at (x, y), whose four corners are cast,
// splitting it while the rule asks.
void refine(fill_job &job, int x, int y, int s)
{
    if (s == 1) {
        store_cast(job, x, y);
        return;
    }
    const sharp_scratch &k = job.scratch;
    const sample &tl = k.samples[x][y], &tr = k.samples[x + s][y];
    const sample &bl = k.samples[x][y + s], &br = k.samples[x + s][y + s];
    const bool hit[4] = {hit_at(k, x, y), hit_at(k, x + s, y), hit_at(k, x, y + s), hit_at(k, x + s, y + s)};
    const ext *const u[4] = {&tl.u, &tr.u, &bl.u, &br.u};
    const ext *const v[4] = {&tl.v, &tr.v, &bl.v, &br.v};
    if (!split_rule(hit, u, v, job.threshold)) {
        fill_block(job, x, y, s);
        return;
    }
    const int h = s / 2;
    cast(job, x + h, y);
    cast(job, x, y + h);
    cast(job, x + h, y + h);
    // Single pixels need only their own ray; the right and bottom edge
    // midpoints are corners only of sub-blocks of 2 or more.
    if (h > 1) {
        cast(job, x + s, y + h);
        cast(job, x + h, y + s);
    }
    refine(job, x, y, h);
    refine(job, x + h, y, h);
    refine(job, x, y + h, h);
    refine(job, x + h, y + h, h);
}

} // namespace

bool must_split(const surface_point corners[4], int threshold)
{
    const bool hit[4] = {corners[0].hit, corners[1].hit, corners[2].hit, corners[3].hit};
    const ext *u[4] = {&corners[0].u, &corners[1].u, &corners[2].u, &corners[3].u};
    const ext *v[4] = {&corners[0].v, &corners[1].v, &corners[2].v, &corners[3].v};
    return split_rule(hit, u, v, threshold);
}

void reserve_sharp_scratch(sharp_scratch &scratch, const frame_shape &shape)
{
    const size_t cells = (size_t)shape.columns * shape.rows;
    reserve_columns(scratch.samples, cells);
    reserve_columns(scratch.marks, cells);
}

void reshape_sharp_scratch(sharp_scratch &scratch, const frame_shape &shape)
{
    // The samples need no clearing: only those the marks name are read.
    scratch.samples.columns = shape.columns;
    scratch.samples.rows = shape.rows;
    scratch.samples.values.resize((size_t)shape.columns * shape.rows);
    reshape_columns(scratch.marks, shape.columns, shape.rows, 0u);
    scratch.generation = 0;
}

// The scratch in the columns and rows of the grid to fill.
static void fit_scratch(sharp_scratch &scratch, const frame_shape &shape)
{
    if (scratch.marks.columns != shape.columns || scratch.marks.rows != shape.rows)
        reshape_sharp_scratch(scratch, shape);
}

long sharp_fill_from(ray_source source, const scene_frame &frame, int threshold, sharp_scratch &scratch,
                     coord_grid &out)
{
    const frame_shape &shape = out.shape;
    fit_scratch(scratch, shape);
    // After 2^31 frames the marks would repeat: start them afresh.
    if (++scratch.generation == 1u << 31) {
        reshape_columns(scratch.marks, shape.columns, shape.rows, 0u);
        scratch.generation = 1;
    }
    fill_job job{scratch, out, source, frame, threshold, 0};

    const int S = shape.step, right = shape.width, bottom = shape.rows - 1;
    for (int y = 0; y <= bottom; y += S)
        for (int x = 0; x <= right; x += S)
            cast(job, x, y);
    for (int y = 0; y <= bottom; y += S)
        store_cast(job, right, y);
    for (int x = 0; x < right; x += S)
        store_cast(job, x, bottom);

    for (int y = 0; y < bottom; y += S)
        for (int x = 0; x < right; x += S)
            refine(job, x, y, S);
    return job.rays_cast;
}

long sharp_fill(const scene_def &scene, const camera &cam, int threshold, sharp_scratch &scratch,
                coord_grid &out)
{
    return sharp_fill_from(scene.ray, frame_of(scene, cam, out.shape.resolution), threshold, scratch, out);
}
