// The audit of the vector cast's bounds, against the extended values of
// the exact casters.  This program links a second build of the vector cast
// that records, for every ray and every decision it takes, its double value
// v, its bound e and the widened bound W the decision used.  exact_trace
// below replays the extended-precision casters step by step and keeps the
// value X each decision stands for; it must give the casters' own cells.
//
// - Every recorded |v - X| / e stays below 1, along the camera path of
//   every scene at many speeds and from the states of long runs.
// - Shrinking a decision's W shows: on the rays below, a decision taken
//   from [v - sW, v + sW] with s = 0 or 10^-3 disagrees with X somewhere,
//   for every decision whose exact value can come that close to its
//   boundary, and with every bound 0 the cast stores wrong cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_cast.h"

namespace audit = vector_cast_audit;

double worst_angle_error();
double worst_asin_error();
double angle_error_bound();

namespace {

// The audit's cast in the portable lanes (RAYLATTICE_VECTOR_PORTABLE: its
// values from separate multiply and add) runs on any CPU.
bool cpu_has_vector_path()
{
#ifdef RAYLATTICE_VECTOR_PORTABLE
    return true;
#else
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
}

// The camera every audited cast looks from, and the grid it casts into.
camera cam;
coord_grid grid;

const char *const decision_names[audit::DECISIONS] = {
    "row x",  "row y",  "row z",        "length",      "direction x", "direction y", "direction z",
    "D > 0",  "s",      "t1 > 0",       "hx float",    "hz float",    "planes u",    "tube u",
    "sphere u (latitude)", "sphere v (longitude)"};

struct trace {
    bool seen[audit::DECISIONS];
    ext X[audit::DECISIONS];
    tex_coord cell;
};

// The exact casters, step by step, with the value behind each decision.
trace exact_trace(scene_id scene, int x, int y)
{
    trace t{};
    auto note = [&t](int decision, ext X) {
        t.seen[decision] = true;
        t.X[decision] = X;
    };
    const float plane[3] = {(float)((ext)(x - 160) / 120), (float)((ext)(y - 100) / 120), 1.0f};
    float r[3];
    for (int i = 0; i < 3; i++) {
        ext sum = 0;
        for (int j = 0; j < 3; j++)
            sum += (ext)cam.matrix.m[i][j] * plane[j];
        note(audit::ROW_X + i, sum);
        r[i] = (float)sum;
    }
    ext squares = (ext)r[0] * r[0] + (ext)r[1] * r[1];
    squares += (ext)r[2] * r[2];
    note(audit::LENGTH, squares);
    const float len = (float)sqrt((double)squares);
    float d[3];
    for (int i = 0; i < 3; i++) {
        const ext q = r[i] / (ext)len;
        note(audit::DIRECTION_X + i, q);
        d[i] = (float)q;
    }
    const ext pi = 3.141592653589793;
    if (scene == SCENE_PLANES) {
        ext t_hit;
        if (d[1] > 0)
            t_hit = (PLANES.size - (ext)cam.y) / d[1];
        else if (d[1] < 0)
            t_hit = (-PLANES.size - (ext)cam.y) / d[1];
        else
            return t;
        const ext hx = cam.x + t_hit * d[0];
        note(audit::PLANE_U, hx);
        note(audit::HIT_Z_FLOAT, cam.z + t_hit * d[2]);
        const float hz = (float)(cam.z + t_hit * d[2]);
        t.cell = tex_coord{truncate_coord(ext_abs(hx)), truncate_coord(ext_abs((ext)hz))};
        return t;
    }
    const bool sphere = scene == SCENE_SPHERE;
    const float k = sphere ? sphere_k(cam) : tunnel_k(cam);
    ext a = (ext)d[0] * d[0] + (ext)d[1] * d[1];
    ext h = (ext)d[0] * cam.x + (ext)d[1] * cam.y;
    if (sphere) {
        a += (ext)d[2] * d[2];
        h += (ext)d[2] * cam.z;
    }
    const ext b = h + h;
    const ext D = b * b - (4 * a) * k;
    note(audit::HIT, D);
    if (!(D > 0))
        return t;
    note(audit::ROOT, D);
    const float s = (float)sqrt((double)D);
    const ext t1 = (-b - s) / (a + a), t2 = (s - b) / (a + a);
    note(audit::NEAR_POSITIVE, t1);
    const ext t_hit = t1 > 0 ? t1 : t2;
    note(audit::HIT_Z_FLOAT, cam.z + t_hit * d[2]);
    const float hz = (float)(cam.z + t_hit * d[2]);
    if (!sphere) {
        const ext hx = cam.x + t_hit * d[0], hy = cam.y + t_hit * d[1];
        const ext angle = ext_abs(atan2((double)hy, (double)hx) * 256 / pi);
        note(audit::TUBE_U, angle);
        t.cell = tex_coord{truncate_coord(angle), truncate_coord(ext_abs((ext)hz))};
        return t;
    }
    note(audit::HIT_X_FLOAT, cam.x + t_hit * d[0]);
    const float hx = (float)(cam.x + t_hit * d[0]);
    const ext hy = cam.y + t_hit * d[1];
    double q = (double)(hy / SPHERE.size);
    q = q > 1 ? 1 : q < -1 ? -1 : q;
    const ext latitude = 128 * (ext)asin(q) + 128;
    const ext longitude = ext_abs(atan2((double)hz, (double)hx) * 256 / pi);
    note(audit::LATITUDE_U, latitude);
    note(audit::LONGITUDE_V, longitude);
    t.cell = tex_coord{truncate_coord(latitude), truncate_coord(longitude)};
    return t;
}

tex_coord exact_cell(scene_id scene, int x, int y)
{
    return truncate_point(scene_table[scene].ray(frame_of(scene_table[scene], cam), x, y));
}

// The audit build's cast of the scene's pixels.
void audit_cast(scene_id scene, const pixel_set &pixels)
{
    switch (scene) {
    case SCENE_TUNNEL:
        audit::cast_tunnel(cam, pixels, grid);
        break;
    case SCENE_SPHERE:
        audit::cast_sphere(cam, pixels, grid);
        break;
    default:
        audit::cast_planes(cam, pixels, grid);
        break;
    }
}

// What a decision does with a value: the float it rounds to (its bits),
// the integer it truncates to, or the side of 0.  Two values decide alike
// when they give the same outcome.
int64_t outcome(int decision, ext value)
{
    switch (decision) {
    case audit::LENGTH:
    case audit::ROOT: {
        if (!(value > 0))
            return -1;
        const float f = (float)sqrt((double)value);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    }
    case audit::HIT:
    case audit::NEAR_POSITIVE:
        return value > 0;
    case audit::PLANE_U:
        value = ext_abs(value);
        [[fallthrough]];
    case audit::TUBE_U:
    case audit::LATITUDE_U:
    case audit::LONGITUDE_V:
        return ext_abs(value) < 0x1p62L ? (int64_t)value : INT64_MIN;
    default: {
        const float f = (float)value;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    }
    }
}

const double SCALES[2] = {0, 1e-3};

// The sanitized build audits a smaller share of the path.
#ifdef RAYLATTICE_SANITIZED
const int FRAMES_PER_WHOLE_VIEW = 1000, HORIZON_VIEWS = 10, FRAME_SHARE = 10;
#else
const int FRAMES_PER_WHOLE_VIEW = 50, HORIZON_VIEWS = 400, FRAME_SHARE = 1;
#endif

struct tally {
    long rays = 0, fell_back = 0, trace_differs = 0;
    double worst[audit::DECISIONS] = {};
    long checked[audit::DECISIONS] = {};
    long shrunk_wrong[2][audit::DECISIONS] = {};
};

tally *current;
scene_id current_scene;

// The order in which the cast takes its decisions: a later one is formed
// from the outcomes of the earlier ones.
std::vector<int> decision_order(scene_id scene)
{
    std::vector<int> order = {audit::ROW_X,       audit::ROW_Y,       audit::ROW_Z,      audit::LENGTH,
                              audit::DIRECTION_X, audit::DIRECTION_Y, audit::DIRECTION_Z};
    if (scene == SCENE_PLANES) {
        order.insert(order.end(), {audit::HIT_Z_FLOAT, audit::PLANE_U});
        return order;
    }
    order.insert(order.end(), {audit::HIT, audit::ROOT, audit::NEAR_POSITIVE});
    if (scene == SCENE_SPHERE)
        order.insert(order.end(), {audit::HIT_X_FLOAT, audit::HIT_Z_FLOAT, audit::LATITUDE_U, audit::LONGITUDE_V});
    else
        order.insert(order.end(), {audit::HIT_Z_FLOAT, audit::TUBE_U});
    return order;
}

// Called by the audit build for every ray it casts.  A ray cast again by
// the exact code is followed up to its first open decision: the ones
// after it were formed from an undecided value.
void record(const audit::ray_record &r)
{
    tally &t = *current;
    t.rays++;
    t.fell_back += r.fell_back;
    const trace want = exact_trace(current_scene, r.x, r.y);
    if (!r.fell_back) {
        const tex_coord cell = exact_cell(current_scene, r.x, r.y);
        if (want.cell.u != cell.u || want.cell.v != cell.v)
            t.trace_differs++;
    }
    for (int d : decision_order(current_scene)) {
        if (!want.seen[d] || !r.d[d].seen)
            continue;
        const ext v = r.d[d].v, X = want.X[d], W = r.d[d].widened;
        if (!std::isfinite(r.d[d].v) || !std::isfinite(r.d[d].widened))
            break;
        const ext diff = ext_abs(v - X);
        const double ratio = diff == 0 ? 0 : r.d[d].e > 0 ? (double)(diff / r.d[d].e) : INFINITY;
        t.worst[d] = std::fmax(t.worst[d], ratio);
        t.checked[d]++;
        const int64_t exact = outcome(d, X);
        for (int s = 0; s < 2; s++) {
            const ext shrunk = SCALES[s] * W;
            const int64_t lo = outcome(d, v - shrunk), hi = outcome(d, v + shrunk);
            if (lo == hi && lo != exact)
                t.shrunk_wrong[s][d]++;
        }
        if (outcome(d, v - W) != outcome(d, v + W))
            break;
    }
}

void cast_audited(scene_id scene, int step, tally &t)
{
    current = &t;
    current_scene = scene;
    audit::audit_sink = record;
    audit_cast(scene, step == 1 ? VIEW_PIXELS : LATTICE_PIXELS);
    audit::audit_sink = nullptr;
}

// Every pixel of the one column x.
void cast_audited_column(scene_id scene, int x, tally &t)
{
    current = &t;
    current_scene = scene;
    audit::audit_sink = record;
    audit_cast(scene, pixel_set{x, 1, 1, 0, 1, VIEW_HEIGHT});
    audit::audit_sink = nullptr;
}

struct path_case {
    const char *name;
    scene_id scene;
    int speed;
    long skipped;
    int frames;
};

// The camera path of every scene at many speeds, from the start and from
// the states of long runs (10^6 to 3 * 10^7 frames).
const path_case path_cases[] = {
    {"tunnel, speed 1", SCENE_TUNNEL, 1, 0, 300},     {"tunnel, speed 15", SCENE_TUNNEL, 15, 0, 300},
    {"tunnel, speed 255", SCENE_TUNNEL, 255, 0, 300}, {"tunnel, 10^6 frames", SCENE_TUNNEL, 15, 1000000, 100},
    {"tunnel, 10^7 frames at 100", SCENE_TUNNEL, 100, 10000000, 100},
    {"tunnel, 3*10^7 frames at 255", SCENE_TUNNEL, 255, 30000000, 100},
    {"sphere inside", SCENE_SPHERE, 0, 0, 300},       {"sphere, speed 2", SCENE_SPHERE, 2, 200, 300},
    {"sphere, speed 9", SCENE_SPHERE, 9, 0, 300},      {"sphere, speed 255", SCENE_SPHERE, 255, 0, 100},
    {"sphere inside, 3*10^7 frames", SCENE_SPHERE, 0, 30000000, 100},
    {"sphere, 10^6 frames at 3", SCENE_SPHERE, 3, 1000000, 100},
    {"planes, speed 1", SCENE_PLANES, 1, 0, 300},     {"planes, speed 15", SCENE_PLANES, 15, 0, 300},
    {"planes, speed 255", SCENE_PLANES, 255, 0, 300},
    {"planes, 10^7 frames at 255", SCENE_PLANES, 255, 10000000, 100},
    {"planes, 3*10^7 frames at 40", SCENE_PLANES, 40, 30000000, 100},
};

// Aimed rays and views at ties: the same kinds as the cell-for-cell test.
struct aimed_case {
    scene_id scene;
    vec3 camera, aim;
};

const aimed_case aimed_cases[] = {
    {SCENE_TUNNEL, {0, 0, 5}, {1, 1, 1}},     {SCENE_TUNNEL, {0, 0, 5}, {-1, 1, 0.5f}},
    {SCENE_TUNNEL, {0, 0, 5}, {0, 1, 3}},     {SCENE_TUNNEL, {0, 0, 5}, {-1, 0, 3}},
    {SCENE_TUNNEL, {256, -300, 1000.5f}, {0, 1, 0}}, {SCENE_SPHERE, {0, 0, 0}, {0, 0, 1}},
    {SCENE_SPHERE, {0, 0, 0}, {-1, 0, 0}},    {SCENE_SPHERE, {0, 0, 0}, {1e-4f, 1, 0}},
    {SCENE_SPHERE, {0, 0, 600}, {0.3f, 0.2f, -1}}, {SCENE_PLANES, {3, 0, 4}, {1, 1e-6f, 1}},
    {SCENE_PLANES, {2.5f, 0, 40}, {1, 1, 0}},      {SCENE_SPHERE, {0, 0, 0}, {1, 0, 1}},
    {SCENE_SPHERE, {0, 0, 0}, {-1, 0, 1}},    {SCENE_SPHERE, {0, 50, 0}, {1, 0.5f, -1}},
};

// Lattices of one aimed ray each, built so that an exact value lands on a
// boundary or next to it while the double need not:
// - rows of the matrix product at a float midpoint;
// - the sphere along hx = +-hz;
// - the planes with dx = dy: hx = cam.x + (H - cam.y) dx / dy, an integer
//   up to the extended roundings when cam.x - cam.y is one;
// - the planes from cam.z = 2^24 with dz = dy: hz = 2^24 + (H - cam.y)
//   dz / dy, a float midpoint up to the extended roundings when H - cam.y
//   is odd.
void cast_constructed_ties(tally &t)
{
    // A row of the matrix summing to 2^24 + 1 + eta at one column x: M0 the
    // float nearest 1/px, so M0 px = 1 + eta with |eta| tiny, and M2 = 2^24
    // or 2^24 + 2, whose float midpoint 2^24 + 1 the double meets exactly
    // (it has 2^-28 to spare there) while the extended sum keeps eta.
    // Columns with 2^-40 < |eta| < 2^-29 are taken; the row is put in each
    // of the three places.
    for (int x = 0; x <= VIEW_WIDTH; x++) {
        const float px = (float)((ext)(x - 160) / 120);
        if (px == 0)
            continue;
        const float m0 = (float)(1 / (ext)px);
        const ext eta = ext_abs((ext)m0 * px - 1);
        if (!(eta > 0x1p-40L && eta < 0x1p-29L))
            continue;
        const float m2s[] = {16777216.0f, 16777218.0f};
        for (int row = 0; row < 3; row++)
            for (float m2 : m2s) {
                cam.matrix = mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
                cam.matrix.m[row][0] = m0;
                cam.matrix.m[row][1] = 0;
                cam.matrix.m[row][2] = m2;
                cam.x = 3;
                cam.y = 5;
                cam.z = 7;
                cast_audited_column(SCENE_PLANES, x, t);
            }
    }
    // The sphere seen along hx = +-hz (longitude 64 or 192 exactly) from
    // cameras on those planes, the point (hx, hz) different each time.
    for (int i = 0; i < 16; i++) {
        const float c = 7.25f * i - 50;
        const float sides[] = {1, -1};
        for (float side : sides) {
            cam.x = side * c;
            cam.y = 3.0f * i - 20;
            cam.z = c;
            cam.matrix = mat3{{{0, 0, side}, {0, 0, 0.05f * i - 0.4f}, {0, 0, 1}}};
            cast_audited(SCENE_SPHERE, LATTICE_STEP, t);
        }
    }
    for (int i = 0; i < 64; i++) {
        cam.y = 0.125f * i - 4;
        cam.x = cam.y + 3;
        cam.z = 40;
        const vec3 aims[] = {{1, 1, 0}, {-1, 1, 0.25f}, {1, -1, 0}};
        for (const vec3 &aim : aims) {
            cam.matrix = mat3{{{0, 0, aim.x}, {0, 0, aim.y}, {0, 0, aim.z}}};
            cast_audited(SCENE_PLANES, LATTICE_STEP, t);
        }
    }
    // hz: rays with dz / dy near 0.7 from cam.z = 2^24, cam.y the floats
    // nearest 256 - m dy / dz (m odd), kept where the extended hz lies
    // within 2^-29 of the midpoint 2^24 + m but not on it: the double, with
    // 2^-28 to spare at 2^24, cannot see the difference.
    cam.x = 1.5f;
    cam.z = 16777216.0f;
    int found = 0;
    for (int j = 0; j < 2000 && found < 40; j++) {
        cam.matrix = mat3{{{0, 0, 0.25f}, {0, 0, 1}, {0, 0, 0.7f + 0.0001f * j}}};
        const vec3 d = view_ray(cam, 0, 0);
        for (int m = 1; m < 200 && found < 40; m += 2) {
            float y = std::nextafter(std::nextafter((float)(256 - m * ((ext)d.y / d.z)), -1000.0f), -1000.0f);
            for (int step = 0; step < 5; step++, y = std::nextafter(y, 1000.0f)) {
                cam.y = y;
                const ext t_hit = (PLANES.size - (ext)cam.y) / d.y;
                const ext off = ext_abs(cam.z + t_hit * d.z - (16777216.0L + m));
                if (off > 0 && off < 0x1p-29L) {
                    cast_audited(SCENE_PLANES, LATTICE_STEP, t);
                    found++;
                }
            }
        }
    }
}

class VectorAuditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cpu_has_vector_path())
            GTEST_SKIP() << "no AVX2 and FMA on this CPU";
        audit::audit_reset();
        cam = start_camera();
    }
    void TearDown() override { audit::audit_reset(); }
};

