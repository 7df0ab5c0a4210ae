// The split casts on 1 thread against more: the exact view (every pixel's
// own ray, the exact and error views' cost) along each scene's camera
// path, on a pool of N workers.  After the run the medians are set against
// each other: how many times faster 4 workers cast than 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "cli/vector_setting.h"
#include "core/camera.h"
#include "core/frame_loop.h"
#include "core/raylattice.h"
#include "core/run_state.h"
#include "core/scenes/exact_view.h"
#include "threads/worker_pool.h"
#include "median_reporter.h"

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

const int WORKER_COUNTS[] = {1, 2, 4, 8};

run_state run;

void start_path(const scene_path &path)
{
    start_run(run);
    apply_keys(run, path.start_keys);
    run.speed = (uint8_t)path.speed;
    for (int n = 0; n < path.lead_in_frames; n++)
        step_camera(run.cam, run.speed);
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct pool_deleter {
    void operator()(worker_pool *pool) const { stop_pool(pool); }
};

// The exact view cast alone, on the pool: only the cast is timed, by the
// wall clock, as the frame waits for it.
void exact_view(benchmark::State &st, const scene_path &path, int workers)
{
    std::unique_ptr<worker_pool, pool_deleter> pool(start_pool(workers));
    if (!pool) {
        st.SkipWithError("cannot start the threads");
        return;
    }
    const part_runner runner = pool_runner(pool.get());
    start_path(path);
    int frames = 0;
    for (auto _ : st) {
        step_camera(run.cam, run.speed);
        const auto t = std::chrono::steady_clock::now();
        cast_exact_view(*run.scene, run.cam, run.grids.exact, runner);
        st.SetIterationTime(seconds_since(t));
        benchmark::DoNotOptimize(run.grids.exact);
        if (++frames == PATH_FRAMES) {
            start_path(path);
            frames = 0;
        }
    }
}

uint8_t frame[VIEW_HEIGHT][VIEW_WIDTH];
uint8_t *frame_rows[VIEW_HEIGHT];

// The whole frame of a view as the demo draws it, step_frame on the pool:
// the lattice cast and fill, the exact view where the view needs it, the
// composition and the thumbnail.
void view_frame(benchmark::State &st, const scene_path &path, int view, int workers)
{
    std::unique_ptr<worker_pool, pool_deleter> pool(start_pool(workers));
    if (!pool) {
        st.SkipWithError("cannot start the threads");
        return;
    }
    for (int y = 0; y < VIEW_HEIGHT; y++)
        frame_rows[y] = frame[y];
    start_path(path);
    int frames = 0;
    for (auto _ : st) {
        run.view = view;
        run.runner = pool_runner(pool.get());
        step_frame(run, frame_rows);
        benchmark::DoNotOptimize(frame);
        if (++frames == PATH_FRAMES) {
            start_path(path);
            frames = 0;
        }
    }
}

const char *const VIEW_NAMES[VIEW_COUNT] = {"lattice", "exact", "error"};

std::string bench_name(const char *kind, const scene_path &path, int workers)
{
    return std::string(kind) + "/" + path.name + "/threads:" + std::to_string(workers);
}

std::string exact_view_name(const scene_path &path, int workers)
{
    return bench_name("exact_view", path, workers);
}

std::string frame_name(int view, const scene_path &path, int workers)
{
    return bench_name((std::string("frame/") + VIEW_NAMES[view]).c_str(), path, workers);
}

void register_benchmarks()
{
    for (const scene_path &path : paths)
        for (int workers : WORKER_COUNTS)
            benchmark::RegisterBenchmark(exact_view_name(path, workers).c_str(), exact_view, path, workers)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
    for (int view : {VIEW_EXACT, VIEW_ERROR})
        for (const scene_path &path : paths)
            for (int workers : WORKER_COUNTS)
                benchmark::RegisterBenchmark(frame_name(view, path, workers).c_str(), view_frame, path, view,
                                             workers)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
}

// One line of ratios: the time on 1 worker over the time on N; against
// the target of 3 on 4 where one is given.
template <class Name>
void print_speed_ups(const std::map<std::string, double> &ns, const char *what, const scene_path &path, Name name,
                     bool target)
{
    const std::string one = name(path, 1);
    if (!ns.count(one))
        return;
    std::printf("  %-17s %-15s", what, path.name);
    for (int workers : WORKER_COUNTS) {
        const std::string n = name(path, workers);
        if (workers > 1 && ns.count(n))
            std::printf("  %d: %5.2fx", workers, ns.at(one) / ns.at(n));
    }
    const std::string four = name(path, 4);
    if (target && ns.count(four)) {
        const double ratio = ns.at(one) / ns.at(four);
        std::printf("  (4: >= 3x)  %s", ratio >= 3 ? "met" : "MISSED");
    }
    std::printf("\n");
}

void print_ratios(const std::map<std::string, double> &ns)
{
    std::printf("\nratios of medians, 1 thread / N threads (target in brackets)\n");
    for (const scene_path &path : paths)
        print_speed_ups(ns, "exact view cast", path, exact_view_name, true);
    for (int view : {VIEW_EXACT, VIEW_ERROR})
        for (const scene_path &path : paths)
            print_speed_ups(ns, view == VIEW_EXACT ? "exact view frame" : "error view frame", path,
                            [view](const scene_path &p, int workers) { return frame_name(view, p, workers); },
                            false);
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
