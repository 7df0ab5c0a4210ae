// The vector cast in WebAssembly SIMD128 lanes against the extended casters
// of the same build, run under node (bench/vector-wasm builds and runs it):
// the lattice along each scene's camera path and every pixel of some of its
// views, cell for cell, with the time of each cast and the share of rays
// cast again.  Exits 1 on any cell that differs.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/camera.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_cast.h"

namespace {

struct scene_path {
    const char *name;
    int scene, speed, lead_in;
};

// As frame_bench walks them: at speed 0 the camera sways inside the
// sphere; at speed 2 it leaves the sphere after 300 frames.
const scene_path paths[] = {
    {"tunnel", SCENE_TUNNEL, 15, 0},
    {"sphere_inside", SCENE_SPHERE, 0, 0},
    {"sphere_outside", SCENE_SPHERE, 2, 350},
    {"planes", SCENE_PLANES, 15, 0},
};

const int FRAMES = 512, VIEW_EVERY = 64;

coord_grid got, want;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void exact_cast(int scene, const camera &cam, int step, int columns, int rows, coord_grid &out)
{
    const float k = scene == SCENE_SPHERE ? sphere_k(cam) : tunnel_k(cam);
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < columns; i++) {
            const vec3 d = view_ray(cam, i * step, j * step);
            out.cell[i * step][j * step] = scene == SCENE_SPHERE   ? sphere_surface(cam, d, k)
                                           : scene == SCENE_PLANES ? planes_surface(cam, d)
                                                                   : tunnel_surface(cam, d, k);
        }
}

// FNV-1a over every cell the extended casters gave, to set against a
// native build's: long double is IEEE quad in wasm32, not x87's format.
uint64_t cells_hash = 14695981039346656037u;

long differing(int step, int columns, int rows)
{
    long wrong = 0;
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < columns; i++) {
            const tex_coord a = got.cell[i * step][j * step], b = want.cell[i * step][j * step];
            wrong += a.u != b.u || a.v != b.v;
            cells_hash = (cells_hash ^ ((uint32_t)b.u | (uint32_t)b.v << 16)) * 1099511628211u;
        }
    return wrong;
}

struct timing {
    double vector_s = 0, exact_s = 0;
    long rays = 0, wrong = 0;
    long fallbacks = 0;
};

void cast_both(int scene, const camera &cam, int step, int columns, int rows, timing &t)
{
    auto start = std::chrono::steady_clock::now();
    t.fallbacks += vector_cast::cast_pixels(scene, cam, 0, step, columns, 0, step, rows, got);
    t.vector_s += seconds_since(start);
    start = std::chrono::steady_clock::now();
    exact_cast(scene, cam, step, columns, rows, want);
    t.exact_s += seconds_since(start);
    t.rays += (long)columns * rows;
    t.wrong += differing(step, columns, rows);
}

void report(const char *what, const char *name, const timing &t, int casts)
{
    std::printf("%-8s %-15s vector %9.1f us  extended %9.1f us  ratio %5.2f  cast again %.3f %%  wrong %ld\n", what,
                name, 1e6 * t.vector_s / casts, 1e6 * t.exact_s / casts, t.exact_s / t.vector_s,
                100.0 * (double)t.fallbacks / (double)t.rays, t.wrong);
}

} // namespace

int main()
{
    long wrong = 0;
    for (const scene_path &p : paths) {
        camera cam = start_camera();
        const uint8_t speed = (uint8_t)p.speed;
        for (int f = 0; f < p.lead_in; f++)
            step_camera(cam, speed);
        timing lattice, view;
        for (int f = 0; f < FRAMES; f++) {
            step_camera(cam, speed);
            cast_both(p.scene, cam, LATTICE_STEP, LATTICE_COLUMNS, LATTICE_ROWS, lattice);
            if (f % VIEW_EVERY == 0)
                cast_both(p.scene, cam, 1, VIEW_WIDTH, VIEW_HEIGHT, view);
        }
        report("lattice", p.name, lattice, FRAMES);
        report("view", p.name, view, FRAMES / VIEW_EVERY);
        wrong += lattice.wrong + view.wrong;
    }
    std::printf("hash of the extended casters' cells: %016llx\n", (unsigned long long)cells_hash);
    return wrong ? 1 : 0;
}
