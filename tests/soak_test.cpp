// Soak of the numeric core: the demo's frame -- camera step, caster,
// interpolation, composition, thumbnail, controls -- run many times over
// under a seeded random sequence of the demo's keys.  Undefined behaviour
// aborts the sanitized build; here the stored coordinates are held to the
// ranges the casters can produce, every interpolated cell to its block's
// corners, and the loop to making no allocation.
//
// The soak runs as four shards, which CTest can run side by side: shard n
// has its own key sequence and starts with the clocks where n shards'
// worth of frames would have left them, so together they cover the first
// 4 x RAYLATTICE_SOAK_FRAMES frames of the camera's path.
// RAYLATTICE_SOAK_FRAMES sets the frames of each shard (default below),
// RAYLATTICE_SOAK_SEED shifts the key sequences (default 0).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "allocation_counter.h"
#include "core/composition.h"
#include "core/frame_loop.h"
#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "grid_checks.h"
#include "test_support.h"

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_SANITIZED 1
#endif

// Sized for a few minutes on two cores: together a million frames in the
// plain build, a quarter of a million under the sanitizers.
#ifdef SOAK_SANITIZED
const long default_frames = 62500;
#else
const long default_frames = 250000;
#endif
const int shards = 4;

// Casting the lattice again and comparing every cell with its corners
// costs about as much as the frame itself; every fourth frame is checked.
const long check_interval = 4;

test_frame frame;
coord_grid lattice;
lattice_copy cast_values;

long env_number(const char *name, long fallback)
{
    const char *text = getenv(name);
    return text && *text ? strtol(text, nullptr, 10) : fallback;
}

// xorshift64*: a generator that keeps its whole state in one word, so
// drawing from it allocates nothing.
struct random_source {
    uint64_t state;
    uint32_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return (uint32_t)((state * 0x2545F4914F6CDD1DULL) >> 32);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

// The seven keys that act in every frame they are held, F1 to Esc, are the
// low seven bits of a key mask: a combination is the mask itself.
enum { KEY_COMBINATIONS = 128 };
static_assert(KEY_BIT_ESC == 64 && ((KEY_COMBINATIONS - 1) & ONCE_PER_PRESS_KEYS) == 0,
              "F1 to Esc are the low seven bits");

// The keys are held as a person holds them: a combination stays down for a
// while, often long enough (up to 400 frames) for keypad plus or minus to
// carry the speed through its wrap, and often nothing is down at all so
// that the camera flies far.  The first 128 frames go through every
// combination of the seven keys once.
struct key_sequence {
    random_source random;
    unsigned combination = 0;
    long hold = 0;
    long frame = 0;

    unsigned next()
    {
        if (frame < KEY_COMBINATIONS) {
            combination = (unsigned)frame++;
            return combination;
        }
        frame++;
        if (hold-- > 0)
            return combination;
        hold = random.below(400);
        combination = 0;
        if (random.below(3) != 0)
            for (unsigned bit = 0; bit < 7; bit++)
                if (random.below(5) == 0)
                    combination |= 1u << bit;
        return combination;
    }
};

// What the sequence drove the demo through, to show the soak covered it.
struct coverage {
    bool combination_seen[KEY_COMBINATIONS];
    long frames_in_scene[SCENE_COUNT];
    long speed_wraps_up;     // 255 -> 0
    long speed_wraps_down;   // 0 -> 255
    long resets;             // frames with F2 down
    long thumbnail_flips;
    float farthest_in_sphere;   // cam_z of a sphere frame
};

struct settings {
    uint8_t speed;
    bool thumbnail;
};

void note_controls(const settings &before, const run_state &after, key_mask keys, coverage &seen)
{
    const key_mask speed_keys = keys & (KEY_BIT_PLUS_PAD | KEY_BIT_MINUS_PAD | KEY_BIT_F2);
    if (speed_keys == KEY_BIT_PLUS_PAD && before.speed == 255)
        seen.speed_wraps_up += after.speed == 0;
    if (speed_keys == KEY_BIT_MINUS_PAD && before.speed == 0)
        seen.speed_wraps_down += after.speed == 255;
    seen.resets += (keys & KEY_BIT_F2) != 0;
    seen.thumbnail_flips += after.thumbnail != before.thumbnail;
}

}  // namespace

