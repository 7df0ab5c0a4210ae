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

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/interp/sharp_block_fill.h"
#include "core/interp/sharp_bounds.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"
#include "core/scenes/vector_cast.h"

// The fill refines band by band (a row of lattice blocks) and within a
// band size by size: every block of one size is decided first, and the
// rays its splits ask for are cast together, in batches through the
// vector cast where it is enabled.  That gives each ray's
// coordinates only within a bound (bounded_point), so each decision is
// taken from the bounds where they settle it, and where they do not, the
// block's corners are cast again by the extended code and the decision is
// taken from the exact values as before.  The order of the work changes
// nothing: a block's split depends on its corners alone, so the same rays
// are cast, and the blocks that are filled are the same.  Each fill writes
// only its own block, and every cast pixel ends with its own ray's cell,
// written after all the fills: in the block that holds it, a cast pixel
// can only lie on the top or left edge (its corner, or a finer
// neighbour's ray), where the fill would have put that cell anyway.
//
// The bands are refined in two passes, the even ones side by side, then
// the odd ones (on the runner's workers for a large grid).  A band reads
// and writes the points, marks and cells of its own S + 1 rows only, and
// bands two apart share no row.  Bands next to each other share one: a ray
// there is asked for by whichever band comes first, and the other finds it
// marked and already cast.  Since each split depends on its corners alone,
// the set of rays is that of any order, each ray cast once, so the rays
// counted are too; a corner that one band cast again exactly gives the
// other the same decisions and cells, which is what its bounds prove.
// Each band asks into a run of the ray list of its own, and the cells of
// the cast pixels are stored after both passes.

