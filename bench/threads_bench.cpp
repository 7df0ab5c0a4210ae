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

std::string exact_view_name(const scene_path &path, int workers)
{
    return std::string("exact_view/") + path.name + "/threads:" + std::to_string(workers);
}

void register_benchmarks()
{
    for (const scene_path &path : paths)
        for (int workers : WORKER_COUNTS)
            benchmark::RegisterBenchmark(exact_view_name(path, workers).c_str(), exact_view, path, workers)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
}

// Keeps the median real time of every benchmark (the single time when it
// ran without repetitions) for the ratios.
class median_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> median_ns;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name;
            const double ns = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median_ns[name] = ns;
            else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                median_ns[name] = ns;
        }
    }
};

void print_ratios(const std::map<std::string, double> &ns)
{
    std::printf("\nratios of medians, 1 thread / N threads (target in brackets)\n");
    for (const scene_path &path : paths) {
        const std::string one = exact_view_name(path, 1);
        if (!ns.count(one))
            continue;
        std::printf("  exact view, %-15s", path.name);
        for (int workers : WORKER_COUNTS) {
            const std::string name = exact_view_name(path, workers);
            if (workers > 1 && ns.count(name))
                std::printf("  %d: %5.2fx", workers, ns.at(one) / ns.at(name));
        }
        const std::string four = exact_view_name(path, 4);
        if (ns.count(four)) {
            const double ratio = ns.at(one) / ns.at(four);
            std::printf("  (4: >= 3x)  %s", ratio >= 3 ? "met" : "MISSED");
        }
        std::printf("\n");
    }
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
