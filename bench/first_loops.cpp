// The first version's loops, as they were written: the view ray divides
// for its plane coordinates, each surface test is called through the walk
// for each lattice point, the interpolation goes one component and one cell
// at a time, the composition one pixel at a time.  The grid is the fixed
// 321 x 201 array it was; only the camera is passed in instead of being
// global.
#include "first_loops.h"

#include <cmath>

#include "core/composition.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"

namespace first_loops {

namespace {

struct first_grid {
    // Indexed column first, cell[x][y], so a walk along x strides over whole columns.
    tex_coord cell[GRID_COLUMNS][GRID_ROWS];
};

// Shared by successive draw_frame calls and overwritten by each, so two calls must not run at the
// same time.
first_grid grid;

vec3 first_view_ray(const camera &cam, int x, int y)
{
    vec3 d;
    // Pixel (160, 100) looks straight along z; x = 0 gives -160 / 120 = -1.333. The quotient is
    // rounded to float once, after the extended division.
    d.x = (float)((ext)(x - 160) / 120);
    d.y = (float)((ext)(y - 100) / 120);
    d.z = 1.0f;
    apply_matrix(d, d, cam.matrix);
    normalize(d);
    return d;
}

template <class Surface>
void walk_lattice(const camera &cam, first_grid &g, Surface surface)
{
    // The bounds are inclusive: the blocks at the right and bottom edges read their far corners
    // from column VIEW_WIDTH and row VIEW_HEIGHT.
    for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP)
        for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP)
            g.cell[x][y] = surface(first_view_ray(cam, x, y));
}

tex_coord tunnel_surface(const camera &cam, const vec3 &d, float k)
{
    // Solves a t² + b t + k = 0 for a cylinder along z, which is why d.z is absent.
    const ext a = (ext)d.x * d.x + (ext)d.y * d.y;
    const ext h = (ext)d.x * cam.x + (ext)d.y * cam.y;
    const ext b = h + h;
    const ext D = b * b - (4 * a) * k;
    // Also catches a ray parallel to the axis: there a and b are 0, so D is 0 and the divisions by
    // a + a are not reached.
    if (!(D > 0))
        return tex_coord{0, 0};
    const float s = (float)sqrt((double)D);
    const ext t1 = (-b - s) / (a + a);
    const ext t2 = (s - b) / (a + a);
    // The nearer hit if it lies ahead, else the far one: from inside, k < 0 makes t1 negative and
    // t2 positive.
    const ext t = t1 > 0 ? t1 : t2;
    const ext hx = cam.x + t * d.x;
    const ext hy = cam.y + t * d.y;
    const float hz = (float)(cam.z + t * d.z);
    const ext theta = atan2((double)hy, (double)hx);
    // Half a turn is 256 units. The sign is dropped below, so theta = pi/2 and -pi/2 both give
    // 128.
    const ext angle = theta * 256 / 3.141592653589793;
    return tex_coord{truncate_coord(ext_abs(angle)), truncate_coord(ext_abs((ext)hz))};
}

tex_coord sphere_surface(const camera &cam, const vec3 &d, float k)
{
    const int r = SPHERE.size;
    const ext a = (ext)d.x * d.x + (ext)d.y * d.y + (ext)d.z * d.z;
    const ext h = (ext)d.x * cam.x + (ext)d.y * cam.y + (ext)d.z * cam.z;
    const ext b = h + h;
    const ext D = b * b - (4 * a) * k;
    if (!(D > 0))
        return tex_coord{0, 0};
    const float s = (float)sqrt((double)D);
    const ext t1 = (-b - s) / (a + a);
    const ext t2 = (s - b) / (a + a);
    const ext t = t1 > 0 ? t1 : t2;
    const float hx = (float)(cam.x + t * d.x);
    const ext hy = cam.y + t * d.y;
    const float hz = (float)(cam.z + t * d.z);
    double q = (double)(hy / r);
    // Rounding may carry the quotient just past 1, where asin would return NaN.
    if (q > 1)
        q = 1;
    else if (q < -1)
        q = -1;
    // Runs from about -73 at q = -1 to 329 at q = 1, and is passed on signed, unlike the
    // longitude.
    const ext latitude = 128 * (ext)asin(q) + 128;
    const ext theta = atan2((double)hz, (double)hx);
    const ext longitude = theta * 256 / 3.141592653589793;
    return tex_coord{truncate_coord(latitude), truncate_coord(ext_abs(longitude))};
}

