// The casters' rays a batch at a time in double precision, in the lanes of
// the layer vector_math.h takes: AVX2 and FMA, for which this file alone is
// built, the portable ones or SIMD128; LANES rays to a batch, eight but in
// SIMD128, four.  Each value goes with a bound on its
// distance from what the extended-precision code holds at the same step
// (vector_math.h); a ray with any decision left open is cast again by that
// code, so every cell is the one it would store.
#include "core/scenes/vector_cast.h"

#include "core/raylattice.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_math.h"
#include "core/scenes/view_plane.h"

namespace VECTOR_NS {

#ifdef RAYLATTICE_VECTOR_AUDIT
void (*audit_sink)(const ray_record &);
double audit_scale[DECISIONS];

void audit_reset()
{
    for (double &s : audit_scale)
        s = 1;
    audit_sink = nullptr;
}
static ray_record audit_rays[LANES];

lanes audit_decision(int decision, lanes v, lanes e, lanes W)
{
    double vs[LANES], es[LANES], ws[LANES];
    store(vs, v);
    store(es, e);
    store(ws, W);
    for (int i = 0; i < LANES; i++)
        audit_rays[i].d[decision] = decision_record{true, vs[i], es[i], ws[i]};
    return mul(W, all(audit_scale[decision]));
}
#endif

namespace {

// What every ray of one call shares, widened to double (exactly: all are
// floats).
struct frame_constants {
    coord_grid *out;
    const scene_def *scene;
    scene_frame frame;
    lanes m[3][3], abs_m[3][3];
    lanes cx, cy, cz, kv;
};

struct rays {
    lanes dx, dy, dz;
};

bounded doubled(bounded a) { return bounded{add(a.v, a.v), add(a.e, a.e)}; }
bounded scaled(bounded a, double power_of_two)
{
    return bounded{mul(a.v, all(power_of_two)), mul(a.e, all(power_of_two))};
}

// view_ray: apply_matrix to (px, py, 1), then normalize.  The components
// come out as floats, decided exactly or cleared in ok.
rays view_rays(const frame_constants &c, lanes px, lanes py, okay &ok)
{
    const lanes apx = vabs(px), apy = vabs(py);
    lanes r[3];
    for (int i = 0; i < 3; i++) {
        // apply_matrix sums the exact products p0 = M0 px, p1 = M1 py and
        // p2 = M2 from +0, rounding twice to extended; here twice to double
        // (products of floats are exact in double as well, so mul_add
        // rounds alike fused or not), and + 0 turns an all-zero row into
        // +0 as the extended sum gives it.  Each of the four roundings is
        // within (u or w) (|p0| + |p1| + |p2|) (1 + u), so |v - X| <= e =
        // 2^-51.9 S with S = |p0| + |p1| + |p2|; W = 2^-49 S covers e and
        // around's own 2^-50 |v| (|v| <= S (1 + 2^-51)).
        const lanes v = add(mul_add(c.m[i][0], px, mul_add(c.m[i][1], py, c.m[i][2])), zero());
        const lanes S = mul_add(c.abs_m[i][0], apx, mul_add(c.abs_m[i][1], apy, c.abs_m[i][2]));
        const lanes e = mul(S, all(0x1p-51));
        r[i] = decide_float(around_widened(ROW_X + i, v, e, mul(S, all(0x1p-49))), ok);
    }
    // normalize: x^2 + y^2 + z^2, exact squares (fused or not) summed
    // with two roundings in each format, so |v - X| <= 2^-51.9 v; W =
    // 2^-49 v covers it.
    const lanes squares = mul_add(r[0], r[0], mul_add(r[1], r[1], mul(r[2], r[2])));
    const lanes len = decide_sqrt_float(
        around_widened(LENGTH, squares, mul(squares, all(0x1p-51)), mul(squares, all(0x1p-49))), squares, ok);
    // A quotient of two floats rounded to 53 or to 64 bits and then to
    // float is the correctly rounded float quotient either way (both are at
    // least 2 * 24 + 2 bits) while it is a normal float, which the matrix
    // check of cast_pixels makes sure of.  Nor does the vector cast need an
    // interval here: a quotient q = a / b of 24-bit floats that is not a
    // float midpoint m = (2M + 1) 2^(E-24) lies at least 2^(E-48) from it
    // (a - m b is a non-zero multiple of 2^(E-24+eb) when b = B 2^eb, and
    // |b| < 2^(eb+24)), 2^-49 of |q|, while r * (1/len) is within
    // 2u(1 + u) < 2^-51.9 of q; and no such quotient is a midpoint, which
    // would take 25 bits in a = m b.  So float(r * (1/len)) is the float
    // quotient; the audit build still checks the bound 2^-51 |q|.
    const lanes inverse = div(all(1.0), len);
    lanes d[3];
    for (int i = 0; i < 3; i++) {
        const lanes q = mul(r[i], inverse);
#ifdef RAYLATTICE_VECTOR_AUDIT
        const lanes aq = vabs(q);
        around_widened(DIRECTION_X + i, q, mul(aq, all(0x1p-51)), mul(aq, all(0x1p-49)));
#endif
        d[i] = to_float(q);
    }
    return rays{d[0], d[1], d[2]};
}

// quadric_root: D = b^2 - 4ak, the hit where D > 0, s = float(sqrt D), the
// near root where it is positive, else the far root.  Decisions that only a
// hit takes go to ok_hit.
lanes quadric_root(bounded a, bounded h, lanes k, bounded &t, okay &ok, okay &ok_hit)
{
    const bounded b = doubled(h);
    const bounded D = sub(mul(b, b), mul(scaled(a, 4), exact(k)));
    const lanes hit = decide_positive(HIT, D, ok);
    const bounded s = exact(decide_sqrt_float(ROOT, D, ok_hit));
    const divisor twice_a = make_divisor(doubled(a), ok_hit);
    const bounded t1 = quotient(sub(bounded{negate(b.v), b.e}, s), twice_a);
    const bounded t2 = quotient(sub(s, b), twice_a);
    const lanes near = decide_positive(NEAR_POSITIVE, t1, ok_hit);
    t = bounded{select(near, t1.v, t2.v), select(near, t1.e, t2.e)};
    return hit;
}

// origin + t * direction, rounded as the extended code rounds it, for an
// exact origin and direction (floats).  The bounds are mul's and add's
// for those exact operands, without their terms of the exact zeros: the
// product's is |direction| e_t rounded once, and the sum adds none of its
// own before the rounding.
bounded along(lanes origin, bounded t, lanes direction)
{
    const lanes p = mul(t.v, direction);
    const lanes p_e = rounded_bound(p, mul(vabs(direction), t.e));
    const lanes s = add(origin, p);
    return bounded{s, rounded_bound(s, p_e)};
}

// The angle term theta * 256 / pi for an angle within theta_e of the one
// the library gives.  The extended code multiplies by 256 (exact) and
// divides by the double pi once; here one product by the double nearest
// 256 / pi, within 2u(1 + u) of the quotient like a product by a
// reciprocal.  81.5 > 256 / pi carries the angle's own error.
bounded angle_term(lanes theta, lanes theta_e)
{
    const lanes v = mul(theta, all(256 / 3.141592653589793));
    return bounded{v, rounded_bound(v, mul(theta_e, all(81.5)))};
}

// The cells, and where the sharp fill asks for them (keep_before), the
// coordinates before truncation they were cut from.  The lattice's cast
// takes the surface functions without: GCC 12 at -O3 miscompiled the
// portable audit build when the decided hz was also kept.
struct cells {
    ints u, v;
    lanes hit;
    bounded before_u, before_v;
};

bounded absolute(bounded a) { return bounded{vabs(a.v), a.e}; }

template <bool keep_before>
cells planes_cells(const frame_constants &c, const rays &r, okay &, okay &ok_hit)
{
    // dy is a float, known exactly: the plane choice is exact.
    const lanes up = lt(zero(), r.dy);
    const lanes hit = lanes_or(up, lt(r.dy, zero()));
    constexpr double H = PLANES.size;
    const bounded rise = sub(exact(select(up, all(H), all(-H))), exact(c.cy));
    const bounded t = quotient(rise, make_exact_divisor(r.dy, ok_hit));
    const bounded hx = along(c.cx, t, r.dx);
    const lanes hz = decide_float(HIT_Z_FLOAT, along(c.cz, t, r.dz), ok_hit);
    const ints u = decide_truncate_abs(PLANE_U, hx, ok_hit);
    if (!keep_before)
        return cells{u, truncate_exact_abs(hz, ok_hit), hit, {}, {}};
    return cells{u, truncate_exact_abs(hz, ok_hit), hit, absolute(hx), exact(vabs(hz))};
}

template <bool keep_before>
cells tunnel_cells(const frame_constants &c, const rays &r, okay &ok, okay &ok_hit)
{
    const bounded a = add(exact(mul(r.dx, r.dx)), exact(mul(r.dy, r.dy)));
    const bounded h = add(exact(mul(r.dx, c.cx)), exact(mul(r.dy, c.cy)));
    bounded t;
    const lanes hit = quadric_root(a, h, c.kv, t, ok, ok_hit);
    const bounded hx = along(c.cx, t, r.dx);
    const bounded hy = along(c.cy, t, r.dy);
    const lanes hz = decide_float(HIT_Z_FLOAT, along(c.cz, t, r.dz), ok_hit);

    // atan2 receives hx and hy as doubles: a point within shift of
    // (hx.v, hy.v).  Seen from the origin, a point at distance at least m
    // moved by shift < m turns by at most atan(shift / (m - shift)) <=
    // shift / (m - shift); m = max(|hx|, |hy|) is below the distance.
    const lanes shift = add(to_double_bound(hx), to_double_bound(hy));
    const lanes room = sub(vmax(vabs(hx.v), vabs(hy.v)), shift);
    keep(ok_hit, lt(zero(), room));
    const lanes turn = mul(shift, reciprocal_above(room));
    const lanes theta_e = add(all(ANGLE_ERROR + LIBRARY_MARGIN), turn);
    const bounded angle = angle_term(abs_angle(vabs(hy.v), hx.v), theta_e);
    const ints u = decide_truncate(TUBE_U, angle, ok_hit);
    if (!keep_before)
        return cells{u, truncate_exact_abs(hz, ok_hit), hit, {}, {}};
    return cells{u, truncate_exact_abs(hz, ok_hit), hit, angle, exact(vabs(hz))};
}

template <bool keep_before>
cells sphere_cells(const frame_constants &c, const rays &r, okay &ok, okay &ok_hit)
{
    const bounded a = add(add(exact(mul(r.dx, r.dx)), exact(mul(r.dy, r.dy))), exact(mul(r.dz, r.dz)));
    const bounded h = add(add(exact(mul(r.dx, c.cx)), exact(mul(r.dy, c.cy))), exact(mul(r.dz, c.cz)));
    bounded t;
    const lanes hit = quadric_root(a, h, c.kv, t, ok, ok_hit);
    // From outside, whole batches of rays miss: nothing more to form.
    // (Lanes left open so far are cast again whatever follows.)
    if (!mask_bits(hit))
        return cells{no_ints(), no_ints(), hit, exact(zero()), exact(zero())};
    const lanes hx = decide_float(HIT_X_FLOAT, along(c.cx, t, r.dx), ok_hit);
    const bounded hy = along(c.cy, t, r.dy);
    const lanes hz = decide_float(HIT_Z_FLOAT, along(c.cz, t, r.dz), ok_hit);

    // u: asin of the double q = hy / R, which lies within qe of q.v (q.v
    // formed as hy * (1/R), within 2u(1 + u) of the quotient; 1/(R - 1) >
    // 1/R carries hy's own error).  Where |q| <= qmax < 1 the slope of
    // asin is at most 1 / sqrt(1 - qmax^2), which the layer's estimate
    // gives within 2^-11 (of room, within 3u of 1 - qmax^2): 1 + 2^-10
    // covers both, and the roundings of qe slope in asin_e (one fused, two
    // separate).  A ray that may reach the clamp at |q| = 1 is left to the
    // exact code.
    constexpr double R = SPHERE.size;
    const lanes qv = mul(hy.v, all(1 / R));
    const bounded q{qv, rounded_bound(qv, mul(hy.e, all(1 / (R - 1))))};
    const lanes qe = to_double_bound(q);
    const lanes qmax = mul(add(vabs(q.v), qe), all(1 + 0x1p-50));
    keep(ok_hit, lt(qmax, all(1.0)));
    const lanes room = mul(sub(all(1.0), qmax), add(all(1.0), qmax));
    const lanes slope = mul(inverse_sqrt_estimate(room), all(1 + 0x1p-10));
    // ANGLE_ERROR + 5u for approx_asin, the library's margin, the slope's
    // share; 2^-50 > 5u.
    const lanes asin_e = mul_add(qe, slope, all(ANGLE_ERROR + LIBRARY_MARGIN + 0x1p-50));
    const bounded latitude =
        add(bounded{mul(approx_asin(q.v), all(128.0)), mul(asin_e, all(128.0))}, exact(all(128.0)));

    // v: atan2 of the float hz and hx, exact inputs; on the polar axis
    // (both 0) the exact code decides.
    keep(ok_hit, lt(zero(), vmax(vabs(hx), vabs(hz))));
    const bounded longitude = angle_term(abs_angle(vabs(hz), hx), all(ANGLE_ERROR + LIBRARY_MARGIN));
    const ints u = decide_truncate(LATITUDE_U, latitude, ok_hit);
    if (!keep_before)
        return cells{u, decide_truncate(LONGITUDE_V, longitude, ok_hit), hit, {}, {}};
    return cells{u, decide_truncate(LONGITUDE_V, longitude, ok_hit), hit, latitude, longitude};
}

tex_coord exact_cell(const frame_constants &c, int x, int y)
{
    return ray_cell(*c.scene, c.frame, x, y);
}

typedef cells (*surface_cells)(const frame_constants &, const rays &, okay &, okay &);

// The lanes with a decision left open, one bit each: one that every ray
// takes, or for a hit one that a hit takes.
int open_lanes(const okay &ok, const okay &ok_hit, lanes hit)
{
    return ~(okay_bits(ok) & (okay_bits(ok_hit) | ~mask_bits(hit))) & ((1 << LANES) - 1);
}

#ifdef RAYLATTICE_VECTOR_AUDIT
// Hands the batch's first n rays to the audit and clears the records.
void audit_hand_over(const int *x, const int *y, int n, int open)
{
    for (int j = 0; j < n; j++) {
        audit_rays[j].x = x[j];
        audit_rays[j].y = y[j];
        audit_rays[j].fell_back = (open >> j) & 1;
        if (audit_sink)
            audit_sink(audit_rays[j]);
    }
    for (ray_record &r : audit_rays)
        r = ray_record{};
}
#endif

// Stores the cells of a batch's pixels (x[i], y[i]), i < n, as the lanes
// decided them, and casts again by the extended-precision code each ray
// whose decisions were left open; returns how many.
int store_batch(const frame_constants &c, const int *x, const int *y, int n, const cells &got, const okay &ok,
                const okay &ok_hit)
{
    // A miss stores 0, 0.  A ray is cast again if a decision it needed was
    // left open.
    alignas(16) uint32_t words[LANES];
    store_cells(words, got.hit, got.u, got.v);
    const int redo = open_lanes(ok, ok_hit, got.hit);
#ifdef RAYLATTICE_VECTOR_AUDIT
    audit_hand_over(x, y, n, redo);
#endif
    int fallbacks = 0;
    for (int j = 0; j < n; j++) {
        tex_coord &cell = c.out->cell[x[j]][y[j]];
        if ((redo >> j) & 1) {
            cell = exact_cell(c, x[j], y[j]);
            fallbacks++;
        } else {
            cell.u = (uint16_t)words[j];
            cell.v = (uint16_t)(words[j] >> 16);
        }
    }
    return fallbacks;
}

// A batch's pixels (x[i], y[i]), i < n, whose view-plane coordinates are px
// and py; the lanes beyond n repeat the last.  Returns the rays cast
// again by the extended-precision code.
template <surface_cells surface>
__attribute__((flatten)) int cast_batch(const frame_constants &c, const int *x, const int *y, int n, lanes px,
                                         lanes py)
{
    okay ok = all_okay(), ok_hit = all_okay();
    const rays r = view_rays(c, px, py, ok);
    const cells got = surface(c, r, ok, ok_hit);
    return store_batch(c, x, y, n, got, ok, ok_hit);
}

// Two batches' pixels, the first LANES whole and n - LANES > 0 of
// the second, their coordinates at px and py.  A batch is one long chain
// (the float roundings, the square root, the divisions, the bounds after
// them), more than the CPU can overlap with the next batch's start: side
// by side, each one's instructions fill the other's waits.  Only the AVX2
// layer takes them so: the audit build keeps one batch at a time, as its
// records are one batch's, and the portable layer too, since GCC 12 at -O3
// gives wrong cells for the pair in it (a tunnel cell on the camera path,
// like the spellings its header lists); the wasm layer was not measured.
template <surface_cells surface>
__attribute__((flatten)) int cast_two_batches(const frame_constants &c, const int *x, const int *y, int n,
                                               const double *px, const double *py)
{
#if defined(RAYLATTICE_VECTOR_AUDIT) || !defined(VECTOR_LANES_BATCHES_SIDE_BY_SIDE)
    return cast_batch<surface>(c, x, y, LANES, load(px), load(py)) +
           cast_batch<surface>(c, x + LANES, y + LANES, n - LANES, load(px + LANES), load(py + LANES));
#else
    okay ok0 = all_okay(), ok_hit0 = all_okay(), ok1 = all_okay(), ok_hit1 = all_okay();
    const rays r0 = view_rays(c, load(px), load(py), ok0);
    const rays r1 = view_rays(c, load(px + LANES), load(py + LANES), ok1);
    const cells got0 = surface(c, r0, ok0, ok_hit0);
    const cells got1 = surface(c, r1, ok1, ok_hit1);
    return store_batch(c, x, y, LANES, got0, ok0, ok_hit0) +
           store_batch(c, x + LANES, y + LANES, n - LANES, got1, ok1, ok_hit1);
#endif
}

// The demo's lattice as a list of batches (the last one padded with its
// last ray), so that a batch loads its coordinates instead of gathering
// them; padded to whole pairs of batches.  Its coordinates are those of
// the view plane at resolution 1.
enum { LATTICE_SLOTS = (LATTICE_RAYS + 2 * LANES - 1) / (2 * LANES) * (2 * LANES) };

struct lattice_table {
    int x[LATTICE_SLOTS], y[LATTICE_SLOTS];
    alignas(32) double px[LATTICE_SLOTS];
    alignas(32) double py[LATTICE_SLOTS];
};

constexpr lattice_table make_lattice_table()
{
    lattice_table t{};
    for (int i = 0; i < LATTICE_SLOTS; i++) {
        const int ray = i < LATTICE_RAYS ? i : LATTICE_RAYS - 1;
        t.x[i] = ray % LATTICE_COLUMNS * LATTICE_STEP;
        t.y[i] = ray / LATTICE_COLUMNS * LATTICE_STEP;
        t.px[i] = plane_coordinate(t.x[i], 160, 1);
        t.py[i] = plane_coordinate(t.y[i], 100, 1);
    }
    return t;
}

constexpr lattice_table lattice = make_lattice_table();

bool is_demo_lattice(const frame_constants &c, const pixel_set &p)
{
    const pixel_set &d = LATTICE_PIXELS;
    return c.frame.plane->resolution == 1 && p.x_first == d.x_first && p.x_step == d.x_step &&
           p.x_count == d.x_count && p.y_first == d.y_first && p.y_step == d.y_step && p.y_count == d.y_count;
}

template <surface_cells surface>
long cast_all(const frame_constants &c, const pixel_set &pixels)
{
    const int x_first = pixels.x_first, x_step = pixels.x_step, x_count = pixels.x_count;
    const int y_first = pixels.y_first, y_step = pixels.y_step, y_count = pixels.y_count;
    const double *const plane_x = c.frame.plane->x_wide, *const plane_y = c.frame.plane->y_wide;
    long fallbacks = 0;
    if (is_demo_lattice(c, pixels)) {
        for (int i = 0; i < LATTICE_RAYS; i += 2 * LANES) {
            const int n = LATTICE_RAYS - i < 2 * LANES ? LATTICE_RAYS - i : 2 * LANES;
            if (n > LANES)
                fallbacks += cast_two_batches<surface>(c, lattice.x + i, lattice.y + i, n, lattice.px + i,
                                                       lattice.py + i);
            else
                fallbacks += cast_batch<surface>(c, lattice.x + i, lattice.y + i, n, load(lattice.px + i),
                                                 load(lattice.py + i));
        }
        return fallbacks;
    }
    int x[LANES], y[LANES], n = 0;
    if (x_step == 1 && x_count % LANES == 0) {
        for (int j = 0; j < y_count; j++) {
            const int row = y_first + j * y_step;
            for (int i = 0; i < LANES; i++)
                y[i] = row;
            for (int i = 0; i < x_count; i += LANES) {
                for (int k = 0; k < LANES; k++)
                    x[k] = x_first + i + k;
                fallbacks += cast_batch<surface>(c, x, y, LANES, load(plane_x + x_first + i), all(plane_y[row]));
            }
        }
        return fallbacks;
    }
    alignas(32) double px[LANES], py[LANES];
    for (int j = 0; j < y_count; j++)
        for (int i = 0; i < x_count; i++) {
            x[n] = x_first + i * x_step;
            y[n] = y_first + j * y_step;
            px[n] = plane_x[x[n]];
            py[n] = plane_y[y[n]];
            if (++n == LANES) {
                fallbacks += cast_batch<surface>(c, x, y, LANES, load(px), load(py));
                n = 0;
            }
        }
    if (n) {
        for (int i = n; i < LANES; i++) {
            x[i] = x[n - 1];
            y[i] = y[n - 1];
            px[i] = px[n - 1];
            py[i] = py[n - 1];
        }
        fallbacks += cast_batch<surface>(c, x, y, n, load(px), load(py));
    }
    return fallbacks;
}

} // namespace

// Matrix entries are 0 or between 2^-30 and 2^30 in magnitude: then each
// is a multiple of 2^-53, each plane coordinate of 2^-34 (the smallest
// that is not 0, 1 / 120K, is above 2^-11 for K up to 12, and a float
// there is a multiple of 2^-34), each product of 2^-87, so a rotated
// component that is not 0 is at least 2^-87, the length below 2^33, and
// every quotient of normalize at least 2^-120, a normal float.  Any other
// matrix is left to the exact code.
static bool matrix_in_range(const mat3 &matrix)
{
    for (const auto &row : matrix.m)
        for (float m : row) {
            const float a = m < 0 ? -m : m;
            if (m != 0 && !(a >= 0x1p-30f && a <= 0x1p30f))
                return false;
        }
    return true;
}

// The camera in every lane.
static void set_lanes(frame_constants &c, const camera &cam)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            c.m[i][j] = all(cam.matrix.m[i][j]);
            c.abs_m[i][j] = vabs(c.m[i][j]);
        }
    c.cx = all(cam.x);
    c.cy = all(cam.y);
    c.cz = all(cam.z);
    c.kv = all(c.frame.k);
}