class SoakTest : public ::testing::TestWithParam<int> {};

TEST_P(SoakTest, TheCoreRunsOnUnderRandomKeys)
{
    const int shard = GetParam();
    const long frames = env_number("RAYLATTICE_SOAK_FRAMES", default_frames);
    const uint64_t seed = (uint64_t)(env_number("RAYLATTICE_SOAK_SEED", 0) + shard);
    ASSERT_GT(frames, KEY_COMBINATIONS) << "too few frames to try every key combination";

    auto run = fresh_run();
    // The keys before this shard's start are unknown; only the clocks are
    // carried over, at the starting speed.
    for (long f = 0; f < shard * frames; f++)
        advance_clocks(run->cam, run->speed);
    run->cam.z = 0.0f;
    key_sequence sequence{random_source{seed * 0x9E3779B97F4A7C15ULL + 1}};
    static coverage seen;
    seen = coverage{};
    grid_fault fault{};
    long fault_frame = -1;
    bool esc_misreported = false;

    const auto start = std::chrono::steady_clock::now();
    start_counting_allocations();
    for (long frame_number = 0; frame_number < frames && !fault.what; frame_number++) {
        const scene_id scene = run->scene->id;
        step_frame(*run, frame.rows);
        if (scene == SCENE_SPHERE && run->cam.z > seen.farthest_in_sphere)
            seen.farthest_in_sphere = run->cam.z;
        if (frame_number % check_interval == 0) {
            // The lattice as cast, again from the same camera: the fill has
            // overwritten the lattice cells of the run's grid.
            cast_lattice(scene_table[scene], run->cam, lattice);
            check_cast_lattice(scene, lattice, cast_values, fault);
            check_interpolation(run->grids.lattice, cast_values, fault);
        }
        if (fault.what)
            fault_frame = frame_number;

        // Where Esc would end the demo the soak goes on with the next frame.
        const unsigned combination = sequence.next();
        const key_mask keys = (key_mask)combination;
        const settings before{run->speed, run->thumbnail};
        esc_misreported |= apply_keys(*run, keys).end != ((keys & KEY_BIT_ESC) != 0);

        seen.combination_seen[combination] = true;
        seen.frames_in_scene[scene]++;
        note_controls(before, *run, keys, seen);
    }
    const allocation_counts allocations = stop_counting_allocations();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("soak shard %d: %ld frames in %.1f s (%.0f frames/s), path_time %.0f at the end, "
           "%ld speed wraps up, %ld down, sphere seen from up to cam_z %.0f\n",
           shard, frames, seconds, frames / seconds, (double)run->cam.path_time,
           seen.speed_wraps_up, seen.speed_wraps_down, (double)seen.farthest_in_sphere);

    EXPECT_EQ(fault.what, nullptr) << fault.what << " at frame " << fault_frame << ", cell ("
                                   << fault.x << ", " << fault.y << "): " << fault.value;
    EXPECT_FALSE(esc_misreported) << "apply_keys did not report Esc as pressed";
    EXPECT_EQ(allocations.new_calls, 0);
    EXPECT_EQ(allocations.malloc_calls, 0);

    // The sequence itself: without these the soak would prove less than it
    // claims.  A fault stops the run early, and then they say nothing.
    if (fault.what)
        return;
    for (int c = 0; c < KEY_COMBINATIONS; c++)
        EXPECT_TRUE(seen.combination_seen[c]) << "key combination " << c << " never held";
    EXPECT_GT(seen.frames_in_scene[SCENE_TUNNEL], 0);
    EXPECT_GT(seen.frames_in_scene[SCENE_SPHERE], 0);
    EXPECT_GT(seen.frames_in_scene[SCENE_PLANES], 0);
    EXPECT_GT(seen.resets, 0);
    EXPECT_GT(seen.thumbnail_flips, 0);
    if (frames >= 10000) {
        EXPECT_GT(seen.speed_wraps_up, 0);
        EXPECT_GT(seen.speed_wraps_down, 0);
        // Far enough to see the sphere from outside.
        EXPECT_GT(seen.farthest_in_sphere, 600.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, SoakTest, ::testing::Range(0, shards));