void print_table(const tally &t)
{
    std::printf("%ld rays, %ld cast again by the exact code\n", t.rays, t.fell_back);
    std::printf("%-22s %10s %13s %10s %12s\n", "decision", "checked", "max |v-X|/e", "W*0 wrong", "W*1e-3 wrong");
    for (int d = 0; d < audit::DECISIONS; d++)
        std::printf("%-22s %10ld %13.3g %10ld %12ld\n", decision_names[d], t.checked[d], t.worst[d],
                    t.shrunk_wrong[0][d], t.shrunk_wrong[1][d]);
}

tally &audit_everything()
{
    static tally t;
    for (const path_case &c : path_cases) {
        cam = start_camera();
        for (long f = 0; f < c.skipped; f++)
            advance_clocks(cam, (uint8_t)c.speed);
        for (int f = 0; f < c.frames / FRAME_SHARE; f++) {
            step_camera(cam, (uint8_t)c.speed);
            cast_audited(c.scene, f % FRAMES_PER_WHOLE_VIEW == 0 ? 1 : LATTICE_STEP, t);
        }
    }
    for (const aimed_case &c : aimed_cases) {
        cam.x = c.camera.x;
        cam.y = c.camera.y;
        cam.z = c.camera.z;
        cam.matrix = mat3{{{0, 0, c.aim.x}, {0, 0, c.aim.y}, {0, 0, c.aim.z}}};
        cast_audited(c.scene, 1, t);
    }
    // Views across the horizon, where |hx| of the planes reaches 2^31.
    for (int i = 0; i < HORIZON_VIEWS; i++) {
        cam.x = 0.37f * i;
        cam.y = 0.5f - 0.01f * i;
        cam.z = 11.0f * i;
        make_view_matrix(cam.matrix, 0.000131f * i - 0.026f, 0.0073f * i, 0.0011f * i);
        cast_audited(SCENE_PLANES, 1, t);
    }
    cast_constructed_ties(t);
    print_table(t);
    return t;
}

