// Benchmarks of every stage of a frame, of each scene, and of the two
// baselines the frame is judged against: the same scene cast ray by ray for
// all 64,000 pixels, and a plain copy of the bytes a frame must touch.
//
// Every frame is driven along the real camera path (speed, sway, turning),
// restarted every PATH_FRAMES frames so that runs of any length see the same
// frames.  A stage benchmark runs the whole frame pipeline and times only
// its own stage, so each stage finds the caches as the demo leaves them.
// After the run the medians are set against each other and printed as
// ratios with the targets they are held to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/vector_setting.h"
#include "first_loops.h"
#include "core/camera.h"
#include "core/composition.h"
#include "core/fill_and_compose.h"
#include "core/frame_loop.h"
#include "core/interp/interpolate_grid.h"
#include "core/interp/sharp_fill.h"
#include "core/raylattice.h"
#include "core/scenes/exact_view.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_cast.h"
#include "core/views.h"
#include "median_reporter.h"

namespace {

const int PATH_FRAMES = 2048;

// Where a scene's path starts: the keys pressed once before the first
// frame, then frames run without timing until the camera is in place.
struct scene_path {
    const char *name;
    key_mask start_keys;
    int speed;
    int lead_in_frames;
};

const key_mask NO_KEYS = 0, F2_KEYS = KEY_BIT_F2, F3_KEYS = KEY_BIT_F3;

const scene_path TUNNEL_PATH{"tunnel", NO_KEYS, 15, 0};
// F2 leaves speed 0: the camera sways around the centre of the sphere.
const scene_path SPHERE_INSIDE{"sphere_inside", F2_KEYS, 0, 0};
// At speed 2 the camera leaves the sphere after 300 frames; the path then
// runs from cam_z = 700 to about 4,800, the sphere shrinking ahead of it.
const scene_path SPHERE_OUTSIDE{"sphere_outside", F2_KEYS, 2, 350};
const scene_path PLANES_PATH{"planes", F3_KEYS, 15, 0};

uint8_t frame[VIEW_HEIGHT][VIEW_WIDTH];
uint8_t *frame_rows[VIEW_HEIGHT];

// The run every benchmark draws through, and where it is on its path.
run_state run;

struct path_walker {
    const scene_path *path;
    int frames;
    int fill = FILL_DEMO, threshold = DEFAULT_REFINE;
};

// A run at the start of the path, at resolution K.
void put_on_path(run_state &r, const scene_path &path, int fill, int threshold, int resolution)
{
    start_run(r, resolution);
    set_shape(r, resolution, LATTICE_STEP);
    r.fill = fill;
    r.threshold = threshold;
    apply_keys(r, path.start_keys);
    r.speed = (uint8_t)path.speed;
    for (int n = 0; n < path.lead_in_frames; n++)
        step_camera(r.cam, r.speed);
}

void start_path(path_walker &w)
{
    put_on_path(run, *w.path, w.fill, w.threshold, 1);
    w.frames = 0;
}

void next_frame(path_walker &w)
{
    if (++w.frames == PATH_FRAMES)
        start_path(w);
}

void set_up_frame_buffer()
{
    for (int y = 0; y < VIEW_HEIGHT; y++)
        frame_rows[y] = frame[y];
}

// SEPARATE_DRAW is interpolate_grid, compose_frame and the thumbnail, one
// after the other; FUSED_DRAW the fill fused with the composition and the
// thumbnail, as the demo draws.
enum stage_name { CAST, INTERPOLATE, COMPOSE, SEPARATE_DRAW, FUSED_DRAW, WHOLE_FRAME };

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

typedef void fused_fill(coord_grid &g, uint8_t *const *rows);

// The demo's frame without the present, stage by stage; only the named
// stage is timed.  The separate stages run interpolate_grid and
// compose_grid, the others the fused fill given (the one the demo takes
// unless a version is named); the thumbnail follows either.
void run_pipeline(benchmark::State &st, const scene_path &path, stage_name timed,
                  fused_fill *fill)
{
    set_up_frame_buffer();
    path_walker w{&path, 0};
    start_path(w);
    coord_grid &grid = run.grids.lattice;
    const bool separate = timed == INTERPOLATE || timed == COMPOSE || timed == SEPARATE_DRAW;
    for (auto _ : st) {
        using clock = std::chrono::steady_clock;
        double seconds = 0;
        clock::time_point t = clock::now();
        step_camera(run.cam, run.speed);
        if (timed == CAST)
            t = clock::now();
        cast_lattice(*run.scene, run.cam, grid);
        if (timed == CAST)
            seconds = seconds_since(t);
        if (timed == INTERPOLATE || timed == SEPARATE_DRAW || timed == FUSED_DRAW)
            t = clock::now();
        if (separate) {
            interpolate_grid(grid);
            if (timed == INTERPOLATE)
                seconds = seconds_since(t);
            if (timed == COMPOSE)
                t = clock::now();
            compose_grid(grid, frame_rows);
        } else {
            fill(grid, frame_rows);
        }
        if (run.thumbnail)
            draw_thumbnail_of(grid, dots_into(frame_rows));
        if (timed != CAST && timed != INTERPOLATE)
            seconds = seconds_since(t);
        benchmark::DoNotOptimize(frame);
        st.SetIterationTime(seconds);
        next_frame(w);
    }
}

// The camera step and make_view_matrix alone: too short for the clock
// calls of the pipeline, so it is timed by the benchmark's own loop.
void camera_step(benchmark::State &st)
{
    path_walker w{&TUNNEL_PATH, 0};
    start_path(w);
    for (auto _ : st) {
        step_camera(run.cam, run.speed);
        benchmark::DoNotOptimize(run.cam);
        next_frame(w);
    }
}

// The cast alone, by the exact code or the vector cast, of the lattice or
// of every pixel (the exact view): only the cast is timed.  The vector
// runs report the share of rays they left to the exact code.
enum cast_variant { EXACT_LATTICE, VECTOR_LATTICE, EXACT_PIXELS, VECTOR_PIXELS };

void cast_only(benchmark::State &st, const scene_path &path, cast_variant variant)
{
    const bool vector = variant == VECTOR_LATTICE || variant == VECTOR_PIXELS;
    if (vector && !vector_cast::enabled()) {
        st.SkipWithError("no vector cast on this CPU (or RAYLATTICE_VECTOR=off)");
        return;
    }
    const bool lattice = variant == EXACT_LATTICE || variant == VECTOR_LATTICE;
    const pixel_set &pixels = lattice ? LATTICE_PIXELS : VIEW_PIXELS;
    path_walker w{&path, 0};
    start_path(w);
    coord_grid &grid = run.grids.lattice;
    double rays = 0, fallbacks = 0;
    for (auto _ : st) {
        step_camera(run.cam, run.speed);
        const auto t = std::chrono::steady_clock::now();
        const scene_def &scene = *run.scene;
        if (vector)
            fallbacks += scene.cast_vector(run.cam, pixels, grid);
        else
            scene.cast(frame_of(scene, run.cam), pixels, grid);
        st.SetIterationTime(seconds_since(t));
        benchmark::DoNotOptimize(grid);
        rays += pixels.x_count * pixels.y_count;
        next_frame(w);
    }
    if (vector)
        st.counters["fallback_%"] = 100.0 * fallbacks / rays;
}

void per_pixel_frame(benchmark::State &st, const scene_path &path)
{
    set_up_frame_buffer();
    path_walker w{&path, 0};
    start_path(w);
    for (auto _ : st) {
        step_camera(run.cam, run.speed);
        // The baseline of the lattice: the exact view, the same surface
        // test and the same view ray for every one of the 64,000 pixels,
        // then the same composition.
        cast_exact_view(*run.scene, run.cam, run.grids.lattice);
        compose_grid(run.grids.lattice, frame_rows);
        if (run.thumbnail)
            draw_thumbnail_of(run.grids.lattice, dots_into(frame_rows));
        benchmark::DoNotOptimize(frame);
        next_frame(w);
    }
}

// The yardstick of the whole frame: the first version's loops
// (first_loops.cpp) from the camera step to the thumbnail, timed as
// frame/<scene> is.  Before the timing they must have drawn the demo's own
// frames for a stretch of the path, or the run reports an error.
const int CHECKED_FRAMES = 256;

bool first_loops_draw_demo_frames(const scene_path &path)
{
    static uint8_t first[VIEW_HEIGHT][VIEW_WIDTH];
    uint8_t *first_rows[VIEW_HEIGHT];
    for (int y = 0; y < VIEW_HEIGHT; y++)
        first_rows[y] = first[y];
    path_walker w{&path, 0};
    start_path(w);
    for (int n = 0; n < CHECKED_FRAMES; n++) {
        step_frame(run, frame_rows);
        first_loops::draw_frame(run.scene->id, run.cam, first_rows, run.thumbnail);
        if (std::memcmp(first, frame, sizeof frame) != 0)
            return false;
        next_frame(w);
    }
    return true;
}

// The ratio of each run of first_loops/<scene>: its frames against the
// demo's own, drawn in turn from the same cameras.  The machine's other
// work slows the two kinds of code unequally (the x87's loops more), so
// the medians of two benchmarks run minutes apart may set a quiet spell
// against a busy one; frames in turn share it.
std::map<std::string, std::vector<double>> first_loops_ratios;

// Each frame is drawn twice from one camera step: by the first version's
// loops, timed as the benchmark's time, and as frame/<scene> draws it.
void first_loops_frame(benchmark::State &st, const scene_path &path)
{
    set_up_frame_buffer();
    if (!first_loops_draw_demo_frames(path)) {
        st.SkipWithError("the first version's loops draw other frames than the demo");
        return;
    }
    path_walker w{&path, 0};
    start_path(w);
    double first_seconds = 0, demo_seconds = 0;
    for (auto _ : st) {
        auto t = std::chrono::steady_clock::now();
        step_camera(run.cam, run.speed);
        const double step = seconds_since(t);
        t = std::chrono::steady_clock::now();
        first_loops::draw_frame(run.scene->id, run.cam, frame_rows, run.thumbnail);
        const double first = step + seconds_since(t);
        benchmark::DoNotOptimize(frame);
        t = std::chrono::steady_clock::now();
        cast_lattice(*run.scene, run.cam, run.grids.lattice);
        fill_and_compose(run.grids.lattice, frame_rows);
        if (run.thumbnail)
            draw_thumbnail_of(run.grids.lattice, dots_into(frame_rows));
        demo_seconds += step + seconds_since(t);
        benchmark::DoNotOptimize(frame);
        first_seconds += first;
        st.SetIterationTime(first);
        next_frame(w);
    }
    st.counters["demo_us"] = benchmark::Counter(demo_seconds * 1e6, benchmark::Counter::kAvgIterations);
    if (demo_seconds > 0)
        first_loops_ratios[path.name].push_back(first_seconds / demo_seconds);
}

double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The whole frame with the given fill: the camera step, the caster and the
// interpolation or the sharp fill at the given threshold, the composition
// and the thumbnail.  Run for exactly one pass of the camera path, so the
// fills are set against each other over the same frames (the sharp fill's
// cost depends on the frame: from outside the sphere it falls as the
// camera draws away).  The rays cast are reported per frame.
void fill_frame(benchmark::State &st, const scene_path &path, int fill, int threshold)
{
    set_up_frame_buffer();
    path_walker w{&path, 0, fill, threshold};
    start_path(w);
    double rays = 0;
    for (auto _ : st) {
        // The frame as the demo draws it: with the demo's fill, the fill
        // and the composition in one pass.
        rays += (double)step_frame(run, frame_rows);
        benchmark::DoNotOptimize(frame);
        next_frame(w);
    }
    st.counters["rays"] = benchmark::Counter(rays, benchmark::Counter::kAvgIterations);
}

// The frame as the demo draws it at resolution K — the lattice view, the
// demo's fill, the thumbnail, one thread — in a run and a frame buffer of
// its own, for the cost per pixel at K against K = 1.
enum { LARGEST_BENCH_RESOLUTION = 6 };
run_state shaped_run;
std::vector<uint8_t> shaped_pixels;
std::vector<uint8_t *> shaped_rows;

void frame_at_resolution(benchmark::State &st, const scene_path &path, int resolution)
{
    const frame_shape shape = make_shape(resolution, LATTICE_STEP);
    shaped_pixels.assign((size_t)shape.width * shape.height, 0);
    shaped_rows.resize(shape.height);
    for (int y = 0; y < shape.height; y++)
        shaped_rows[y] = shaped_pixels.data() + (size_t)y * shape.width;
    put_on_path(shaped_run, path, FILL_DEMO, DEFAULT_REFINE, resolution);
    int frames = 0;
    for (auto _ : st) {
        step_frame(shaped_run, shaped_rows.data());
        benchmark::DoNotOptimize(shaped_pixels.data());
        if (++frames == PATH_FRAMES) {
            put_on_path(shaped_run, path, FILL_DEMO, DEFAULT_REFINE, resolution);
            frames = 0;
        }
    }
    st.counters["pixels"] = benchmark::Counter((double)shape.width * shape.height,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

// The bytes a frame cannot avoid: the 320 x 201 grid cells the
// interpolation writes (row 200 included: the composition's columns span
// it), read back once as the composition reads them, and the 64,000-byte
// frame written.  Plain fills and a plain read, as fast as the library's
// memset and a vectorised loop go.
const size_t GRID_BYTES = VIEW_WIDTH * GRID_ROWS * sizeof(tex_coord);

void memory_floor(benchmark::State &st)
{
    tex_coord *const grid = run.grids.lattice.cell.values.data();
    uint8_t fill = 0;
    for (auto _ : st) {
        std::memset(grid, fill, GRID_BYTES);
        benchmark::ClobberMemory();
        const uint64_t *cells = reinterpret_cast<const uint64_t *>(grid);
        uint64_t sum = 0;
        for (size_t i = 0; i < GRID_BYTES / 8; i++)
            sum ^= cells[i];
        benchmark::DoNotOptimize(sum);
        std::memset(frame, fill++, sizeof frame);
        benchmark::ClobberMemory();
    }
}

void register_benchmarks()
{
    benchmark::RegisterBenchmark("camera_step", camera_step);
    struct timed_stage {
        const char *name;
        const scene_path *path;
        stage_name stage;
    };
    const timed_stage stages[] = {
        {"cast_tunnel", &TUNNEL_PATH, CAST},
        {"cast_sphere/inside", &SPHERE_INSIDE, CAST},
        {"cast_sphere/outside", &SPHERE_OUTSIDE, CAST},
        {"cast_planes", &PLANES_PATH, CAST},
        {"interpolate_grid", &TUNNEL_PATH, INTERPOLATE},
        {"compose_and_thumbnail", &TUNNEL_PATH, COMPOSE},
        {"interpolate_compose_thumbnail/separate", &TUNNEL_PATH, SEPARATE_DRAW},
        {"interpolate_compose_thumbnail", &TUNNEL_PATH, FUSED_DRAW},
        {"frame/tunnel", &TUNNEL_PATH, WHOLE_FRAME},
        {"frame/sphere_inside", &SPHERE_INSIDE, WHOLE_FRAME},
        {"frame/sphere_outside", &SPHERE_OUTSIDE, WHOLE_FRAME},
        {"frame/planes", &PLANES_PATH, WHOLE_FRAME},
    };
    for (const timed_stage &s : stages)
        benchmark::RegisterBenchmark(s.name, run_pipeline, *s.path, s.stage,
                                     static_cast<fused_fill *>(fill_and_compose))
            ->UseManualTime();
    const scene_path *baselines[] = {&TUNNEL_PATH, &SPHERE_INSIDE, &SPHERE_OUTSIDE, &PLANES_PATH};
    for (const scene_path *p : baselines)
        benchmark::RegisterBenchmark((std::string("per_pixel/") + p->name).c_str(),
                                     per_pixel_frame, *p);
    for (const scene_path *p : baselines)
        benchmark::RegisterBenchmark((std::string("first_loops/") + p->name).c_str(), first_loops_frame, *p)
            ->UseManualTime();
    benchmark::RegisterBenchmark("memory_floor", memory_floor);
    struct cast_kind {
        const char *name;
        cast_variant variant;
    };
    const cast_kind casts[] = {{"cast_exact/", EXACT_LATTICE},
                               {"cast_vector/", VECTOR_LATTICE},
                               {"view_exact/", EXACT_PIXELS},
                               {"view_vector/", VECTOR_PIXELS}};
    for (const cast_kind &c : casts)
        for (const scene_path *p : baselines)
            benchmark::RegisterBenchmark((std::string(c.name) + p->name).c_str(), cast_only, *p, c.variant)
                ->UseManualTime();
    struct fill_run {
        const char *name;
        int fill, threshold;
    };
    const fill_run fills[] = {{"fill_frame/demo/", FILL_DEMO, DEFAULT_REFINE},
                              {"fill_frame/sharp/", FILL_SHARP, DEFAULT_REFINE},
                              {"fill_frame/sharp_none/", FILL_SHARP, REFINE_NONE}};
    for (const scene_path *p : baselines)
        for (int k : {1, (int)LARGEST_BENCH_RESOLUTION})
            benchmark::RegisterBenchmark(("resolution_frame/K" + std::to_string(k) + "/" + p->name).c_str(),
                                         frame_at_resolution, *p, k)
                ->Unit(benchmark::kMicrosecond);
    for (const scene_path *p : baselines)
        for (const fill_run &f : fills)
            benchmark::RegisterBenchmark((std::string(f.name) + p->name).c_str(), fill_frame, *p, f.fill,
                                         f.threshold)
                ->Iterations(PATH_FRAMES)
                ->Unit(benchmark::kMicrosecond);
}

// One line per target: the measured ratio, the target, and whether it holds.
void print_ratios(const std::map<std::string, double> &ns)
{
    auto known = [&ns](const std::string &name) { return ns.count(name) != 0; };
    std::printf("\nratios of medians (target in brackets)\n");
    const char *scenes[] = {"tunnel", "sphere_inside", "sphere_outside", "planes"};
    for (const char *scene : scenes) {
        const std::string frame_name = std::string("frame/") + scene;
        const std::string baseline = std::string("per_pixel/") + scene;
        if (!known(frame_name) || !known(baseline))
            continue;
        const double ratio = ns.at(baseline) / ns.at(frame_name);
        std::printf("  per-pixel casting / whole frame, %-15s %7.1fx  (>= 50x)  %s\n", scene, ratio,
                    ratio >= 50 ? "met" : "MISSED");
    }
    // Against the first version's loops, frames in turn (first_loops_frame):
    // 5x is the goal of the planes, whose cast was always cheap beside the
    // fill.  Beside it the ratio of the two benchmarks' medians.
    for (const char *scene : scenes) {
        if (!first_loops_ratios.count(scene))
            continue;
        const double ratio = median_of(first_loops_ratios.at(scene));
        const std::string frame_name = std::string("frame/") + scene;
        const std::string first = std::string("first_loops/") + scene;
        char medians[48] = "";
        if (known(frame_name) && known(first))
            std::snprintf(medians, sizeof medians, "  (medians: %.1fx)", ns.at(first) / ns.at(frame_name));
        if (std::strcmp(scene, "planes") == 0)
            std::printf("  first loops / whole frame, %-15s %13.1fx  (>= 5x)   %s%s\n", scene, ratio,
                        ratio >= 5 ? "met" : "MISSED", medians);
        else
            std::printf("  first loops / whole frame, %-15s %13.1fx%s\n", scene, ratio, medians);
    }
    for (const char *scene : scenes) {
        const std::string demo = std::string("fill_frame/demo/") + scene;
        const std::string sharp = std::string("fill_frame/sharp/") + scene;
        if (!known(demo) || !known(sharp))
            continue;
        const double ratio = ns.at(sharp) / ns.at(demo);
        std::printf("  sharp fill (T %d) / demo fill, whole frame, %-15s %5.1fx  (<= 3x)  %s\n",
                    (int)DEFAULT_REFINE, scene, ratio, ratio <= 3 ? "met" : "MISSED");
    }
    if (known("interpolate_compose_thumbnail") && known("memory_floor")) {
        const double ratio = ns.at("interpolate_compose_thumbnail") / ns.at("memory_floor");
        std::printf("  interpolate + compose + thumbnail / memory floor %7.2fx  (<= 4x)   %s\n", ratio,
                    ratio <= 4 ? "met" : "MISSED");
    }
    const double cast_goals[] = {5, 4, 1.5, 2.5};
    for (int i = 0; i < 4; i++) {
        const std::string exact = std::string("cast_exact/") + scenes[i];
        const std::string vector = std::string("cast_vector/") + scenes[i];
        if (known(exact) && known(vector)) {
            const double ratio = ns.at(exact) / ns.at(vector);
            std::printf("  exact / vector lattice cast, %-15s %7.2fx  (>= %.1fx) %s\n", scenes[i], ratio,
                        cast_goals[i], ratio >= cast_goals[i] ? "met" : "MISSED");
        }
        const std::string view_exact = std::string("view_exact/") + scenes[i];
        const std::string view_vector = std::string("view_vector/") + scenes[i];
        if (known(view_exact) && known(view_vector))
            std::printf("  exact / vector per-pixel view, %-15s %5.2fx\n", scenes[i],
                        ns.at(view_exact) / ns.at(view_vector));
    }
    const std::string largest = "K" + std::to_string((int)LARGEST_BENCH_RESOLUTION);
    for (const char *scene : scenes) {
        const std::string one = std::string("resolution_frame/K1/") + scene;
        const std::string more = "resolution_frame/" + largest + "/" + scene;
        if (!known(one) || !known(more))
            continue;
        const double pixels = (double)LARGEST_BENCH_RESOLUTION * LARGEST_BENCH_RESOLUTION;
        const double ratio = ns.at(more) / pixels / ns.at(one);
        std::printf("  per pixel, resolution %d / 1, lattice view, %-15s %5.2fx  (<= 1x)  %s\n",
                    (int)LARGEST_BENCH_RESOLUTION, scene, ratio, ratio <= 1 ? "met" : "MISSED");
    }
    // The same stages as two passes, for comparison: no target.
    if (known("interpolate_compose_thumbnail/separate") && known("memory_floor"))
        std::printf("  the same in two passes / memory floor            %7.2fx\n",
                    ns.at("interpolate_compose_thumbnail/separate") / ns.at("memory_floor"));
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
