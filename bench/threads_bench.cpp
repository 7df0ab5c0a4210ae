// The split work on 1 thread against more: the exact view's cast (every
// pixel's own ray, the exact and error views' cost) and the whole frames of
// those views, along each scene's camera path, at resolution 1 and 4, on a
// pool of N workers.  After the run the medians are set against each
// other: how many times faster N workers draw than 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/vector_setting.h"
#include "core/camera.h"
#include "core/frame_loop.h"
#include "core/raylattice.h"
#include "core/run_state.h"
#include "core/scenes/exact_view.h"
#include "median_reporter.h"
#include "threads/worker_pool.h"

namespace {

const int PATH_FRAMES = 2048;

// A scene's path: the key that chooses it, the speed, and the frames run
// untimed before the first timed one.
struct scene_path {
    const char *name;
    key_mask start_keys;
    int speed;
    int lead_in_frames;
};

const scene_path paths[] = {
    {"tunnel", 0, 15, 0},
    {"sphere_inside", KEY_BIT_F2, 0, 0},
    // At speed 2 the camera is outside the sphere from frame 300 on.
    {"sphere_outside", KEY_BIT_F2, 2, 350},
    {"planes", KEY_BIT_F3, 15, 0},
};

const int RESOLUTIONS[] = {1, 4};
// The lattice view, whose cast is split from 4,096 rays on, at the
// resolution the live demo fills a 1920 x 1200 screen with.
const int LATTICE_RESOLUTION = 6;
const int CAST_WORKERS[] = {1, 2, 4, 8};
const int FRAME_WORKERS[] = {1, 4};
// The ratio held to its target: 4 workers against 1 at this resolution.
const int TARGET_RESOLUTION = 4;

run_state run;
std::vector<uint8_t> frame;
std::vector<uint8_t *> frame_rows;

void start_path(const scene_path &path, int resolution)
{
    start_run(run, resolution);
    set_shape(run, resolution, LATTICE_STEP);
    apply_keys(run, path.start_keys);
    run.speed = (uint8_t)path.speed;
    for (int n = 0; n < path.lead_in_frames; n++)
        step_camera(run.cam, run.speed);
}

void next_frame(const scene_path &path, int resolution, int &frames)
{
    if (++frames == PATH_FRAMES) {
        start_path(path, resolution);
        frames = 0;
    }
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct pool_deleter {
    void operator()(worker_pool *pool) const { stop_pool(pool); }
};
typedef std::unique_ptr<worker_pool, pool_deleter> pool_handle;

// What one benchmark runs: a scene's path at a resolution on N workers.
struct bench_case {
    const scene_path *path;
    int resolution, workers;
};

// The exact view cast alone, on the pool: only the cast is timed, by the
// wall clock, as the frame waits for it.
void exact_view(benchmark::State &st, bench_case c)
{
    pool_handle pool(start_pool(c.workers));
    if (!pool) {
        st.SkipWithError("cannot start the threads");
        return;
    }
    const part_runner runner = pool_runner(pool.get());
    start_path(*c.path, c.resolution);
    int frames = 0;
    for (auto _ : st) {
        step_camera(run.cam, run.speed);
        const auto t = std::chrono::steady_clock::now();
        cast_exact_view(*run.scene, run.cam, run.grids.exact, runner);
        st.SetIterationTime(seconds_since(t));
        benchmark::DoNotOptimize(run.grids.exact);
        next_frame(*c.path, c.resolution, frames);
    }
}

// The whole frame of a view as the demo draws it, step_frame on the pool:
// the lattice cast and fill, the exact view, the composition and the
// thumbnail.
void view_frame(benchmark::State &st, bench_case c, int view, int fill)
{
    pool_handle pool(start_pool(c.workers));
    if (!pool) {
        st.SkipWithError("cannot start the threads");
        return;
    }
    start_path(*c.path, c.resolution);
    frame.assign((size_t)run.shape.width * run.shape.height, 0);
    frame_rows.resize((size_t)run.shape.height);
    for (int y = 0; y < run.shape.height; y++)
        frame_rows[(size_t)y] = frame.data() + (size_t)y * run.shape.width;
    int frames = 0;
    for (auto _ : st) {
        run.view = view;
        run.fill = fill;
        run.runner = pool_runner(pool.get());
        step_frame(run, frame_rows.data());
        benchmark::DoNotOptimize(frame.data());
        next_frame(*c.path, c.resolution, frames);
    }
}

const char *const VIEW_NAMES[VIEW_COUNT] = {"lattice", "exact", "error"};

std::string bench_name(const std::string &kind, const scene_path &path, int resolution, int workers)
{
    return kind + "/" + path.name + "/K:" + std::to_string(resolution) + "/threads:" + std::to_string(workers);
}

std::string cast_name(const scene_path &path, int resolution, int workers)
{
    return bench_name("exact_view_cast", path, resolution, workers);
}

std::string frame_name(int view, const scene_path &path, int resolution, int workers)
{
    return bench_name(std::string("frame/") + VIEW_NAMES[view], path, resolution, workers);
}

std::string sharp_name(const scene_path &path, int resolution, int workers)
{
    return bench_name("frame/lattice_sharp", path, resolution, workers);
}

bool framed(const scene_path &path)
{
    return path.name == paths[0].name || path.name == paths[3].name;
}

void register_benchmarks()
{
    for (int resolution : RESOLUTIONS)
        for (const scene_path &path : paths)
            for (int workers : CAST_WORKERS)
                benchmark::RegisterBenchmark(cast_name(path, resolution, workers).c_str(), exact_view,
                                             bench_case{&path, resolution, workers})
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
    for (const scene_path &path : paths)
        for (int workers : FRAME_WORKERS)
            if (framed(path))
                benchmark::RegisterBenchmark(frame_name(VIEW_LATTICE, path, LATTICE_RESOLUTION, workers).c_str(),
                                             view_frame, bench_case{&path, LATTICE_RESOLUTION, workers},
                                             VIEW_LATTICE, (int)FILL_DEMO)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
    // The lattice view with the sharp fill at its default threshold, its
    // bands refined side by side.
    for (const scene_path &path : paths)
        for (int workers : FRAME_WORKERS)
            if (framed(path))
                benchmark::RegisterBenchmark(sharp_name(path, LATTICE_RESOLUTION, workers).c_str(), view_frame,
                                             bench_case{&path, LATTICE_RESOLUTION, workers}, VIEW_LATTICE,
                                             (int)FILL_SHARP)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
    // The whole frames in the tunnel and the planes.
    for (int resolution : RESOLUTIONS)
        for (int view : {VIEW_EXACT, VIEW_ERROR})
            for (const scene_path &path : paths)
                for (int workers : FRAME_WORKERS)
                    if (framed(path))
                        benchmark::RegisterBenchmark(frame_name(view, path, resolution, workers).c_str(),
                                                     view_frame, bench_case{&path, resolution, workers}, view,
                                                     (int)FILL_DEMO)
                            ->UseRealTime()
                            ->Unit(benchmark::kMicrosecond);
}

// One line of ratios: the time on 1 worker over the time on N; at the
// target's resolution, against the target of 3 on 4.
template <class Name>
void print_speed_ups(const std::map<std::string, double> &ns, const std::string &what, const scene_path &path,
                     int resolution, Name name)
{
    const std::string one = name(path, resolution, 1);
    if (!ns.count(one))
        return;
    std::printf("  %-18s K %-2d %-15s", what.c_str(), resolution, path.name);
    for (int workers : CAST_WORKERS) {
        const std::string n = name(path, resolution, workers);
        if (workers > 1 && ns.count(n))
            std::printf("  %d: %5.2fx", workers, ns.at(one) / ns.at(n));
    }
    const std::string four = name(path, resolution, 4);
    if (resolution == TARGET_RESOLUTION && ns.count(four)) {
        const double ratio = ns.at(one) / ns.at(four);
        std::printf("  (4: >= 3x)  %s", ratio >= 3 ? "met" : "MISSED");
    }
    std::printf("\n");
}

void print_ratios(const std::map<std::string, double> &ns)
{
    std::printf("\nratios of medians, 1 thread / N threads (target in brackets)\n");
    for (int resolution : RESOLUTIONS)
        for (const scene_path &path : paths)
            print_speed_ups(ns, "exact view cast", path, resolution, cast_name);
    for (const scene_path &path : paths)
        print_speed_ups(ns, "lattice view frame", path, LATTICE_RESOLUTION,
                        [](const scene_path &p, int k, int workers) { return frame_name(VIEW_LATTICE, p, k, workers); });
    for (const scene_path &path : paths)
        print_speed_ups(ns, "sharp lattice frame", path, LATTICE_RESOLUTION, sharp_name);
    for (int resolution : RESOLUTIONS)
        for (int view : {VIEW_EXACT, VIEW_ERROR})
            for (const scene_path &path : paths)
                print_speed_ups(ns, std::string(VIEW_NAMES[view]) + " view frame", path, resolution,
                                [view](const scene_path &p, int k, int workers) {
                                    return frame_name(view, p, k, workers);
                                });
}

} // namespace

int main(int argc, char **argv)
{
    apply_vector_setting();
    register_benchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_ratios(reporter.median_ns);
    return 0;
}
