// raylattice-record: runs the demo's frame loop without a display, from
// the demo's initial state, with the keys taken from a script instead of
// the keyboard, and writes the frames the demo would have shown as an
// animated GIF, a PNG still or raw colour indices.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cli/printable_arg.h"
#include "cli/usage_error.h"
#include "cli/vector_setting.h"
#include "core/composition.h"
#include "core/frame_figures.h"
#include "core/frame_loop.h"
#include "record/gif_output.h"
#include "record/key_script.h"
#include "record/output_file.h"
#include "record/picture.h"
#include "record/picture_files.h"
#include "record/png_output.h"
#include "core/quality.h"
#include "core/scenes/scene_table.h"
#include "record/raw_output.h"
#include "record/record_options.h"
#include "record/signal_cleanup.h"
#include "core/views.h"
#include "threads/worker_pool.h"

// Below this many frames a recording is over too soon to need a progress line.
static const int PROGRESS_FROM = 500;

static output_file picture_file, raw_file;
static int picture_fd = -1;
static bool show_progress;

[[noreturn]] static void fail(const std::string &message, int status = EXIT_RUN_FAILED)
{
    gif_abandon();
    raw_abandon();
    discard_output(picture_file);
    discard_output(raw_file);
    if (show_progress)
        fputc('\n', stderr);
    fprintf(stderr, "raylattice-record: %s\n", message.c_str());
    exit(status);
}

static void check(bool ok, const std::string &error)
{
    if (!ok)
        fail(error);
}

// A bad command line found once the options are read.
[[noreturn]] static void fail_usage(const std::string &problem)
{
    fail(usage_error(problem), EXIT_USAGE);
}

// Whatever went to stdout must have arrived; a closed stdout that was
// never written to is no error.
static void finish_stdout()
{
    const bool written = fflush(stdout) == 0 && !ferror(stdout);
    const int cause = errno;
    if (!written) {
        fprintf(stderr, "raylattice-record: cannot write the standard output: %s\n", strerror(cause));
        exit(EXIT_RUN_FAILED);
    }
}

// A build without the picture writers says so before anything else.
static void check_picture_files()
{
    if (options.output && !picture_files_built())
        fail_usage("-o " + printable_arg(options.output) + ": this build writes no GIF or PNG files, only --raw");
}

// The frames the run shows: up to --frames, or fewer when ESC ends it.
static int plan_recording()
{
    std::string error;
    if (!parse_key_script(options.keys, error))
        fail_usage(error);
    const int frames = frames_until_esc(requested_frames());
    if (options.output_kind == OUTPUT_PNG && options.still_frame >= frames)
        fail_usage("--frame " + std::to_string(options.still_frame) +
             " is outside the recording, which has frames 0 to " + std::to_string(frames - 1));
    if (options.from >= frames)
        fail_usage("--from " + std::to_string(options.from) +
             " is outside the recording, which has frames 0 to " + std::to_string(frames - 1));
    return frames;
}

static bool kept(int frame)
{
    return frame >= options.from && (frame - options.from) % options.every == 0;
}

// Every output path is checked before the first frame is cast, so a bad
// one costs nothing and leaves nothing.
static void check_outputs(int frames)
{
    std::string error;
    if (options.output)
        check(check_output(picture_file, "-o", options.output, error), error);
    if (options.raw)
        check(check_output(raw_file, "--raw", options.raw, error), error);
    if (options.output && options.raw && same_output(picture_file, raw_file))
        fail_usage("-o and --raw name the same file");
    for (const output_file *file : {&picture_file, &raw_file})
        if (figures_wanted() && file->to_stdout)
            fail_usage(file->name + " is the standard output, where " +
                       (options.quality ? "--quality" : "--quality-frames") + " writes its figures");
    if (options.raw) {
        const unsigned long long kept_frames = (frames - options.from + options.every - 1) / options.every;
        check(check_room(raw_file, kept_frames * frame_bytes(), error), error);
    }
}

static void open_outputs()
{
    std::string error;
    if (options.output) {
        picture_fd = open_output(picture_file, error);
        check(picture_fd >= 0, error);
        if (options.output_kind == OUTPUT_GIF)
            check(gif_begin(picture_fd, picture_file.name, error), error);
    }
    if (options.raw) {
        const int fd = open_output(raw_file, error);
        check(fd >= 0, error);
        check(raw_begin(fd, raw_file.name, error), error);
    }
}

// Whether an output keeps the frame, or the figures count it: a frame
// nobody keeps is only stepped, never cast.
static bool drawn(int frame)
{
    return figures_wanted() || (options.output_kind == OUTPUT_GIF && kept(frame)) ||
           (options.output_kind == OUTPUT_PNG && frame == options.still_frame) || (options.raw && kept(frame));
}

