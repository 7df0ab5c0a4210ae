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

namespace {

using namespace sharp_bounds;

typedef sharp_scratch::exact_point exact_point;
typedef sharp_scratch::block_list block_list;

// One fill: where its rays come from, where they are kept and where the
// cells go.
struct fill_job {
    sharp_scratch &scratch;
    coord_grid &out;
    ray_source source;          // every ray, exactly
    const scene_frame &frame;
    const scene_def *batched;   // the scene the vector cast casts, or null
    int threshold;
    long rays;                  // the rays asked for so far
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
void cast_exactly(fill_job &job, int x, int y)
{
    const surface_point p = job.source(job.frame, x, y);
    const ext u = tame(p.u), v = tame(p.v);
    job.scratch.exact[x][y] = exact_point{u, v};
    const tex_coord cell = p.hit ? tex_coord{truncate_coord(u), truncate_coord(v)} : tex_coord{0, 0};
    job.scratch.points[x][y] =
        bounded_point{(double)u, (double)v, 0, 0, cell, (p.hit ? (uint32_t)POINT_HIT : 0u) | POINT_EXACT};
}

// Puts pixel (x, y)'s ray on the list unless this frame has asked for it.
void ask(fill_job &job, int x, int y)
{
    sharp_scratch &s = job.scratch;
    if (s.marks[x][y] == s.generation)
        return;
    s.marks[x][y] = s.generation;
    s.ray_x[job.rays] = x;
    s.ray_y[job.rays] = y;
    job.rays++;
}

// Casts the rays of the list from the first-th on.
void cast_asked(fill_job &job, long first)
{
    sharp_scratch &s = job.scratch;
    if (job.batched) {
        const long open =
            vector_cast::cast_points(*job.batched, *job.frame.cam, job.out.shape.resolution, s.ray_x.data() + first,
                                     s.ray_y.data() + first, (int)(job.rays - first), s.points);
        for (long i = first; open && i < job.rays; i++)
            if (s.points[s.ray_x[i]][s.ray_y[i]].flags & POINT_OPEN)
                cast_exactly(job, s.ray_x[i], s.ray_y[i]);
    } else {
        for (long i = first; i < job.rays; i++)
            cast_exactly(job, s.ray_x[i], s.ray_y[i]);
    }
    for (long i = first; i < job.rays; i++)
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
void settle(fill_job &job, const corners &c)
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
void fill_exactly(fill_job &job, const corners &c, int s)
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
bool split_or_fill(fill_job &job, const corners &c, int s)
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
// rays asked for.
void refine_level(fill_job &job, const block_list &blocks, block_list &next, int s)
{
    next.count = 0;
    const long first = job.rays;
    const int h = s / 2;
    for (int b = 0; b < blocks.count; b++) {
        const int x = blocks.x[b], y = blocks.y[b];
        if (!split_or_fill(job, corners_of(x, y, s), s))
            continue;
        ask(job, x + h, y);
        ask(job, x, y + h);
        ask(job, x + h, y + h);
        if (h > 1) {
            ask(job, x + s, y + h);
            ask(job, x + h, y + s);
            push(next, x, y);
            push(next, x + h, y);
            push(next, x, y + h);
            push(next, x + h, y + h);
        }
    }
    cast_asked(job, first);
}

// Every cast pixel off the grid's last column and row, and every lattice
// point, takes its own ray's cell.  The lattice comes first on the list.
void store_cast_cells(fill_job &job, long lattice_rays)
{
    const sharp_scratch &s = job.scratch;
    const int right = job.out.shape.width, bottom = job.out.shape.rows - 1;
    for (long i = 0; i < job.rays; i++) {
        const int x = s.ray_x[i], y = s.ray_y[i];
        if (i < lattice_rays || (x < right && y < bottom))
            job.out.cell[x][y] = s.ray_cell[i];
    }
}

// Refines the lattice blocks of the band of rows y to y + S, size by
// size.  A band's rays and cells (about 150 KB for the demo's) stay in the
// cache while its blocks are decided, filled and split.
void refine_band(fill_job &job, int y)
{
    sharp_scratch &s = job.scratch;
    const int S = job.out.shape.step, right = job.out.shape.width;
    block_list *blocks = &s.blocks[0], *next = &s.blocks[1];
    blocks->count = 0;
    for (int x = 0; x < right; x += S)
        push(*blocks, x, y);
    for (int size = S; size > 1 && blocks->count; size /= 2) {
        refine_level(job, *blocks, *next, size);
        block_list *const done = blocks;
        blocks = next;
        next = done;
    }
}

// The scratch in the columns and rows of the grid to fill.
void fit_scratch(sharp_scratch &scratch, const frame_shape &shape)
{
    if (scratch.marks.columns != shape.columns || scratch.marks.rows != shape.rows)
        reshape_sharp_scratch(scratch, shape);
}

long run_fill(fill_job &job)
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
    for (int y = 0; y <= bottom; y += S)
        for (int x = 0; x <= right; x += S)
            ask(job, x, y);
    const long lattice_rays = job.rays;
    cast_asked(job, 0);
    for (int y = 0; y < bottom; y += S)
        refine_band(job, y);
    store_cast_cells(job, lattice_rays);
    return job.rays;
}

} // namespace

bool must_split(const surface_point corners[4], int threshold)
{
    const bool hit[4] = {corners[0].hit, corners[1].hit, corners[2].hit, corners[3].hit};
    const ext *u[4] = {&corners[0].u, &corners[1].u, &corners[2].u, &corners[3].u};
    const ext *v[4] = {&corners[0].v, &corners[1].v, &corners[2].v, &corners[3].v};
    return split_rule(hit, u, v, threshold);
}

// The blocks of a band: at most one per 2 x 2 pixels of its S rows.
static size_t band_blocks(const frame_shape &shape)
{
    return (size_t)(shape.width / 2) * (shape.step / 2);
}

void reserve_sharp_scratch(sharp_scratch &scratch, const frame_shape &shape)
{
    const size_t cells = (size_t)shape.columns * shape.rows;
    reserve_columns(scratch.points, cells);
    reserve_columns(scratch.exact, cells);
    reserve_columns(scratch.marks, cells);
    if (scratch.ray_x.size() < cells) {
        scratch.ray_x.assign(cells, 0);
        scratch.ray_y.assign(cells, 0);
        scratch.ray_cell.assign(cells, tex_coord{0, 0});
    }
    // Every step's bands: the largest is that of the largest step.
    const size_t blocks = band_blocks(make_shape(shape.resolution, MAX_STEP));
    for (sharp_scratch::block_list &list : scratch.blocks)
        if (list.x.size() < blocks) {
            list.x.assign(blocks, 0);
            list.y.assign(blocks, 0);
        }
}

void reshape_sharp_scratch(sharp_scratch &scratch, const frame_shape &shape)
{
    // The points need no clearing: only those the marks name are read.
    const size_t cells = (size_t)shape.columns * shape.rows;
    scratch.points.columns = scratch.exact.columns = shape.columns;
    scratch.points.rows = scratch.exact.rows = shape.rows;
    if (scratch.points.values.size() < cells)
        scratch.points.values.resize(cells);
    if (scratch.exact.values.size() < cells)
        scratch.exact.values.resize(cells);
    reshape_columns(scratch.marks, shape.columns, shape.rows, 0u);
    if (scratch.ray_x.size() < cells) {
        scratch.ray_x.resize(cells);
        scratch.ray_y.resize(cells);
        scratch.ray_cell.resize(cells);
    }
    for (sharp_scratch::block_list &list : scratch.blocks)
        if (list.x.size() < band_blocks(shape)) {
            list.x.resize(band_blocks(shape));
            list.y.resize(band_blocks(shape));
        }
    scratch.generation = 0;
}

long sharp_fill_from(ray_source source, const scene_frame &frame, int threshold, sharp_scratch &scratch,
                     coord_grid &out)
{
    fill_job job{scratch, out, source, frame, nullptr, threshold, 0};
    return run_fill(job);
}

long sharp_fill(const scene_def &scene, const camera &cam, int threshold, sharp_scratch &scratch,
                coord_grid &out)
{
    const scene_frame frame = frame_of(scene, cam, out.shape.resolution);
    fill_job job{scratch, out, scene.ray, frame, vector_cast::enabled() ? &scene : nullptr, threshold, 0};
    return run_fill(job);
}
