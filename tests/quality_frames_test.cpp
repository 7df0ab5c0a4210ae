// The recorder's --quality-frames: one line per frame, whose figures add
// up to the --quality lines of the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "run_recorder.h"
#include "temp_folder.h"

namespace {

// Runs the recorder as a separate process and checks the text it prints. Each printed line is
// parsed into one struct that serves both line forms, with -1 marking a frame number or ray count
// that the line did not give. The first test groups the frame lines by scene and recomputes each
// scene's total from them. The others compare raw text: a one-frame total with a frame line, and
// the refusals when another output would share the standard output.
struct figures {
    long frame = -1;  // -1 in a --quality line
    std::string scene;
    long frames = 0;
    double wrong_texel = 0, wrong_grey = 0;
    int p50 = 0, p90 = 0, p99 = 0;
    long rays = -1;
};

// "12 tunnel wrong_texel=...% ... rays=N" or "tunnel frames=3 wrong_texel=...%
// ... [rays=N]"; a line of neither form fails the test.
figures parse_line(const std::string &line)
{
    figures f;
    std::istringstream words(line);
    std::string word;
    words >> word;
    // A leading digit is what tells a frame line from a total, so this relies on no scene name
    // starting with one. The cast keeps isdigit defined for bytes above 127.
    if (!word.empty() && isdigit((unsigned char)word[0])) {
        f.frame = std::stol(word);
        words >> word;
    }
    f.scene = word;
    int named = 0;
    while (words >> word) {
        const size_t equals = word.find('=');
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the explicit return below ends the parse instead.
        EXPECT_NE(equals, std::string::npos) << line;
        if (equals == std::string::npos)
            return f;
        // The percent sign stays in the value: stod stops at the first character that is not part
        // of the number, so "49.0000%" gives 49.
        const std::string name = word.substr(0, equals), value = word.substr(equals + 1);
        named++;
        if (name == "frames")
            f.frames = std::stol(value);
        else if (name == "wrong_texel")
            f.wrong_texel = std::stod(value);
        else if (name == "wrong_grey")
            f.wrong_grey = std::stod(value);
        else if (name == "p50")
            f.p50 = std::stoi(value);
        else if (name == "p90")
            f.p90 = std::stoi(value);
        else if (name == "p99")
            f.p99 = std::stoi(value);
        else if (name == "rays")
            f.rays = std::stol(value);
        else
            ADD_FAILURE() << "unknown figure " << name << " in " << line;
    }
    // Both forms carry the two shares and three percentiles, so fewer than five names means a
    // truncated line. An empty line ends up here too, with none.
    EXPECT_GE(named, 5) << line;
    return f;
}

std::vector<figures> parse_lines(const std::string &text)
{
    std::vector<figures> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(parse_line(line));
    return lines;
}

struct run_case {
    const char *name;
    std::vector<std::string> args;
    // Frames actually recorded, which can be fewer than --frames asks for: ESC at frame 14 still
    // records that frame, giving 15.
    int frames;
};

const run_case run_cases[] = {
    {"the tunnel, demo fill", {"--frames", "12"}, 12},
    {"three scenes, sharp fill", {"--frames", "30", "--fill", "sharp", "--keys", "9:F3;19:F2"}, 30},
    {"error view, sharp fill at T 4, to ESC", {"--frames", "40", "--fill", "sharp", "--refine", "4", "--view",
                                              "error", "--keys", "4:F2;14:ESC"}, 15},
};

TEST(QualityFrames, lines_add_up_to_the_quality_totals)
{
    for (const run_case &c : run_cases) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--quality-frames", "--quality"});
        const recorder_run run = run_recorder(folder.path, args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<figures> lines = parse_lines(run.out);
        // Fatal, because the loop below indexes the first c.frames lines; at least one total must
        // follow them.
        ASSERT_GT(lines.size(), (size_t)c.frames);
        const bool sharp = std::find(args.begin(), args.end(), "sharp") != args.end();
        std::map<std::string, std::vector<figures>> by_scene;
        for (int k = 0; k < c.frames; k++) {
            EXPECT_EQ(lines[k].frame, k);
            if (!sharp) {
                EXPECT_EQ(lines[k].rays, 1066);
            }
            by_scene[lines[k].scene].push_back(lines[k]);
        }
        // One total per scene seen. With F3 at frame 9 and F2 at frame 19, 30 frames cover three
        // scenes, so 33 lines are expected.
        ASSERT_EQ(lines.size(), c.frames + by_scene.size());
        for (size_t t = c.frames; t < lines.size(); t++) {
            const figures &total = lines[t];
            SCOPED_TRACE(total.scene);
            EXPECT_EQ(total.frame, -1);
            const std::vector<figures> &frames = by_scene[total.scene];
            ASSERT_EQ((long)frames.size(), total.frames);
            // Every frame has the same pixels, so the total's share is the
            // frames' mean; each share is rounded to 0.00005 %.
            double texel = 0, grey = 0;
            long rays = 0;
            for (const figures &f : frames) {
                texel += f.wrong_texel;
                grey += f.wrong_grey;
                rays += f.rays;
            }
            // The mean of the rounded shares and the rounded total can each be off by 0.00005,
            // hence a tolerance of 0.0001.
            EXPECT_NEAR(texel / frames.size(), total.wrong_texel, 0.0001);
            EXPECT_NEAR(grey / frames.size(), total.wrong_grey, 0.0001);
            if (sharp) {
                // Integer division rounded to nearest: 3200 rays over 3 frames give (3200 + 1) / 3
                // = 1067.
                EXPECT_EQ((rays + total.frames / 2) / total.frames, total.rays);
            }
            // A percentile of all the pixels lies among the frames' own.
            const auto within = [&](int figures::*p) {
                // In each frame at least the asked share of pixels lies at or below the highest of
                // these values, and too few lie below the lowest, so the same holds for the pixels
                // pooled. The member pointer lets one check serve all three percentiles.
                const auto [low, high] = std::minmax_element(
                    frames.begin(), frames.end(), [p](const figures &a, const figures &b) { return a.*p < b.*p; });
                EXPECT_LE((*low).*p, total.*p);
                EXPECT_GE((*high).*p, total.*p);
            };
            within(&figures::p50);
            within(&figures::p90);
            within(&figures::p99);
        }
    }
}

// Frame 0's line and the --quality line of a one-frame run are the same
// count of the same frame.
TEST(QualityFrames, first_line_is_the_quality_of_a_one_frame_run)
{
    temp_folder folder;
    for (const char *fill : {"demo", "sharp"}) {
        SCOPED_TRACE(fill);
        const recorder_run one = run_recorder(folder.path, {"--frames", "1", "--fill", fill, "--quality"});
        const recorder_run many = run_recorder(folder.path, {"--frames", "5", "--fill", fill, "--quality-frames"});
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(many.status, 0) << many.err;
        const std::string first = many.out.substr(0, many.out.find('\n'));
        std::string total = one.out.substr(0, one.out.find('\n'));
        // Ten characters, both spaces included, become one space: "tunnel frames=1 wrong_texel"
        // turns into "tunnel wrong_texel", the wording of a frame line after its number.
        total.replace(total.find(" frames=1 "), 10, " ");
        // The demo fill's total has no rays figure while its frame lines do, so it is added before
        // the texts are compared.
        if (total.find(" rays=") == std::string::npos)
            total += " rays=1066";
        EXPECT_EQ(first, "0 " + total);
        // Without --quality there are no totals, so the five frames give exactly five lines.
        EXPECT_EQ(std::count(many.out.begin(), many.out.end(), '\n'), 5);
    }
}

// The lines have the standard output to themselves.
TEST(QualityFrames, share_the_standard_output_with_no_frames)
{
    temp_folder folder;
    // The recorder's stdout is this file (run_recorder), by another name.
    ASSERT_EQ(symlink("recorder.stdout", (folder / "same.gif").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"--frames", "3", "--quality-frames", "--raw", "-"},
         "raylattice-record: --quality-frames and --raw - would both write to the standard output (see --help)\n"},
        {{"--frames", "3", "--quality-frames", "-o", "same.gif"},
         "raylattice-record: same.gif is the standard output, where --quality-frames writes its figures (see --help)\n"},
    };
    for (const auto &c : cases) {
        const recorder_run run = run_recorder(folder.path, c.args);
        EXPECT_EQ(run.status, 2);
        // Empty output shows that the refusal came before any figure was printed.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