static void keep_frame(int frame, int view)
{
    std::string error;
    set_picture_view(view);
    if (options.output_kind == OUTPUT_GIF && kept(frame))
        check(gif_add_frame(error), error);
    if (options.output_kind == OUTPUT_PNG && frame == options.still_frame)
        check(write_png(picture_fd, picture_file.name, error), error);
    if (options.raw && kept(frame))
        check(raw_add_frame(error), error);
}

// Every 100 frames drawn, and every 100,000 frames only stepped, which go
// by a thousand times faster.
static void report_progress(int frame, int frames, bool was_drawn)
{
    if (show_progress && frame % (was_drawn ? 100 : 100000) == 0)
        fprintf(stderr, "\rraylattice-record: frame %d of %d", frame, frames);
}

// --quality: the figures of each scene, indexed by its scene_id, and the
// rays its frames cast.
static quality_totals scene_quality[SCENE_COUNT];
static int64_t scene_rays[SCENE_COUNT];

// The frame just cast counts for the scene whose caster drew it, against
// the grid as the interpolation left it.
static void add_quality(const run_state &run, long rays)
{
    const scene_id scene = run.scene->id;
    add_quality_frame(scene_quality[scene], run.grids.lattice, run.grids.exact);
    scene_rays[scene] += rays;
}

// --quality-frames: the line of the frame just cast, at once, so that a
// long recording can be followed as it goes.
static void print_frame_quality(const run_state &run, int frame, long rays)
{
    static quality_totals frame_counts;
    frame_figures figures;
    measure_frame(figures, frame_counts, run, frame, rays);
    char line[200];
    frame_quality_line(figures, line, sizeof line);
    printf("%s\n", line);
}

// One line per scene cast, in the order tunnel, sphere, planes; the sharp
// fill's line ends with the mean rays a frame, rounded to the nearest.
static void print_quality()
{
    for (const scene_def &scene : scene_table) {
        const quality_totals &q = scene_quality[scene.id];
        if (!q.frames)
            continue;
        std::string line = quality_line(scene.name, q);
        if (options.fill == FILL_SHARP)
            line += " rays=" + std::to_string((scene_rays[scene.id] + q.frames / 2) / q.frames);
        printf("%s\n", line.c_str());
    }
}

// The demo's frame loop, with the script in place of the keyboard and the
// kept frames in place of the blit.  The exact view is cast only when the
// view or the figures need it, and a frame only when something keeps it.
static void record(int frames, const part_runner &runner)
{
    static run_state run;
    // The pictures keep the size of --resolution: a script's F7 has no
    // other to go to.
    start_run(run, options.resolution);
    run.min_resolution = options.resolution;
    set_shape(run, options.resolution, options.step);
    run.runner = runner;
    run.view = options.view;
    run.fill = options.fill;
    run.threshold = options.refine;
    run.exact_every_frame = figures_wanted();
    bool done = false;
    for (int frame = 0; frame < frames && !done; frame++) {
        const bool draw = drawn(frame);
        if (draw) {
            const long rays = step_frame(run, frame_rows.data());
            if (options.quality)
                add_quality(run, rays);
            if (options.quality_frames)
                print_frame_quality(run, frame, rays);
            keep_frame(frame, run.view);
        } else {
            skip_frame(run);
        }
        report_progress(frame, frames, draw);
        done = apply_keys(run, keys_at(frame)).end;
    }
}

// Every output is complete before any is renamed into place: a failure
// in one leaves neither.
static void close_outputs()
{
    std::string error;
    if (options.output_kind == OUTPUT_GIF)
        check(gif_end(error), error);
    if (options.raw)
        check(raw_end(error), error);
    if (options.output)
        check(commit_output(picture_file, error), error);
    if (options.raw)
        check(commit_output(raw_file, error), error);
}

int main(int argc, char **argv)
{
    std::string error;
    if (!parse_options(argc, argv, error))
        fail(error, EXIT_USAGE);
    if (options.help || options.version) {
        if (options.help)
            print_usage(stdout);
        else
            print_version(stdout);
        finish_stdout();
        return 0;
    }
    check_picture_files();
    apply_vector_setting();
    const int frames = plan_recording();
    check_outputs(frames);
    set_up_frame();
    // The workers start before any output is opened, so that a pool that
    // cannot start leaves nothing behind to clean up.
    const int threads = options.threads ? options.threads : default_workers();
    worker_pool *pool = start_pool(threads);
    check(pool != nullptr, "cannot start " + std::to_string(threads) + " threads");
    remove_temp_files_on_signal();
    open_outputs();
    show_progress = frames >= PROGRESS_FROM && isatty(STDERR_FILENO);
    record(frames, pool_runner(pool));
    stop_pool(pool);
    if (show_progress)
        fputs("\r\033[K", stderr);
    show_progress = false;
    close_outputs();
    if (options.quality)
        print_quality();
    finish_stdout();
    return 0;
}