tex_coord planes_surface(const camera &cam, const vec3 &d)
{
    const int H = PLANES.size;
    ext t;
    // The sign of d.y picks the plane at y = H or y = -H; a level ray meets neither.
    if (d.y > 0)
        t = (H - (ext)cam.y) / d.y;
    else if (d.y < 0)
        t = (-H - (ext)cam.y) / d.y;
    else
        return tex_coord{0, 0};
    const ext hx = cam.x + t * d.x;
    const float hz = (float)(cam.z + t * d.z);
    return tex_coord{truncate_coord(ext_abs(hx)), truncate_coord(ext_abs((ext)hz))};
}

void cast(scene_id s, const camera &cam, first_grid &g)
{
    if (s == SCENE_TUNNEL) {
        // The constant term of the quadratic depends on the camera alone, so one value serves the
        // whole lattice.
        const float k = (float)((ext)cam.x * cam.x + (ext)cam.y * cam.y - TUNNEL.size * TUNNEL.size);
        walk_lattice(cam, g, [&cam, k](const vec3 &d) { return tunnel_surface(cam, d, k); });
    } else if (s == SCENE_SPHERE) {
        const float k = (float)((ext)cam.x * cam.x + (ext)cam.y * cam.y + (ext)cam.z * cam.z -
                                SPHERE.size * SPHERE.size);
        walk_lattice(cam, g, [&cam, k](const vec3 &d) { return sphere_surface(cam, d, k); });
    } else {
        walk_lattice(cam, g, [&cam](const vec3 &d) { return planes_surface(cam, d); });
    }
}

void interpolate_block(first_grid &g, int X, int Y, uint16_t tex_coord::*component)
{
    // Unsigned differences may wrap: a fall from 10 to 9 gives right_step 0x1FFFFFE0, which is -32
    // modulo 2^24. Only bits 8 to 23 of value are stored, so the zeros shifted in at the top do no
    // harm.
    const uint32_t tl = g.cell[X][Y].*component;
    const uint32_t tr = g.cell[X + 8][Y].*component;
    const uint32_t bl = g.cell[X][Y + 8].*component;
    const uint32_t br = g.cell[X + 8][Y + 8].*component;

    uint32_t left = tl << 8;
    uint32_t right_step = ((tr - tl) << 8) >> 3;
    const uint32_t down_step = ((bl - tl) << 8) >> 3;
    // The change of right_step per row; after eight rows it would equal the bottom edge's step.
    const uint32_t cross_step = ((tl - tr - bl + br) << 8) >> 6;

    for (int y = Y; y < Y + 8; y++) {
        uint32_t value = left;
        for (int x = X; x < X + 8; x++) {
            // Stepping before the store means column X + 7 of the first row gets tr exactly, and
            // the corner at X is overwritten by tl plus one step.
            value += right_step;
            g.cell[x][y].*component = (uint16_t)(value >> 8);
        }
        left += down_step;
        right_step += cross_step;
    }
}

void interpolate_component(first_grid &g, uint16_t tex_coord::*component)
{
    // Blocks must go rightwards and downwards: each overwrites its own top left corner, which the
    // blocks to its left and above still need as cast.
    for (int Y = 0; Y < VIEW_HEIGHT; Y += 8)
        for (int X = 0; X < VIEW_WIDTH; X += 8)
            interpolate_block(g, X, Y, component);
}

void compose_frame(const first_grid &g, uint8_t *const *rows)
{
    for (int y = 0; y < VIEW_HEIGHT; y++) {
        uint8_t *row = rows[y];
        for (int x = 0; x < VIEW_WIDTH; x++)
            row[x] = texel(g.cell[x][y]);
    }
}

} // namespace

void draw_frame(scene_id s, const camera &cam, uint8_t *const *rows, bool thumbnail)
{
    // The cast must refill the grid first, since interpolation destroyed the last frame's corners.
    // The thumbnail comes last and samples the interpolated grid, not rows, so its own writes
    // cannot disturb it.
    cast(s, cam, grid);
    interpolate_component(grid, &tex_coord::u);
    interpolate_component(grid, &tex_coord::v);
    compose_frame(grid, rows);
    if (thumbnail)
        for (int y = 0; y < VIEW_HEIGHT; y += LATTICE_STEP)
            for (int x = 0; x < VIEW_WIDTH; x += LATTICE_STEP)
                rows[y / LATTICE_STEP][x / LATTICE_STEP] = texel(grid.cell[x][y]);
}

} // namespace first_loops
