// The casters' rays four at a time in double precision (AVX2 and FMA; this
// file alone is built for them).  Each value goes with a bound on its
// distance from what the extended-precision code holds at the same step
// (vector_math.h); a ray with any decision left open is cast again by that
// code, so every cell is the one it would store.
#include "vector_cast.h"

#include <immintrin.h>

#include "raylattice.h"
#include "surfaces.h"
#include "vector_math.h"

namespace VECTOR_NS {

uint64_t fallback_rays;

#ifdef RAYLATTICE_VECTOR_AUDIT
void (*audit_sink)(const ray_record &);
double audit_scale[DECISIONS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
static ray_record audit_rays[4];

lanes audit_decision(int decision, lanes v, lanes e, lanes W)
{
    alignas(32) double vs[4], es[4];
    _mm256_store_pd(vs, v);
    _mm256_store_pd(es, e);
    for (int i = 0; i < 4; i++)
        audit_rays[i].d[decision] = decision_record{true, vs[i], es[i]};
    return mul(W, all(audit_scale[decision]));
}
#endif

namespace {

// The un-rotated direction's x and y of each pixel column and row, formed
// as view_ray forms them: the quotient in extended precision, rounded once.
struct view_plane {
    float x[GRID_COLUMNS], y[GRID_ROWS];
};

constexpr view_plane make_view_plane()
{
    view_plane p{};
    for (int x = 0; x < GRID_COLUMNS; x++)
        p.x[x] = (float)((ext)(x - 160) / 120);
    for (int y = 0; y < GRID_ROWS; y++)
        p.y[y] = (float)((ext)(y - 100) / 120);
    return p;
}

constexpr view_plane plane = make_view_plane();

// What every ray of one call shares, widened to double (exactly: all are
// floats).
struct frame_constants {
    int scene;
    float k;
    lanes m[3][3];
    lanes cx, cy, cz, kv;
};

struct ray4 {
    lanes dx, dy, dz;
};

bounded doubled(bounded a) { return bounded{add(a.v, a.v), add(a.e, a.e)}; }
bounded negated(bounded a) { return bounded{_mm256_xor_pd(a.v, all(-0.0)), a.e}; }
bounded scaled(bounded a, double power_of_two) { return bounded{mul(a.v, all(power_of_two)), mul(a.e, all(power_of_two))}; }

// view_ray for four pixels: apply_matrix to (px, py, 1), then normalize.
// The three components of each are floats, decided exactly or left to bad.
ray4 view_rays(const frame_constants &c, lanes px, lanes py, lanes &bad)
{
    lanes r[3];
    for (int i = 0; i < 3; i++) {
        // Each product of two floats is exact.  The row's sum starts from
        // +0 as apply_matrix's does, so a row of zero products gives +0;
        // its two additions are rounded as the extended ones are.
        const bounded first = exact(add(zero(), mul(c.m[i][0], px)));
        const bounded two = add(first, exact(mul(c.m[i][1], py)));
        r[i] = decide_float(ROW_X + i, add(two, exact(c.m[i][2])), bad);
    }
    const bounded squares = add(add(exact(mul(r[0], r[0])), exact(mul(r[1], r[1]))), exact(mul(r[2], r[2])));
    const lanes len = decide_sqrt_float(LENGTH, squares, bad);
    ray4 d;
    lanes *out[3] = {&d.dx, &d.dy, &d.dz};
    for (int i = 0; i < 3; i++) {
        // A quotient of two floats rounded to 53 or to 64 bits and then to
        // float is the correctly rounded float quotient either way (both
        // are at least 2 * 24 + 2 bits), while it is a normal float: a
        // result below 2^-120 other than 0 is left to the exact code.
        const lanes q = div(r[i], len);
        bad = lanes_or(bad, lanes_and(lt(vabs(q), all(0x1p-120)), _mm256_cmp_pd(q, zero(), _CMP_NEQ_OQ)));
        *out[i] = _mm256_cvtps_pd(_mm256_cvtpd_ps(q));
    }
    return d;
}

// quadric_root: D = b^2 - 4ak, the hit where D > 0, s = float(sqrt D), the
// near root where it is positive, else the far root.  Decisions that only a
// hit takes go to bad_hit.
lanes quadric_root4(bounded a, bounded h, lanes k, bounded &t, lanes &bad, lanes &bad_hit)
{
    const bounded b = doubled(h);
    const bounded D = sub(mul(b, b), mul(scaled(a, 4), exact(k)));
    const lanes hit = decide_positive(HIT, D, bad);
    const bounded s = exact(decide_sqrt_float(ROOT, D, bad_hit));
    const bounded twice_a = doubled(a);
    const bounded t1 = div(sub(negated(b), s), twice_a, bad_hit);
    const bounded t2 = div(sub(s, b), twice_a, bad_hit);
    const lanes near = decide_positive(NEAR_POSITIVE, t1, bad_hit);
    t = bounded{select(near, t1.v, t2.v), select(near, t1.e, t2.e)};
    return hit;
}

// origin + t * direction, rounded as the extended code rounds it.
bounded along(lanes origin, bounded t, lanes direction)
{
    return add(exact(origin), mul(t, exact(direction)));
}

// The angle term theta * 256 / pi for an angle within theta_e of the one
// the library gives; * 256 is exact and the division by the double pi is
// rounded once in both formats.
bounded angle_term(lanes theta, lanes theta_e, lanes &bad)
{
    return div(bounded{mul(theta, all(256.0)), mul(theta_e, all(256.0))}, exact(all(3.141592653589793)), bad);
}

struct cells4 {
    __m128i u, v;
    lanes hit;
};

cells4 planes4(const frame_constants &c, const ray4 &r, lanes &bad, lanes &bad_hit)
{
    // dy is a float, known exactly: the plane choice is exact.
    const lanes up = lt(zero(), r.dy);
    const lanes hit = lanes_or(up, lt(r.dy, zero()));
    const bounded rise = sub(exact(select(up, all(256.0), all(-256.0))), exact(c.cy));
    const bounded t = div(rise, exact(r.dy), bad_hit);
    const bounded hx = along(c.cx, t, r.dx);
    const lanes hz = decide_float(HIT_Z_FLOAT, along(c.cz, t, r.dz), bad_hit);
    (void)bad;
    return cells4{decide_truncate_abs(PLANE_U, hx, bad_hit), truncate_exact_abs(hz, bad_hit), hit};
}

cells4 tunnel4(const frame_constants &c, const ray4 &r, lanes &bad, lanes &bad_hit)
{
    const bounded a = add(exact(mul(r.dx, r.dx)), exact(mul(r.dy, r.dy)));
    const bounded h = add(exact(mul(r.dx, c.cx)), exact(mul(r.dy, c.cy)));
    bounded t;
    const lanes hit = quadric_root4(a, h, c.kv, t, bad, bad_hit);
    if (!mask_bits(lanes_or(hit, bad)))
        return cells4{_mm_setzero_si128(), _mm_setzero_si128(), hit};
    const bounded hx = along(c.cx, t, r.dx);
    const bounded hy = along(c.cy, t, r.dy);
    const lanes hz = decide_float(HIT_Z_FLOAT, along(c.cz, t, r.dz), bad_hit);

    // atan2 receives hx and hy as doubles: a point within shift of
    // (hx.v, hy.v).  Seen from the origin, a point at distance at least m
    // moved by shift < m turns by at most atan(shift / (m - shift)) <=
    // shift / (m - shift); m = max(|hx|, |hy|) is below the distance.
    const lanes shift = add(to_double_bound(hx), to_double_bound(hy));
    const lanes room = sub(_mm256_max_pd(vabs(hx.v), vabs(hy.v)), shift);
    bad_hit = lanes_or(bad_hit, not_lt(zero(), room));
    const lanes turn = mul(div(shift, room), all(1 + 0x1p-50));
    const lanes theta_e = add(all(ANGLE_ERROR + LIBRARY_MARGIN), turn);
    const bounded angle = angle_term(abs_angle(vabs(hy.v), hx.v), theta_e, bad_hit);
    return cells4{decide_truncate(TUBE_U, angle, bad_hit), truncate_exact_abs(hz, bad_hit), hit};
}

cells4 sphere4(const frame_constants &c, const ray4 &r, lanes &bad, lanes &bad_hit)
{
    const bounded a = add(add(exact(mul(r.dx, r.dx)), exact(mul(r.dy, r.dy))), exact(mul(r.dz, r.dz)));
    const bounded h = add(add(exact(mul(r.dx, c.cx)), exact(mul(r.dy, c.cy))), exact(mul(r.dz, c.cz)));
    bounded t;
    const lanes hit = quadric_root4(a, h, c.kv, t, bad, bad_hit);
    // From outside, whole groups of rays miss: nothing more to form.
    if (!mask_bits(lanes_or(hit, bad)))
        return cells4{_mm_setzero_si128(), _mm_setzero_si128(), hit};
    const lanes hx = decide_float(HIT_X_FLOAT, along(c.cx, t, r.dx), bad_hit);
    const bounded hy = along(c.cy, t, r.dy);
    const lanes hz = decide_float(HIT_Z_FLOAT, along(c.cz, t, r.dz), bad_hit);

    // u: asin of the double q = hy / r, which lies within qe of q.v.  Where
    // |q| <= qmax < 1 the slope of asin is at most 1 / sqrt(1 - qmax^2);
    // the four roundings of that slope (1 - qmax exact from 1/2 up) are
    // inside the factor 1 + 2^-48.  A ray that may reach the clamp at
    // |q| = 1 is left to the exact code.
    const bounded q = div(hy, exact(all(600.0)), bad_hit);
    const lanes qe = to_double_bound(q);
    const lanes qmax = mul(add(vabs(q.v), qe), all(1 + 0x1p-50));
    bad_hit = lanes_or(bad_hit, not_lt(qmax, all(1.0)));
    const lanes slope = div(all(1 + 0x1p-48), _mm256_sqrt_pd(mul(sub(all(1.0), qmax), add(all(1.0), qmax))));
    // ANGLE_ERROR + 5u for approx_asin, the library's margin, the slope's
    // share; 2^-50 > 5u.
    const lanes asin_e = fma(qe, slope, all(ANGLE_ERROR + LIBRARY_MARGIN + 0x1p-50));
    const bounded latitude = add(bounded{mul(approx_asin(q.v), all(128.0)), mul(asin_e, all(128.0))}, exact(all(128.0)));

    // v: atan2 of the float hz and hx, exact inputs; on the polar axis
    // (both 0) the exact code decides.
    bad_hit = lanes_or(bad_hit, _mm256_cmp_pd(_mm256_max_pd(vabs(hx), vabs(hz)), zero(), _CMP_EQ_OQ));
    const bounded longitude = angle_term(abs_angle(vabs(hz), hx), all(ANGLE_ERROR + LIBRARY_MARGIN), bad_hit);
    return cells4{decide_truncate(LATITUDE_U, latitude, bad_hit), decide_truncate(LONGITUDE_V, longitude, bad_hit), hit};
}

tex_coord exact_cell(const frame_constants &c, int x, int y)
{
    const vec3 d = view_ray(x, y);
    switch (c.scene) {
    case SCENE_SPHERE:
        return sphere_surface(d, c.k);
    case SCENE_PLANES:
        return planes_surface(d);
    default:
        return tunnel_surface(d, c.k);
    }
}

template <cells4 (*surface)(const frame_constants &, const ray4 &, lanes &, lanes &)>
void cast_row(const frame_constants &c, int y, int x_first, int x_step, int x_count)
{
    const lanes py = all(plane.y[y]);
    for (int i = 0; i < x_count; i += 4) {
        const int n = x_count - i < 4 ? x_count - i : 4;
        int xs[4];
        for (int j = 0; j < 4; j++)
            xs[j] = x_first + (i + (j < n ? j : n - 1)) * x_step;
        const lanes px = _mm256_setr_pd(plane.x[xs[0]], plane.x[xs[1]], plane.x[xs[2]], plane.x[xs[3]]);
        lanes bad = zero(), bad_hit = zero();
        const ray4 r = view_rays(c, px, py, bad);
        const cells4 cells = surface(c, r, bad, bad_hit);
        // A miss stores 0, 0; a ray is cast again if a decision it needed
        // was left open.
        const __m128i hit = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
            _mm256_castpd_si256(cells.hit), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
        const __m128i packed = _mm_and_si128(
            hit, _mm_or_si128(_mm_and_si128(cells.u, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(cells.v, 16)));
        alignas(16) uint32_t words[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(words), packed);
        const int redo = mask_bits(lanes_or(bad, lanes_and(cells.hit, bad_hit)));
        for (int j = 0; j < n; j++) {
            tex_coord &cell = grid.cell[xs[j]][y];
#ifdef RAYLATTICE_VECTOR_AUDIT
            audit_rays[j].x = xs[j];
            audit_rays[j].y = y;
            audit_rays[j].fell_back = (redo >> j) & 1;
            if (audit_sink)
                audit_sink(audit_rays[j]);
            audit_rays[j] = ray_record{};
#endif
            if ((redo >> j) & 1) {
                cell = exact_cell(c, xs[j], y);
                fallback_rays++;
            } else {
                cell.u = (uint16_t)words[j];
                cell.v = (uint16_t)(words[j] >> 16);
            }
        }
    }
}

} // namespace

void cast_pixels(int scene, int x_first, int x_step, int x_count, int y_first, int y_step, int y_count)
{
    frame_constants c;
    c.scene = scene;
    c.k = scene == SCENE_SPHERE ? sphere_k() : scene == SCENE_PLANES ? 0.0f : tunnel_k();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            c.m[i][j] = all(view_matrix.m[i][j]);
    c.cx = all(cam_x);
    c.cy = all(cam_y);
    c.cz = all(cam_z);
    c.kv = all(c.k);
    for (int j = 0; j < y_count; j++) {
        const int y = y_first + j * y_step;
        if (scene == SCENE_SPHERE)
            cast_row<sphere4>(c, y, x_first, x_step, x_count);
        else if (scene == SCENE_PLANES)
            cast_row<planes4>(c, y, x_first, x_step, x_count);
        else
            cast_row<tunnel4>(c, y, x_first, x_step, x_count);
    }
}

void cast_lattice(int scene)
{
    cast_pixels(scene, 0, LATTICE_STEP, LATTICE_COLUMNS, 0, LATTICE_STEP, LATTICE_ROWS);
}

} // namespace VECTOR_NS