template <surface_cells surface>
static long cast_scene(const scene_def &scene, const camera &cam, const pixel_set &pixels, coord_grid &out)
{
    frame_constants c;
    c.out = &out;
    c.scene = &scene;
    c.frame = scene_frame{&cam, scene.frame_k(cam), &view_plane_at(out.shape.resolution)};
    if (!matrix_in_range(cam.matrix)) {
        for (int j = 0; j < pixels.y_count; j++)
            for (int i = 0; i < pixels.x_count; i++) {
                const int x = pixels.x_first + i * pixels.x_step, y = pixels.y_first + j * pixels.y_step;
                out.cell[x][y] = exact_cell(c, x, y);
            }
        return (long)pixels.x_count * pixels.y_count;
    }
    set_lanes(c, cam);
    return cast_all<surface>(c, pixels);
}

long cast_tunnel(const camera &cam, const pixel_set &pixels, coord_grid &out)
{
    return cast_scene<tunnel_cells<false>>(TUNNEL, cam, pixels, out);
}

long cast_sphere(const camera &cam, const pixel_set &pixels, coord_grid &out)
{
    return cast_scene<sphere_cells<false>>(SPHERE, cam, pixels, out);
}

long cast_planes(const camera &cam, const pixel_set &pixels, coord_grid &out)
{
    return cast_scene<planes_cells<false>>(PLANES, cam, pixels, out);
}

