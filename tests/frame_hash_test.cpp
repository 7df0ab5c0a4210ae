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
#include "core/frame_loop.h"
#include "core/raylattice.h"
#include "core/scenes/scenes.h"
#include "test_support.h"

namespace {

// The keys polled after frame f of a run, or before the first frame when
// f is -1.
typedef key_state (*key_script)(int f);

key_state no_keys(int) { return key_state{}; }

key_state f2_at_entry(int f)
{
    key_state k{};
    k.f2 = f == -1;
    return k;
}

// F2, then keypad plus for 8 frames: speed 8, out of the sphere from about
// frame 80 on, and later so far beyond it that most rays miss and the rest
// meet it behind the camera.
key_state f2_then_speed_8(int f)
{
    key_state k{};
    k.f2 = f == -1;
    k.plus_pad = f >= 0 && f < 8;
    return k;
}

key_state f3_at_entry(int f)
{
    key_state k{};
    k.f3 = f == -1;
    return k;
}

// Scene changes, speed changes and the thumbnail in one run.
key_state mixed_controls(int f)
{
    key_state k{};
    k.f3 = f == 59 || f == 259;
    k.f1 = f == 199 || f == 259;
    k.plus_pad = (f >= 100 && f < 120) || f == 219;
    k.f2 = f == 149 || (f >= 160 && f < 165) || f == 219;
    k.minus_pad = f == 149 || f == 239;
    k.backspace = f == 30 || f == 130 || f == 131 || f == 180;
    return k;
}

struct run_case {
    const char *name;
    key_script keys;
};

const run_case runs[] = {
    {"tunnel", no_keys},
    {"sphere_inside", f2_at_entry},
    {"sphere_flying_out", f2_then_speed_8},
    {"planes", f3_at_entry},
    {"mixed_controls", mixed_controls},
};

const int frames_per_run = 300;

class FrameHashTest : public ::testing::Test {
protected:
    // The hash of one frame: the composed pixels with the thumbnail, the
    // grid as the interpolation left it, and the lattice as the caster
    // wrote it (cast again into a grid of its own, from the same camera).
    uint64_t frame_hash(const run_state &run)
    {
        compose_picture(run, frame->rows);
        fnv1a h;
        h.frame(frame->rows);
        for (int x = 0; x < GRID_COLUMNS; x++)
            for (int y = 0; y < GRID_ROWS; y++)
                h.cell(run.grids.lattice.cell[x][y]);
        cast_lattice(run.scene, run.cam, *lattice);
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
        apply_controls(*state, r.keys(-1));
        std::vector<uint64_t> hashes;
        for (int f = 0; f < frames_per_run; f++) {
            cast_frame(*state);
            hashes.push_back(frame_hash(*state));
            apply_controls(*state, r.keys(f));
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

} // namespace
