// Long runs of the whole frame pipeline under key scripts, hashed frame by
// frame: the cast lattice, the interpolated grid and the composed frame
// with its thumbnail.  The hashes were recorded before the hot loops were
// tuned; any change to a stored value, in any of the thousands of frames,
// changes them.  The scripts reach what short runs do not: high speeds and
// the wrap of v, the camera flying out of the sphere and back in, the
// keypad wrapping speed through 0 and 255, and every scene switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/composition.h"
#include "core/frame_loop.h"
#include "core/interp/interpolate_grid.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

const key_mask F1 = KEY_BIT_F1, F2 = KEY_BIT_F2, F3 = KEY_BIT_F3, BACKSPACE = KEY_BIT_BACKSPACE,
               PLUS_PAD = KEY_BIT_PLUS_PAD, MINUS_PAD = KEY_BIT_MINUS_PAD;

struct script {
    const char *name;
    int frames;
    std::vector<key_hold> holds;
    uint64_t lattice_hash, grid_hash, frame_hash;
};

struct run_hashes {
    uint64_t lattice = fnv1a().h, grid = fnv1a().h, frame = fnv1a().h;
};

// The frame loop of the demo with the display replaced by a row buffer.
run_hashes run_script(const script &s)
{
    static test_frame frame;
    static coord_grid lattice;
    auto run = fresh_run();
    run_hashes h;
    for (int n = 0; n < s.frames; n++) {
        step_frame(*run, frame.rows);
        // The lattice as cast, again from the same camera into a grid of
        // its own: the fill has overwritten the lattice cells.
        cast_lattice(*run->scene, run->cam, lattice);
        for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP)
            for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP)
                fnv1a_words(h.lattice, &lattice.cell[x][y], sizeof(tex_coord));
        fnv1a_words(h.grid, grid_bytes(run->grids.lattice), grid_size(run->grids.lattice));
        fnv1a_words(h.frame, frame.pixels, sizeof frame.pixels);
        apply_keys(*run, keys_at(s.holds, n));
    }
    return h;
}

const script scripts[] = {
    // Speed 15 up through 255 and the wrap to 0, the thumbnail off and on,
    // then back down: cam_z passes many multiples of 65,536.
    {"tunnel_speed_sweep", 3000,
     {{PLUS_PAD, 100, 339}, {BACKSPACE, 500, 502}, {PLUS_PAD, 600, 700}, {MINUS_PAD, 1500, 1560},
      {BACKSPACE, 2000, 2000}},
     8527217474148122709ull, 7994999030419963962ull, 4596134212533733219ull},
    // Inside the sphere at speed 0, then out through the wall at speed 5
    // and far away; F2 brings the camera back in, speed 3 takes it out again.
    {"sphere_fly_out", 3000,
     {{F2, 0, 0}, {PLUS_PAD, 400, 404}, {F2, 2000, 2010}, {PLUS_PAD, 2200, 2202}},
     16945036727842852164ull, 17405563109142256532ull, 3002369095763845018ull},
    // Keypad minus wraps speed 15 through 0 to 255: the planes seen from
    // far down the z axis, where hz steps by more than 1.
    {"planes_fast", 3000, {{F3, 0, 0}, {MINUS_PAD, 10, 25}, {BACKSPACE, 1200, 1200}},
     16538606262339479070ull, 13562773523838957742ull, 3392614114641122168ull},
    // Every scene in turn and keys in the same frame: F2 with keypad minus
    // (speed 255), F2 with keypad plus (speed 1), F3 over F1, keypad plus
    // and minus together.
    {"scene_switching", 3000,
     {{F3, 150, 150}, {F2, 300, 300}, {MINUS_PAD, 300, 300}, {F1, 600, 600}, {F3, 600, 600},
      {F2, 900, 905}, {PLUS_PAD, 905, 905}, {F1, 1200, 1200}, {PLUS_PAD, 1300, 1400},
      {MINUS_PAD, 1350, 1450}, {F2, 1800, 1800}, {PLUS_PAD, 1801, 1830}, {F3, 2400, 2400},
      {BACKSPACE, 2500, 2501}},
     10154779352266852669ull, 911272119469084484ull, 7266864469786333725ull},
};

void PrintTo(const script &s, std::ostream *os)
{
    *os << s.name;
}

class optimisation_guard : public testing::TestWithParam<script> {};

TEST_P(optimisation_guard, every_frame_hashes_as_recorded)
{
    const script &s = GetParam();
    const run_hashes h = run_script(s);
    EXPECT_EQ(h.lattice, s.lattice_hash) << "lattice";
    EXPECT_EQ(h.grid, s.grid_hash) << "grid";
    EXPECT_EQ(h.frame, s.frame_hash) << "frame";
}

INSTANTIATE_TEST_SUITE_P(scripts, optimisation_guard, testing::ValuesIn(scripts),
                         [](const testing::TestParamInfo<script> &info) { return info.param.name; });

} // namespace
