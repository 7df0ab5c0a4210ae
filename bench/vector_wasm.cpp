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
#include "core/scenes/scene_table.h"
#include "core/scenes/vector_cast.h"

namespace {

struct scene_path {
    const char *name;
    const scene_def &scene;
    int speed, lead_in;
};

// As frame_bench walks them: at speed 0 the camera sways inside the
// sphere; at speed 2 it leaves the sphere after 300 frames.
const scene_path paths[] = {
    {"tunnel", TUNNEL, 15, 0},
    {"sphere_inside", SPHERE, 0, 0},
    {"sphere_outside", SPHERE, 2, 350},
    {"planes", PLANES, 15, 0},
};

const int FRAMES = 512, VIEW_EVERY = 64;

coord_grid got, want;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// FNV-1a over every cell the extended casters gave, to set against a
// native build's (in wasm32 ext is the software 80-bit type).
uint64_t cells_hash = 14695981039346656037u;

long differing(const pixel_set &pixels)
{
    long wrong = 0;
    for (int j = 0; j < pixels.y_count; j++)
        for (int i = 0; i < pixels.x_count; i++) {
            const int x = pixels.x_first + i * pixels.x_step, y = pixels.y_first + j * pixels.y_step;
            const tex_coord a = got.cell[x][y], b = want.cell[x][y];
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

void cast_both(const scene_def &scene, const camera &cam, const pixel_set &pixels, timing &t)
{
    auto start = std::chrono::steady_clock::now();
    t.fallbacks += scene.cast_vector(cam, pixels, got);
    t.vector_s += seconds_since(start);
    start = std::chrono::steady_clock::now();
    scene.cast(frame_of(scene, cam), pixels, want);
    t.exact_s += seconds_since(start);
    t.rays += (long)pixels.x_count * pixels.y_count;
    t.wrong += differing(pixels);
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
            cast_both(p.scene, cam, LATTICE_PIXELS, lattice);
            if (f % VIEW_EVERY == 0)
                cast_both(p.scene, cam, VIEW_PIXELS, view);
        }
        report("lattice", p.name, lattice, FRAMES);
        report("view", p.name, view, FRAMES / VIEW_EVERY);
        wrong += lattice.wrong + view.wrong;
    }
    std::printf("hash of the extended casters' cells: %016llx\n", (unsigned long long)cells_hash);
    return wrong ? 1 : 0;
}