// The sharp fill's rays: the same batches, each ray's coordinates before
// truncation kept with their bounds beside its cell.

namespace {

// bounded_point's bound for a value within e of X (to the u of slack
// rounded_bound leaves to the decisions): |v - double(X)| <= e (1 + u) +
// u |X| and |X| <= |v| + e (1 + u), well inside e (1 + 16u) + 16u |v| with
// the two roundings here.  0 where e is: the value is X itself, a float or
// a 0.
lanes point_bound(bounded a)
{
    const lanes b = mul_add(vabs(a.v), all(0x1p-49), mul(a.e, all(1 + 0x1p-49)));
    return select(lt(zero(), a.e), b, zero());
}

// A batch of pixels as cast_batch takes them, into points; returns the rays
// left open, which the caller casts again.
template <surface_cells surface>
__attribute__((flatten)) int cast_point_batch(const frame_constants &c, const int *x, const int *y, int n,
                                               lanes px, lanes py, point_grid &points)
{
    okay ok = all_okay(), ok_hit = all_okay();
    const rays r = view_rays(c, px, py, ok);
    const cells got = surface(c, r, ok, ok_hit);
    alignas(16) uint32_t words[LANES];
    store_cells(words, got.hit, got.u, got.v);
    alignas(32) double u[LANES], v[LANES], eu[LANES], ev[LANES];
    store(u, select(got.hit, got.before_u.v, zero()));
    store(v, select(got.hit, got.before_v.v, zero()));
    store(eu, select(got.hit, point_bound(got.before_u), zero()));
    store(ev, select(got.hit, point_bound(got.before_v), zero()));
    const int hit = mask_bits(got.hit);
    const int open = open_lanes(ok, ok_hit, got.hit);
#ifdef RAYLATTICE_VECTOR_AUDIT
    audit_hand_over(x, y, n, open);
#endif
    int opened = 0;
    for (int j = 0; j < n; j++) {
        const uint32_t flags = ((hit >> j) & 1 ? POINT_HIT : 0) | ((open >> j) & 1 ? POINT_OPEN : 0);
        const tex_coord cell{(uint16_t)words[j], (uint16_t)(words[j] >> 16)};
        points[x[j]][y[j]] = bounded_point{u[j], v[j], eu[j], ev[j], cell, flags};
        opened += (open >> j) & 1;
    }
    return opened;
}

template <surface_cells surface>
long cast_scene_points(const scene_def &scene, const camera &cam, int resolution, const int *x, const int *y,
                       int n, point_grid &points)
{
    frame_constants c;
    c.out = nullptr;
    c.scene = &scene;
    c.frame = scene_frame{&cam, scene.frame_k(cam), &view_plane_at(resolution)};
    if (!matrix_in_range(cam.matrix)) {
        for (int i = 0; i < n; i++)
            points[x[i]][y[i]].flags = POINT_OPEN;
        return n;
    }
    set_lanes(c, cam);
    long opened = 0;
    const double *const plane_x = c.frame.plane->x_wide, *const plane_y = c.frame.plane->y_wide;
    alignas(32) double px[LANES], py[LANES];
    for (int i = 0; i < n; i += LANES) {
        // The lanes beyond the last ray repeat it.
        const int m = n - i < LANES ? n - i : LANES;
        for (int k = 0; k < LANES; k++) {
            const int ray = i + (k < m ? k : m - 1);
            px[k] = plane_x[x[ray]];
            py[k] = plane_y[y[ray]];
        }
        opened += cast_point_batch<surface>(c, x + i, y + i, m, load(px), load(py), points);
    }
    return opened;
}

} // namespace

long cast_points(const scene_def &scene, const camera &cam, int resolution, const int *x, const int *y, int n,
                 point_grid &points)
{
    switch (scene.id) {
    case SCENE_TUNNEL:
        return cast_scene_points<tunnel_cells<true>>(scene, cam, resolution, x, y, n, points);
    case SCENE_SPHERE:
        return cast_scene_points<sphere_cells<true>>(scene, cam, resolution, x, y, n, points);
    default:
        return cast_scene_points<planes_cells<true>>(scene, cam, resolution, x, y, n, points);
    }
}

} // namespace VECTOR_NS
