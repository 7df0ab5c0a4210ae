// The workers: every part of a job run exactly once and done when the job
// returns, one pool serving many jobs of any size, a clean stop; and the
// exact view's bands, which cover the view once for any split, giving the
// serial frame on any number of workers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/frame_loop.h"
#include "core/interp/sharp_fill.h"
#include "core/part_runner.h"
#include "core/scenes/exact_view.h"
#include "core/scenes/scene_table.h"
#include "core/scenes/scenes.h"
#include "test_support.h"
#include "threads/worker_pool.h"

namespace {

// Each part adds 1 to its own slot, after enough work that a job
// returning before its parts are done would leave slots at 0.
struct counting_job {
    std::vector<int> runs;
    std::vector<int> seen_parts;
};

void count_part(const void *job, int part, int parts)
{
    counting_job &j = *const_cast<counting_job *>(static_cast<const counting_job *>(job));
    volatile unsigned spin = 0;
    for (int i = 0; i < 2000; i++)
        spin += (unsigned)i;
    j.runs[(size_t)part]++;
    j.seen_parts[(size_t)part] = parts;
}

// Runs a job of `parts` parts through the runner; true when every part ran
// exactly once and was told the job's number of parts.
::testing::AssertionResult every_part_once(const part_runner &runner, int parts)
{
    counting_job job{std::vector<int>((size_t)parts), std::vector<int>((size_t)parts)};
    run_parts(runner, part_job{count_part, &job, parts});
    for (int p = 0; p < parts; p++)
        if (job.runs[(size_t)p] != 1 || job.seen_parts[(size_t)p] != parts)
            return ::testing::AssertionFailure()
                   << "part " << p << " of " << parts << " ran " << job.runs[(size_t)p] << " times";
    return ::testing::AssertionSuccess();
}

// The camera of frame n of a fresh run at speed 15.
camera camera_at_frame(int n)
{
    camera cam = start_camera();
    for (int i = 0; i <= n; i++)
        step_camera(cam, 15);
    return cam;
}

struct pool_deleter {
    void operator()(worker_pool *pool) const { stop_pool(pool); }
};
typedef std::unique_ptr<worker_pool, pool_deleter> pool_handle;

}  // namespace

// Fewer parts than workers, none, one, many; on one pool job after job,
// so that a thread waking late for one job cannot take a part of the next.
TEST(WorkerPool, RunsEveryPartOnceJobAfterJob)
{
    const int part_counts[] = {0, 1, 2, 3, 7, 40, 200};
    for (int workers : {1, 2, 4, 9}) {
        SCOPED_TRACE(workers);
        pool_handle pool(start_pool(workers));
        ASSERT_NE(pool, nullptr);
        const part_runner runner = pool_runner(pool.get());
        EXPECT_EQ(runner.workers, workers);
        for (int round = 0; round < 300; round++)
            for (int parts : part_counts)
                ASSERT_TRUE(every_part_once(runner, parts)) << "round " << round;
    }
}

TEST(WorkerPool, SerialRunnerRunsThePartsInOrder)
{
    struct order_job {
        int next = 0;
        bool in_order = true;
    } job;
    run_parts(SERIAL_RUNNER, part_job{[](const void *j, int part, int) {
                                          order_job &o = *const_cast<order_job *>(static_cast<const order_job *>(j));
                                          o.in_order = o.in_order && part == o.next++;
                                      },
                                      &job, 50});
    EXPECT_EQ(job.next, 50);
    EXPECT_TRUE(job.in_order);
}

// Started and stopped again and again, with and without a job in between;
// every thread joins, or the stop would hang.
TEST(WorkerPool, StopsCleanlyAtAnyTime)
{
    for (int round = 0; round < 50; round++) {
        worker_pool *pool = start_pool(1 + round % 8);
        ASSERT_NE(pool, nullptr);
        if (round % 2) {
            EXPECT_TRUE(every_part_once(pool_runner(pool), 5));
        }
        stop_pool(pool);
    }
    stop_pool(nullptr);
}

