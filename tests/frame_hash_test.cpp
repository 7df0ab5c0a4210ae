// Whole runs of the frame loop pinned bit for bit: every composed frame,
// the grid after interpolation and the lattice as cast, hashed frame by
// frame and compared with tests/data/frame_hashes.txt.
//
// After a deliberate change of the output, set RAYLATTICE_RECORD_FRAME_HASHES
// to a file name and run this test to write a new table there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/composition.h"
#include "core/frame_figures.h"
#include "core/frame_loop.h"
#include "core/paused_loop.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

struct run_case {
    const char *name;
    std::vector<key_hold> keys;
};

const key_mask F1 = KEY_BIT_F1, F2 = KEY_BIT_F2, F3 = KEY_BIT_F3, PLUS = KEY_BIT_PLUS_PAD,
               MINUS = KEY_BIT_MINUS_PAD, BACKSPACE = KEY_BIT_BACKSPACE;

const run_case runs[] = {
    {"tunnel", {}},
    {"sphere_inside", {{F2, -1, -1}}},
    // F2, then keypad plus for 8 frames: speed 8, out of the sphere from
    // about frame 80 on, and later so far beyond it that most rays miss and
    // the rest meet it behind the camera.
    {"sphere_flying_out", {{F2, -1, -1}, {PLUS, 0, 7}}},
    {"planes", {{F3, -1, -1}}},
    // Scene changes, speed changes and the thumbnail in one run.
    {"mixed_controls",
     {{F3, 59, 59}, {F3, 259, 259}, {F1, 199, 199}, {F1, 259, 259}, {PLUS, 100, 119}, {PLUS, 219, 219},
      {F2, 149, 149}, {F2, 160, 164}, {F2, 219, 219}, {MINUS, 149, 149}, {MINUS, 239, 239},
      {BACKSPACE, 30, 30}, {BACKSPACE, 130, 131}, {BACKSPACE, 180, 180}}},
};

const int frames_per_run = 300;

class FrameHashTest : public ::testing::Test {
protected:
    // The hash of one frame: the composed pixels with the thumbnail, the
    // grid as the interpolation left it, and the lattice as the caster
    // wrote it (cast again into a grid of its own, from the same camera).
    uint64_t frame_hash(const run_state &run)
    {
        fnv1a h;
        h.frame(frame->rows);
        for (int x = 0; x < GRID_COLUMNS; x++)
            for (int y = 0; y < GRID_ROWS; y++)
                h.cell(run.grids.lattice.cell[x][y]);
        cast_lattice(*run.scene, run.cam, *lattice);
        for (int y = 0; y <= VIEW_HEIGHT; y += LATTICE_STEP)
            for (int x = 0; x <= VIEW_WIDTH; x += LATTICE_STEP)
                h.cell(lattice->cell[x][y]);
        return h.h;
    }

    // A run as the driver makes it, from the state at start-up, except
    // that the table was recorded with each run after the first taking
    // the camera's depth and angles where the run before left them (the
    // path clock starts again at 0): the runs are taken in table order.
    std::vector<uint64_t> run(const run_case &r)
    {
        const camera before = state->cam;
        start_run(*state);
        state->cam.z = before.z;
        state->cam.angle_x = before.angle_x;
        state->cam.angle_y = before.angle_y;
        state->cam.angle_z = before.angle_z;
        apply_keys(*state, keys_at(r.keys, -1));
        std::vector<uint64_t> hashes;
        for (int f = 0; f < frames_per_run; f++) {
            step_frame(*state, frame->rows);
            hashes.push_back(frame_hash(*state));
            apply_keys(*state, keys_at(r.keys, f));
        }
        return hashes;
    }

    std::unique_ptr<run_state> state = fresh_run();
    std::unique_ptr<test_frame> frame{new test_frame};
    std::unique_ptr<coord_grid> lattice{new coord_grid};
};

std::string table_path()
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "data/frame_hashes.txt";
}

// "run frame hash" per line.
std::map<std::string, std::vector<uint64_t>> read_table(const std::string &path)
{
    std::map<std::string, std::vector<uint64_t>> table;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        size_t frame;
        std::string hex;
        if (!(fields >> name >> frame >> hex))
            continue;
        std::vector<uint64_t> &hashes = table[name];
        if (hashes.size() <= frame)
            hashes.resize(frame + 1);
        hashes[frame] = std::strtoull(hex.c_str(), nullptr, 16);
    }
    return table;
}

TEST_F(FrameHashTest, RunsMatchTheRecordedFrames)
{
    const char *record = std::getenv("RAYLATTICE_RECORD_FRAME_HASHES");
    if (record) {
        std::ofstream out(record);
        for (const run_case &r : runs) {
            const std::vector<uint64_t> hashes = run(r);
            for (size_t f = 0; f < hashes.size(); f++) {
                char hex[17];
                std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)hashes[f]);
                out << r.name << ' ' << f << ' ' << hex << '\n';
            }
        }
        GTEST_SKIP() << "frame hashes written to " << record;
    }

    const auto table = read_table(table_path());
    ASSERT_FALSE(table.empty()) << "cannot read " << table_path();
    for (const run_case &r : runs) {
        const auto expected = table.find(r.name);
        ASSERT_NE(expected, table.end()) << r.name << " missing from " << table_path();
        ASSERT_EQ(expected->second.size(), (size_t)frames_per_run) << r.name;
        const std::vector<uint64_t> got = run(r);
        int differing = 0, first = -1;
        for (int f = 0; f < frames_per_run; f++)
            if (got[f] != expected->second[f]) {
                differing++;
                if (first < 0)
                    first = f;
            }
        EXPECT_EQ(differing, 0) << r.name << ": frame " << first << " is the first that differs; "
                                << differing << " of " << frames_per_run << " frames differ";
    }
}

// F6 casts the exact view of every frame and measures it; Space and the
// steps show frames again.  None of it touches a frame: the tunnel's frames
// stay as pinned, whichever way they are reached.
TEST_F(FrameHashTest, FiguresAndThePauseLeaveTheFramesAlone)
{
    const auto table = read_table(table_path());
    ASSERT_EQ(table.count("tunnel"), 1u) << "cannot read " << table_path();
    const std::vector<uint64_t> &tunnel = table.at("tunnel");
    std::unique_ptr<paused_loop> loop(new paused_loop);
    std::unique_ptr<quality_totals> counts(new quality_totals);
    start_run(*state);
    state->exact_every_frame = true;
    start_paused_loop(*loop);
    draw_next_frame(*loop, *state, frame->rows);
    const key_mask space = KEY_BIT_SPACE, back = KEY_BIT_LEFT, forward = KEY_BIT_RIGHT;
    const key_mask polls[] = {0, 0, 0, 0, space, 0, back, 0, back, 0, back, 0, forward, 0, forward, 0,
                              forward, 0, forward, 0, space, 0, 0, 0};
    int64_t now = 0;
    for (key_mask keys : polls) {
        frame_figures figures;
        measure_frame(figures, *counts, *state, loop->shown, loop->rays);
        EXPECT_EQ(frame_hash(*state), tunnel[loop->shown]) << "frame " << loop->shown;
        now += 14000000;
        after_poll(*loop, *state, keys, now, frame->rows);
    }
    EXPECT_EQ(loop->shown, 9);
}

} // namespace
