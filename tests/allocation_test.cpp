// The frame loop allocates nothing: a few hundred whole frames of each
// scene, from the camera step to the controls, make no call to operator
// new or malloc.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "allocation_counter.h"
#include "core/composition.h"
#include "core/frame_loop.h"
#include "core/raylattice.h"

namespace {

uint8_t pixels[VIEW_HEIGHT][VIEW_WIDTH];
uint8_t *rows[VIEW_HEIGHT];

void *volatile sink;

void run_frames(loop_state &state, int frames)
{
    const key_state no_keys{};
    for (int frame = 0; frame < frames; frame++) {
        draw_frame(state, rows);
        apply_controls(state, no_keys);
    }
}

class AllocationTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        for (int y = 0; y < VIEW_HEIGHT; y++)
            rows[y] = pixels[y];
        cam_x = cam_y = cam_z = 0.0f;
        angle_x = angle_y = angle_z = 0.0f;
        build_texture();
    }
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
    loop_state state = initial_loop_state();
    state.scene = GetParam();
    // 300 frames at speed 15: in the sphere scene the camera starts inside
    // and is outside from the 40th frame on.
    start_counting_allocations();
    run_frames(state, 300);
    const allocation_counts counts = stop_counting_allocations();
    EXPECT_EQ(counts.new_calls, 0);
    EXPECT_EQ(counts.malloc_calls, 0);
}

// The sharp fill keeps its rays in arrays of its own, refining or not.
TEST_P(AllocationTest, SharpFillFramesAllocateNothing)
{
    loop_state state = initial_loop_state();
    state.scene = GetParam();
    const key_state no_keys{};
    start_counting_allocations();
    for (int frame = 0; frame < 60; frame++) {
        cast_frame_filled(state, FILL_SHARP, frame % 2 ? (int)DEFAULT_REFINE : (int)REFINE_NONE);
        compose_picture(state, rows);
        apply_controls(state, no_keys);
    }
    const allocation_counts counts = stop_counting_allocations();
    EXPECT_EQ(counts.new_calls, 0);
    EXPECT_EQ(counts.malloc_calls, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, AllocationTest,
                         ::testing::Values(SCENE_TUNNEL, SCENE_SPHERE, SCENE_PLANES),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == SCENE_TUNNEL   ? std::string("Tunnel")
                                    : info.param == SCENE_SPHERE ? std::string("Sphere")
                                                                 : std::string("Planes");
                         });