// One audit run (it takes a while), three findings: the trace is the
// casters' own arithmetic, every bound holds, and the shrunk bounds
// decide wrongly.
//
// With a bound shrunk the decisions go wrong wherever the exact value lies
// closer to a boundary than the double does to it.  Those rays exist for
// the decisions listed below; for the others the exact value never comes
// that close in any state the path reaches: a float quotient of normalize
// is at least 2^-49 (relative) from every rounding midpoint, further than
// its double's error; the row sums, the length and the roots meet
// midpoints only at sums that double and extended both form exactly; the
// latitude is an integer only on the equator, where both forms are exact
// too.  Their bounds guard the proof, not an observed case.
TEST_F(VectorAuditTest, BoundsHoldAndShrunkBoundsDecideWrongly)
{
    tally &t = audit_everything();
    EXPECT_GT(t.rays, 1000000);
    EXPECT_EQ(t.trace_differs, 0) << "exact_trace is not the casters' arithmetic";
    for (int d = 0; d < audit::DECISIONS; d++) {
        EXPECT_GT(t.checked[d], 0) << decision_names[d];
        EXPECT_LT(t.worst[d], 1.0) << decision_names[d];
    }
    const int witnessed[] = {audit::ROW_X,  audit::ROW_Y,  audit::ROW_Z,      audit::HIT_Z_FLOAT,
                             audit::PLANE_U, audit::TUBE_U, audit::LONGITUDE_V};
    for (int d : witnessed)
        EXPECT_GT(t.shrunk_wrong[0][d], 0) << decision_names[d];
}