TEST(WorkerPool, RefusesCountsOutsideItsRange)
{
    EXPECT_EQ(start_pool(0), nullptr);
    EXPECT_EQ(start_pool(-1), nullptr);
    EXPECT_EQ(start_pool(MAX_WORKERS + 1), nullptr);
    pool_handle most(start_pool(MAX_WORKERS));
    ASSERT_NE(most, nullptr);
    EXPECT_TRUE(every_part_once(pool_runner(most.get()), 100));
    const int workers = default_workers();
    EXPECT_GE(workers, 1);
    EXPECT_LE(workers, MAX_WORKERS);
}

// Split any way and run in any order, the bands write every visible cell
// once and the cells the whole cast writes: 41 and 64 parts leave some
// without a band.
TEST(ExactViewBands, CoverTheViewOnceForAnySplit)
{
    coord_grid whole, split;
    const camera cam = camera_at_frame(25);
    for (const scene_def &scene : scene_table) {
        SCOPED_TRACE(scene.name);
        fill_grid(whole, tex_coord{0xA5A5, 0xA5A5});
        cast_exact_view(scene, cam, whole);
        for (int parts : {1, 2, 3, 7, 40, 41, 64}) {
            SCOPED_TRACE(parts);
            fill_grid(split, tex_coord{0xA5A5, 0xA5A5});
            for (int part = parts - 1; part >= 0; part--)
                cast_exact_view_part(scene, cam, split, part, parts);
            EXPECT_TRUE(same_cells(whole, split));
        }
    }
}

// The lattice too is split once it is large: at resolutions 2 and more,
// and at every step, the workers' lattice is the calling thread's.
TEST(LatticeBands, SameLatticeOnAnyNumberOfWorkers)
{
    const frame_shape shapes[] = {make_shape(1, 8), make_shape(2, 8), make_shape(3, 4), make_shape(4, 16),
                                  make_shape(2, 2)};
    coord_grid serial, pooled;
    const camera cam = camera_at_frame(40);
    for (int workers : {3, 8}) {
        pool_handle pool(start_pool(workers));
        ASSERT_NE(pool, nullptr);
        for (const frame_shape &shape : shapes)
        for (const scene_def &scene : scene_table) {
            SCOPED_TRACE(scene.name);
            reshape_grid(serial, shape);
            reshape_grid(pooled, shape);
            fill_grid(pooled, tex_coord{0xA5A5, 0xA5A5});
            fill_grid(serial, tex_coord{0xA5A5, 0xA5A5});
            cast_lattice(scene, cam, serial);
            cast_lattice(scene, cam, pooled, pool_runner(pool.get()));
            EXPECT_TRUE(same_cells(serial, pooled))
                << workers << " workers, K " << shape.resolution << " S " << shape.step;
        }
    }
}

// Whole frames of the exact and error views, cast and composed by the
// workers, against the same frames on the calling thread alone.
TEST(ExactViewBands, SameFramesOnAnyNumberOfWorkers)
{
    std::unique_ptr<run_state> serial = fresh_run(), pooled = fresh_run();
    std::unique_ptr<test_frame> one(new test_frame), many(new test_frame);
    for (int workers : {2, 4, 7}) {
    pool_handle pool(start_pool(workers));
    ASSERT_NE(pool, nullptr);
    for (const scene_def &scene : scene_table)
        for (int view : {VIEW_EXACT, VIEW_ERROR}) {
            SCOPED_TRACE(scene.name);
            start_run(*serial);
            start_run(*pooled);
            pooled->runner = pool_runner(pool.get());
            for (run_state *run : {serial.get(), pooled.get()}) {
                run->scene = &scene;
                run->view = view;
            }
            for (int frame = 0; frame < 3; frame++) {
                step_frame(*serial, one->rows);
                step_frame(*pooled, many->rows);
                ASSERT_EQ(std::memcmp(one->pixels, many->pixels, sizeof one->pixels), 0)
                    << workers << " workers, view " << view << ", frame " << frame;
                EXPECT_TRUE(same_cells(serial->grids.exact, pooled->grids.exact));
            }
        }
    }
}

namespace {

// A frame of any shape and its row pointers.
struct shaped_frame {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t *> rows;

    explicit shaped_frame(const frame_shape &s)
    : pixels((size_t)s.width * s.height), rows((size_t)s.height)
    {
    for (int y = 0; y < s.height; y++)
        rows[(size_t)y] = pixels.data() + (size_t)y * s.width;
    }
};

}  // namespace