namespace {

using namespace sharp_bounds;

typedef sharp_scratch::exact_point exact_point;

// Below this many pixels the whole fill costs less than its four
// hand-overs to the workers.
const long SPLIT_FROM = 100000;

// The blocks of one size in one band: a window on the band's run of the
// scratch's block lists.
struct block_list {
    int count;
    int16_t *x, *y;
};

// One fill: where its rays come from, where they are kept and where the
// cells go.
struct fill_job {
    sharp_scratch &scratch;
    coord_grid &out;
    ray_source source;          // every ray, exactly
    const scene_frame &frame;
    const scene_def *batched;   // the scene the vector cast casts, or null
    int threshold;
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

// Casts pixel (x, y)'s ray through the exact source: its point is then
// the doubles nearest its values, and the values themselves are kept.
void cast_exactly(const fill_job &job, int x, int y)
{
    const surface_point p = job.source(job.frame, x, y);
    const ext u = tame(p.u), v = tame(p.v);
    job.scratch.exact[x][y] = exact_point{u, v};
    const tex_coord cell = p.hit ? tex_coord{truncate_coord(u), truncate_coord(v)} : tex_coord{0, 0};
    job.scratch.points[x][y] =
        bounded_point{(double)u, (double)v, 0, 0, cell, (p.hit ? (uint32_t)POINT_HIT : 0u) | POINT_EXACT};
}

// Puts pixel (x, y)'s ray on the list at `end` unless this frame has
// asked for it.
void ask(const fill_job &job, long &end, int x, int y)
{
    sharp_scratch &s = job.scratch;
    if (s.marks[x][y] == s.generation)
        return;
    s.marks[x][y] = s.generation;
    s.ray_x[end] = x;
    s.ray_y[end] = y;
    end++;
}

// Casts the rays of the list from first to end.
void cast_asked(const fill_job &job, long first, long end)
{
    sharp_scratch &s = job.scratch;
    if (job.batched) {
        const long open =
            vector_cast::cast_points(*job.batched, *job.frame.cam, job.out.shape.resolution, s.ray_x.data() + first,
                                     s.ray_y.data() + first, (int)(end - first), s.points);
        for (long i = first; open && i < end; i++)
            if (s.points[s.ray_x[i]][s.ray_y[i]].flags & POINT_OPEN)
                cast_exactly(job, s.ray_x[i], s.ray_y[i]);
    } else {
        for (long i = first; i < end; i++)
            cast_exactly(job, s.ray_x[i], s.ray_y[i]);
    }
    for (long i = first; i < end; i++)
        s.ray_cell[i] = s.points[s.ray_x[i]][s.ray_y[i]].cell;
}

// The corners TL, TR, BL, BR of the (sub-)block of size s at (x, y).
struct corners {
    int x[4], y[4];
};

corners corners_of(int x, int y, int s)
{
    return corners{{x, x + s, x, x + s}, {y, y, y + s, y + s}};
}

// Casts again, exactly, each corner known only within its bounds.
void settle(const fill_job &job, const corners &c)
{
    for (int k = 0; k < 4; k++)
        if (!(job.scratch.points[c.x[k]][c.y[k]].flags & POINT_EXACT))
            cast_exactly(job, c.x[k], c.y[k]);
}

// The split rule over the exact values: corners TL, TR, BL, BR.  True when
// they mix hits and misses, or all hit and spread by more than threshold
// in u or in v.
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

// One coordinate of the corners TL, TR, BL, BR of a block.
spread spread_of_u(const bounded_point *const p[4])
{
    return spread_of(p[0]->u, p[1]->u, p[2]->u, p[3]->u, p[0]->eu, p[1]->eu, p[2]->eu, p[3]->eu);
}

spread spread_of_v(const bounded_point *const p[4])
{
    return spread_of(p[0]->v, p[1]->v, p[2]->v, p[3]->v, p[0]->ev, p[1]->ev, p[2]->ev, p[3]->ev);
}

// The split rule from the corners' points and their spreads: KEEP or
// SPLIT where their bounds settle it, OPEN where they do not.
verdict split_verdict(const bounded_point *const p[4], const spread &on_u, const spread &on_v, int threshold)
{
    if (threshold < 0)
        return KEEP;
    const uint32_t hits = (p[0]->flags & POINT_HIT) + (p[1]->flags & POINT_HIT) + (p[2]->flags & POINT_HIT) +
                          (p[3]->flags & POINT_HIT);
    if (hits == 0)
        return KEEP;
    if (hits < 4)
        return SPLIT;
    const verdict vu = spread_verdict(on_u, threshold), vv = spread_verdict(on_v, threshold);
    if (vu == SPLIT || vv == SPLIT)
        return SPLIT;
    return vu == KEEP && vv == KEEP ? KEEP : OPEN;
}

bool must_split_exactly(const sharp_scratch &s, const corners &c, int threshold)
{
    bool hit[4];
    const ext *u[4], *v[4];
    for (int k = 0; k < 4; k++) {
        hit[k] = s.points[c.x[k]][c.y[k]].flags & POINT_HIT;
        u[k] = &s.exact[c.x[k]][c.y[k]].u;
        v[k] = &s.exact[c.x[k]][c.y[k]].v;
    }
    return split_rule(hit, u, v, threshold);
}

// The fill from exact corners: in double where every extended value is
// below DOUBLE_RANGE, otherwise in extended precision.
void fill_exactly(const fill_job &job, const corners &c, int s)
{
    const sharp_scratch &k = job.scratch;
    ext u[4], v[4];
    bool in_double = true;
    for (int i = 0; i < 4; i++) {
        const exact_point &e = k.exact[c.x[i]][c.y[i]];
        u[i] = e.u;
        v[i] = e.v;
        in_double = in_double && ext_abs(e.u) < (ext)DOUBLE_RANGE && ext_abs(e.v) < (ext)DOUBLE_RANGE;
    }
    if (!in_double) {
        fill_block_extended(job.out, c.x[0], c.y[0], s, u, v);
        return;
    }
    const double du[4] = {(double)u[0], (double)u[1], (double)u[2], (double)u[3]};
    const double dv[4] = {(double)v[0], (double)v[1], (double)v[2], (double)v[3]};
    fill_block_double(job.out, c.x[0], c.y[0], s, du, dv, 0, 0);
}

// Decides the (sub-)block of size s with corners c: fills it and returns
// false where it is not split.  From the corners' points where their
// bounds settle the rule and prove every cell, otherwise from the corners
// cast again exactly.
bool split_or_fill(const fill_job &job, const corners &c, int s)
{
    const point_grid &g = job.scratch.points;
    const bounded_point *const p[4] = {&g[c.x[0]][c.y[0]], &g[c.x[1]][c.y[1]], &g[c.x[2]][c.y[2]],
                                       &g[c.x[3]][c.y[3]]};
    // Four misses (the sky around the sphere) are never split, and their
    // bilinear values are the misses' 0, 0.
    if (!((p[0]->flags | p[1]->flags | p[2]->flags | p[3]->flags) & POINT_HIT)) {
        for (int i = 0; i < s; i++)
            std::fill(&job.out.cell[c.x[0] + i][c.y[0]], &job.out.cell[c.x[0] + i][c.y[0]] + s, tex_coord{0, 0});
        return false;
    }
    const spread on_u = spread_of_u(p), on_v = spread_of_v(p);
    const verdict v = split_verdict(p, on_u, on_v, job.threshold);
    if (v == SPLIT)
        return true;
    if (v == KEEP && below_double_range(on_u) && below_double_range(on_v)) {
        const double u[4] = {p[0]->u, p[1]->u, p[2]->u, p[3]->u}, w[4] = {p[0]->v, p[1]->v, p[2]->v, p[3]->v};
        if (fill_block_double(job.out, c.x[0], c.y[0], s, u, w, fill_bound(on_u), fill_bound(on_v)))
            return false;
    }
    settle(job, c);
    if (v == OPEN && must_split_exactly(job.scratch, c, job.threshold))
        return true;
    fill_exactly(job, c, s);
    return false;
}

void push(block_list &list, int x, int y)
{
    list.x[list.count] = (int16_t)x;
    list.y[list.count] = (int16_t)y;
    list.count++;
}

// Decides every block of size s on the list: fills the ones kept, asks for
// the new corner rays of the ones split and lists their quarters in next
// (single pixels need only their own ray, and the right and bottom edge
// midpoints are corners only of quarters of 2 or more), then casts the
// rays asked for, into the list from `end` on.
void refine_level(const fill_job &job, const block_list &blocks, block_list &next, int s, long &end)
{
    next.count = 0;
    const long first = end;
    const int h = s / 2;
    for (int b = 0; b < blocks.count; b++) {
        const int x = blocks.x[b], y = blocks.y[b];
        if (!split_or_fill(job, corners_of(x, y, s), s))
            continue;
        ask(job, end, x + h, y);
        ask(job, end, x, y + h);
        ask(job, end, x + h, y + h);
        if (h > 1) {
            ask(job, end, x + s, y + h);
            ask(job, end, x + h, y + s);
            push(next, x, y);
            push(next, x + h, y);
            push(next, x, y + h);
            push(next, x + h, y + h);
        }
    }
    cast_asked(job, first, end);
}

// The band of lattice rows y to y + S is band y / S.
int band_count(const frame_shape &shape)
{
    return shape.lattice_rows - 1;
}

long lattice_ray_count(const frame_shape &shape)
{
    return (long)shape.lattice_columns * shape.lattice_rows;
}

// Band b's run of the ray list, after the lattice's: room for every pixel
// of its S + 1 rows.
long band_ray_room(const frame_shape &shape)
{
    return (long)(shape.step + 1) * shape.columns;
}

long band_first_ray(const frame_shape &shape, int band)
{
    return lattice_ray_count(shape) + band * band_ray_room(shape);
}

// A band's run of each block list: at most one block per 2 x 2 pixels of
// its S rows.
size_t band_block_room(const frame_shape &shape)
{
    return (size_t)(shape.width / 2) * (shape.step / 2);
}

// Refines the lattice blocks of band b, rows bS to bS + S, size by size.
// A band's rays and cells (about 150 KB for the demo's) stay in the cache
// while its blocks are decided, filled and split.
void refine_band(const fill_job &job, int band)
{
    sharp_scratch &s = job.scratch;
    const frame_shape &shape = job.out.shape;
    const int S = shape.step, right = shape.width, y = band * S;
    const size_t at = band_block_room(shape) * band;
    block_list lists[2] = {{0, s.block_x[0].data() + at, s.block_y[0].data() + at},
                           {0, s.block_x[1].data() + at, s.block_y[1].data() + at}};
    block_list *blocks = &lists[0], *next = &lists[1];
    for (int x = 0; x < right; x += S)
        push(*blocks, x, y);
    const long first = band_first_ray(shape, band);
    long end = first;
    for (int size = S; size > 1 && blocks->count; size /= 2) {
        refine_level(job, *blocks, *next, size, end);
        block_list *const done = blocks;
        blocks = next;
        next = done;
    }
    s.band_rays[band] = end - first;
}

// The bands of one parity, part p the band 2p + parity.
struct band_pass {
    const fill_job *fill;
    int parity;
};

void refine_band_part(const void *job, int part, int)
{
    const band_pass &pass = *static_cast<const band_pass *>(job);
    refine_band(*pass.fill, 2 * part + pass.parity);
}

// A run of the lattice's rays.
void cast_lattice_part(const void *job, int part, int parts)
{
    const fill_job &j = *static_cast<const fill_job *>(job);
    const int rays = (int)lattice_ray_count(j.out.shape);
    cast_asked(j, part_start(rays, part, parts), part_start(rays, part + 1, parts));
}

// Every lattice point and every cast pixel off the grid's last column and
// row takes its own ray's cell: part r stores lattice row r and the rays
// of band r.  Each pixel is cast once, so no two parts write one cell.
void store_cast_cells_part(const void *job, int row, int)
{
    const fill_job &j = *static_cast<const fill_job *>(job);
    const sharp_scratch &s = j.scratch;
    const frame_shape &shape = j.out.shape;
    const long lattice_first = (long)row * shape.lattice_columns;
    for (long i = lattice_first; i < lattice_first + shape.lattice_columns; i++)
        j.out.cell[s.ray_x[i]][s.ray_y[i]] = s.ray_cell[i];
    if (row == band_count(shape))
        return;
    const int right = shape.width, bottom = shape.rows - 1;
    const long first = band_first_ray(shape, row), end = first + s.band_rays[row];
    for (long i = first; i < end; i++) {
        const int x = s.ray_x[i], y = s.ray_y[i];
        if (x < right && y < bottom)
            j.out.cell[x][y] = s.ray_cell[i];
    }
}

// The scratch in the columns and rows of the grid to fill.
void fit_scratch(sharp_scratch &scratch, const frame_shape &shape)
{
    if (scratch.marks.columns != shape.columns || scratch.marks.rows != shape.rows)
        reshape_sharp_scratch(scratch, shape);
}

long run_fill(const fill_job &job, const part_runner &runner)
{
    sharp_scratch &s = job.scratch;
    const frame_shape &shape = job.out.shape;
    fit_scratch(s, shape);
    // After 2^31 frames the marks would repeat: start them afresh.
    if (++s.generation == 1u << 31) {
        reshape_columns(s.marks, shape.columns, shape.rows, 0u);
        s.generation = 1;
    }
    const int S = shape.step, right = shape.width, bottom = shape.rows - 1;
    long lattice_rays = 0;
    for (int y = 0; y <= bottom; y += S)
        for (int x = 0; x <= right; x += S)
            ask(job, lattice_rays, x, y);
    // A few runs of the lattice a worker, so that one slowed down holds up
    // little; in one batch on the calling thread.
    run_parts(runner, part_job{cast_lattice_part, &job, runner.workers > 1 ? 4 * runner.workers : 1});
    const int bands = band_count(shape);
    for (int parity = 0; parity < 2; parity++) {
        const band_pass pass{&job, parity};
        run_parts(runner, part_job{refine_band_part, &pass, (bands + 1 - parity) / 2});
    }
    run_parts(runner, part_job{store_cast_cells_part, &job, shape.lattice_rows});
    long rays = lattice_rays;
    for (int band = 0; band < bands; band++)
        rays += s.band_rays[band];
    return rays;
}

// The runner for the fill of a grid of this shape: SERIAL_RUNNER for a
// small one.
const part_runner &runner_for_shape(const part_runner &runner, const frame_shape &shape)
{
    return (long)shape.width * shape.height < SPLIT_FROM ? SERIAL_RUNNER : runner;
}

} // namespace

bool must_split(const surface_point corners[4], int threshold)
{
    const bool hit[4] = {corners[0].hit, corners[1].hit, corners[2].hit, corners[3].hit};
    const ext *u[4] = {&corners[0].u, &corners[1].u, &corners[2].u, &corners[3].u};
    const ext *v[4] = {&corners[0].v, &corners[1].v, &corners[2].v, &corners[3].v};
    return split_rule(hit, u, v, threshold);
}

// The room of the lists for a frame of `shape`.
struct list_room {
    size_t rays, blocks, bands;
};

static list_room room_for(const frame_shape &shape)
{
    const int bands = band_count(shape);
    return list_room{(size_t)band_first_ray(shape, bands), band_block_room(shape) * bands, (size_t)bands};
}

template <class T>
static void grow(std::vector<T> &values, size_t size)
{
    if (values.size() < size)
        values.resize(size);
}

static void grow_lists(sharp_scratch &scratch, const list_room &room)
{
    grow(scratch.ray_x, room.rays);
    grow(scratch.ray_y, room.rays);
    grow(scratch.ray_cell, room.rays);
    grow(scratch.band_rays, room.bands);
    for (int k = 0; k < 2; k++) {
        grow(scratch.block_x[k], room.blocks);
        grow(scratch.block_y[k], room.blocks);
    }
}

void reserve_sharp_scratch(sharp_scratch &scratch, const frame_shape &shape)
{
    const size_t cells = (size_t)shape.columns * shape.rows;
    reserve_columns(scratch.points, cells);
    reserve_columns(scratch.exact, cells);
    reserve_columns(scratch.marks, cells);
    // Every step's lists at this resolution: the most rays at the smallest
    // step, the most blocks at the largest.
    list_room most{0, 0, 0};
    for (int step = MIN_STEP; step <= MAX_STEP; step *= 2) {
        const list_room room = room_for(make_shape(shape.resolution, step));
        most = list_room{std::max(most.rays, room.rays), std::max(most.blocks, room.blocks),
                         std::max(most.bands, room.bands)};
    }
    grow_lists(scratch, most);
}

void reshape_sharp_scratch(sharp_scratch &scratch, const frame_shape &shape)
{
    // The points need no clearing: only those the marks name are read.
    const size_t cells = (size_t)shape.columns * shape.rows;
    scratch.points.columns = scratch.exact.columns = shape.columns;
    scratch.points.rows = scratch.exact.rows = shape.rows;
    grow(scratch.points.values, cells);
    grow(scratch.exact.values, cells);
    reshape_columns(scratch.marks, shape.columns, shape.rows, 0u);
    grow_lists(scratch, room_for(shape));
    scratch.generation = 0;
}

long sharp_fill_from(ray_source source, const scene_frame &frame, int threshold, sharp_scratch &scratch,
                     coord_grid &out)
{
    const fill_job job{scratch, out, source, frame, nullptr, threshold};
    return run_fill(job, SERIAL_RUNNER);
}

long sharp_fill(const scene_def &scene, const camera &cam, int threshold, sharp_scratch &scratch,
                coord_grid &out, const part_runner &runner)
{
    const scene_frame frame = frame_of(scene, cam, out.shape.resolution);
    const fill_job job{scratch, out, scene.ray, frame, vector_cast::enabled() ? &scene : nullptr, threshold};
    return run_fill(job, runner_for_shape(runner, out.shape));
}