// Every bound 0 at once: the cast itself then stores wrong cells.
TEST_F(VectorAuditTest, ZeroBoundsStoreWrongCells)
{
    for (double &s : audit::audit_scale)
        s = 0;
    long wrong = 0;
    for (const aimed_case &c : aimed_cases) {
        cam.x = c.camera.x;
        cam.y = c.camera.y;
        cam.z = c.camera.z;
        cam.matrix = mat3{{{0, 0, c.aim.x}, {0, 0, c.aim.y}, {0, 0, c.aim.z}}};
        audit_cast(c.scene, VIEW_PIXELS);
        for (int x = 0; x < VIEW_WIDTH; x++)
            for (int y = 0; y < VIEW_HEIGHT; y++) {
                const tex_coord want = exact_cell(c.scene, x, y), got = grid.cell[x][y];
                wrong += got.u != want.u || got.v != want.v;
            }
    }
    std::printf("cells wrong with every bound 0: %ld\n", wrong);
    EXPECT_GT(wrong, 0);
}

// The angle approximations against the extended-precision functions.
TEST_F(VectorAuditTest, AngleApproximationsWithinTheirBound)
{
    const double atan_error = worst_angle_error(), asin_error = worst_asin_error();
    std::printf("largest approximation error: atan2 %.3g, asin %.3g (bound %.3g)\n", atan_error, asin_error,
                angle_error_bound());
    EXPECT_LT(atan_error, angle_error_bound());
    EXPECT_LT(asin_error, angle_error_bound());
}

} // namespace