// The large frames the fill is split for, at every kind of fill: the fused
// one at step 8, interpolate_grid and the composition at the others, the
// views that fill without composing; on 2 workers (two bands) and on 7.
TEST(FillBands, SameFramesOnAnyNumberOfWorkers)
{
    struct shape_case {
    int resolution, step, view;
    };
    const shape_case cases[] = {
    {3, 8, VIEW_LATTICE}, {6, 8, VIEW_LATTICE}, {4, 4, VIEW_LATTICE}, {3, 16, VIEW_LATTICE},
    {5, 2, VIEW_LATTICE}, {3, 32, VIEW_LATTICE}, {3, 8, VIEW_ERROR},  {4, 16, VIEW_EXACT},
    };
    std::unique_ptr<run_state> serial = fresh_run(), pooled = fresh_run();
    for (int workers : {2, 7}) {
    pool_handle pool(start_pool(workers));
    ASSERT_NE(pool, nullptr);
    for (const shape_case &c : cases) {
        const frame_shape shape = make_shape(c.resolution, c.step);
        shaped_frame one(shape), many(shape);
        for (const scene_def &scene : scene_table) {
            SCOPED_TRACE(scene.name);
            for (run_state *run : {serial.get(), pooled.get()}) {
                start_run(*run, c.resolution);
                set_shape(*run, c.resolution, c.step);
                run->scene = &scene;
                run->view = c.view;
            }
            pooled->runner = pool_runner(pool.get());
            for (int frame = 0; frame < 2; frame++) {
                step_frame(*serial, one.rows.data());
                step_frame(*pooled, many.rows.data());
                ASSERT_TRUE(one.pixels == many.pixels) << workers << " workers, K " << c.resolution << " S "
                                                       << c.step << ", view " << c.view << ", frame " << frame;
                EXPECT_TRUE(same_cells(serial->grids.lattice, pooled->grids.lattice));
            }
        }
    }
    }
}

// The sharp fill's bands refined on the workers, even ones then odd ones,
// against the calling thread alone: the same cells and the same count of
// rays, at every threshold and at a small step, the demo's and the largest.
// Resolution 1 stays on the calling thread; 2 and 4 are split.
TEST(SharpFillBands, SameCellsAndRaysOnAnyNumberOfWorkers)
{
    const int worker_counts[] = {1, 3, 8};
    pool_handle pools[3];
    for (int p = 0; p < 3; p++) {
        pools[p].reset(start_pool(worker_counts[p]));
        ASSERT_NE(pools[p], nullptr);
    }
    const camera cam = camera_at_frame(30);
    coord_grid serial, pooled;
    sharp_scratch serial_scratch, pooled_scratch;
    // Resolution 4 at the demo's step alone: its finer steps cost most and
    // split no differently.
    const frame_shape shapes[] = {make_shape(1, 4), make_shape(1, 8), make_shape(1, 32), make_shape(2, 4),
                                  make_shape(2, 8), make_shape(2, 32), make_shape(4, 8)};
    for (const frame_shape &shape : shapes)
        for (int threshold : {1, 32, (int)REFINE_NONE})
            for (const scene_def &scene : scene_table) {
                SCOPED_TRACE(::testing::Message() << scene.name << ", K " << shape.resolution << " S "
                                                  << shape.step << " T " << threshold);
                reshape_grid(serial, shape);
                reshape_grid(pooled, shape);
                fill_grid(serial, tex_coord{0xA5A5, 0xA5A5});
                const long rays = sharp_fill(scene, cam, threshold, serial_scratch, serial);
                for (int p = 0; p < 3; p++) {
                    fill_grid(pooled, tex_coord{0xA5A5, 0xA5A5});
                    const long pooled_rays =
                        sharp_fill(scene, cam, threshold, pooled_scratch, pooled, pool_runner(pools[p].get()));
                    EXPECT_EQ(rays, pooled_rays) << worker_counts[p] << " workers";
                    EXPECT_TRUE(same_cells(serial, pooled)) << worker_counts[p] << " workers";
                }
            }
}
