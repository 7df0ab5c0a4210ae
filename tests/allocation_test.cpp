// The frame loop allocates nothing: a few hundred whole frames of each
// scene, from the camera step to the controls, make no call to operator
// new or malloc.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "allocation_counter.h"
#include "core/frame_loop.h"
#include "core/raylattice.h"
#include "test_support.h"
#include "threads/worker_pool.h"

namespace {

void *volatile sink;

void run_frames(run_state &run, uint8_t *const *rows, int frames)
{
    const key_mask no_keys = 0;
    for (int frame = 0; frame < frames; frame++) {
        step_frame(run, rows);
        apply_keys(run, no_keys);
    }
}

class AllocationTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { run->scene = &scene_table[GetParam()]; }

    std::unique_ptr<run_state> run = fresh_run();
    std::unique_ptr<test_frame> frame{new test_frame};
};

}  // namespace

// Without this the other cases would pass with a counter that sees nothing.
TEST(AllocationCounterTest, SeesNewAndMalloc)
{
    start_counting_allocations();
    int *number = new int(1);
    sink = number;
    delete number;
    void *block = malloc(32);
    sink = block;
    free(block);
    const allocation_counts counts = stop_counting_allocations();
    EXPECT_EQ(counts.new_calls + counts.malloc_calls, 2);
}

TEST_P(AllocationTest, FramesAllocateNothing)
{
    // 300 frames at speed 15: in the sphere scene the camera starts inside
    // and is outside from the 40th frame on.
    start_counting_allocations();
    run_frames(*run, frame->rows, 300);
    const allocation_counts counts = stop_counting_allocations();
    EXPECT_EQ(counts.new_calls, 0);
    EXPECT_EQ(counts.malloc_calls, 0);
}

// The sharp fill keeps its rays in arrays of its own, refining or not.
TEST_P(AllocationTest, SharpFillFramesAllocateNothing)
{
    run->fill = FILL_SHARP;
    const key_mask no_keys = 0;
    start_counting_allocations();
    for (int f = 0; f < 60; f++) {
        run->threshold = f % 2 ? (int)DEFAULT_REFINE : (int)REFINE_NONE;
        // The exact and error views as well, every third frame.
        run->view = f % 3;
        step_frame(*run, frame->rows);
        apply_keys(*run, no_keys);
    }
    const allocation_counts counts = stop_counting_allocations();
    EXPECT_EQ(counts.new_calls, 0);
    EXPECT_EQ(counts.malloc_calls, 0);
}

// Handed to workers, the split casts allocate nothing either: the pool
// started before the frames is all the threads and memory they take.
TEST_P(AllocationTest, FramesOnWorkersAllocateNothing)
{
    worker_pool *pool = start_pool(4);
    ASSERT_NE(pool, nullptr);
    run->runner = pool_runner(pool);
    const key_mask no_keys = 0;
    // One frame first: under the sanitizers a thread's first job sets up
    // the runtime's state for that thread, on the heap.
    run->view = VIEW_EXACT;
    step_frame(*run, frame->rows);
    start_counting_allocations();
    for (int f = 0; f < 60; f++) {
        run->view = f % 2 ? VIEW_EXACT : VIEW_ERROR;
        run->fill = f % 3 ? FILL_DEMO : FILL_SHARP;
        step_frame(*run, frame->rows);
        apply_keys(*run, no_keys);
    }
    const allocation_counts counts = stop_counting_allocations();
    stop_pool(pool);
    EXPECT_EQ(counts.new_calls, 0);
    EXPECT_EQ(counts.malloc_calls, 0);
}

// Room for resolution 2 taken when the run starts: F7 and F8 then change
// the frame's shape, through every step, in every view and with both
// fills, and no frame allocates.  After frame f the keys of entry f.
TEST_P(AllocationTest, FramesAfterTheShapeKeysAllocateNothing)
{
    start_run(*run, 2);
    run->scene = &scene_table[GetParam()];
    const frame_shape largest = make_shape(2, LATTICE_STEP);
    std::vector<uint8_t> pixels((size_t)largest.width * largest.height);
    std::vector<uint8_t *> rows(largest.height);
    for (int y = 0; y < largest.height; y++)
        rows[y] = pixels.data() + (size_t)y * largest.width;
    const key_mask F4 = KEY_BIT_F4, F5 = KEY_BIT_F5, F7 = KEY_BIT_F7, F8 = KEY_BIT_F8;
    const key_mask keys[] = {
        F7,            // resolution 2
        F8 | F5,       // step 16, the sharp fill
        F8 | F4,       // step 32, the exact view
        F8 | F4 | F5,  // step 2, the error view, the demo's fill
        F8 | F4,       // step 4, the lattice view
        F8,            // step 8
        0,
    };
    start_counting_allocations();
    for (key_mask k : keys) {
        step_frame(*run, rows.data());
        apply_keys(*run, k);
    }
    const allocation_counts counts = stop_counting_allocations();
    EXPECT_EQ(run->shape.resolution, 2);
    EXPECT_EQ(counts.new_calls, 0);
    EXPECT_EQ(counts.malloc_calls, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, AllocationTest,
                         ::testing::Values(SCENE_TUNNEL, SCENE_SPHERE, SCENE_PLANES),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(scene_table[info.param].name);
                         });
