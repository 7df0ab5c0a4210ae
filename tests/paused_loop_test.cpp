// The pause against the recorder: sessions of polls through the paused
// loop, every frame it shows compared with the frame the recorder gives
// for that camera, view and fill.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "core/paused_loop.h"
#include "core/scenes/exact_view.h"
#include "demo/save_frame.h"
#include "run_recorder.h"
#include "temp_folder.h"
#include "test_support.h"

namespace {

// One byte per pixel, row after row: the layout of the recorder's raw file and of the test's frame
// buffer, so the two compare directly.
typedef std::vector<uint8_t> frame_bytes;

// The recorder's frames for its arguments after --frames 16 --raw,
// recorded once per test.
class recordings {
public:
    // Runs the recorder the first time args is asked for and answers from memory after that. With
    // 16 frames recorded, k runs from 0 to 15; beyond the frames there are, the check fails and an
    // empty frame comes back, which matches no frame shown. The reference stays good while other
    // recordings are added, as a map does not move its elements.
    const frame_bytes &frame(const std::string &args, long k)
    {
        std::vector<frame_bytes> &frames = made[args];
        if (frames.empty())
            frames = record(args);
        EXPECT_LT(k, (long)frames.size()) << args;
        // Static because the function returns a reference to it, which must outlive the call.
        static const frame_bytes none;
        return k < (long)frames.size() ? frames[k] : none;
    }

private:
    // Every recording writes the same frames.raw here, so record reads the file into memory before
    // it returns.
    temp_folder folder;
    std::map<std::string, std::vector<frame_bytes>> made;

    std::vector<frame_bytes> record(const std::string &args)
    {
        std::vector<std::string> argv{"--frames", "16", "--raw", "frames.raw"};
        std::istringstream words(args);
        // Split at white space with no quoting: "--keys 2:F3;5:F1" becomes two arguments, and no
        // single argument can contain a space.
        for (std::string w; words >> w;)
            argv.push_back(w);
        const recorder_run run = run_recorder(folder.path, argv);
        EXPECT_EQ(run.status, 0) << args << ": " << run.err;
        const std::string raw = file_bytes(folder / "frames.raw");
        std::vector<frame_bytes> frames;
        // The raw file is read as frames laid end to end with no header; an incomplete last one is
        // left out.
        for (size_t at = 0; at + VIEW_WIDTH * VIEW_HEIGHT <= raw.size(); at += VIEW_WIDTH * VIEW_HEIGHT)
            frames.emplace_back(raw.begin() + at, raw.begin() + at + VIEW_WIDTH * VIEW_HEIGHT);
        return frames;
    }
};

// The keys of one poll by the names of the recorder's scripts, Space and
// the step keys as SPACE, RIGHT and LEFT.
key_mask keys_of(const std::string &names)
{
    std::istringstream words(names);
    std::string frame_keys;
    key_mask keys = 0;
    // The pause's three keys are picked out here; the other names are gathered into one string for
    // keys_named, so "SPACE F3" passes on " F3".
    for (std::string w; words >> w;) {
        if (w == "SPACE")
            keys |= KEY_BIT_SPACE;
        else if (w == "RIGHT")
            keys |= KEY_BIT_RIGHT;
        else if (w == "LEFT")
            keys |= KEY_BIT_LEFT;
        else
            frame_keys += " " + w;
    }
    return (key_mask)(keys | keys_named(frame_keys));
}

// One poll and the frame it leaves shown: frame `frame` of the recording
// the recorder makes with `recording` (a key script and options).
struct session_poll {
    const char *keys;
    // Also the number loop->shown must have after the poll.
    long frame;
    const char *recording;
};

// The polls start with frame 0 on show, so a first poll without keys shows frame 1.
struct session_case {
    const char *name;
    std::vector<session_poll> polls;
};

const char *const plain = "";
// A key scripted at frame 2 first acts on frame 3: it matches a key pressed in the poll that draws
// frame 3, or one pressed while frame 3 is shown paused.
const char *const planes_at_3 = "--keys 2:F3";
const char *const sphere_at_3 = "--keys 2:F2";

// Each poll names the recording that would have led to the same picture, which may change while
// the frame does not. With the thumbnail, BACKSPACE on paused frame 2 gives "--keys 1:BACKSPACE";
// LEFT then shows frame 1, still without it, so the key must be scripted one frame earlier, at 0.
// A key named in two polls running is held, not pressed twice, so repeated presses have an empty
// poll or another key between them.
const session_case session_cases[] = {
    {"paused frames stay; steps go one frame either way; resuming goes on from the frame shown",
     {{"", 1, plain}, {"", 2, plain}, {"", 3, plain}, {"SPACE", 3, plain}, {"", 3, plain}, {"", 3, plain},
      {"RIGHT", 4, plain}, {"", 4, plain}, {"RIGHT", 5, plain}, {"LEFT", 4, plain}, {"", 4, plain},
      {"LEFT", 3, plain}, {"", 3, plain}, {"LEFT", 2, plain}, {"RIGHT", 3, plain}, {"SPACE", 4, plain},
      {"", 5, plain}, {"", 6, plain}}},
    {"a pause with no key leaves the next frame as it was", {{"SPACE", 0, plain}, {"", 0, plain},
                                                            {"SPACE", 1, plain}, {"", 2, plain}}},
    {"stepping back and forward replays the keys pressed while running",
     {{"", 1, "--keys 2:F3;5:F1"}, {"", 2, "--keys 2:F3;5:F1"}, {"F3", 3, "--keys 2:F3;5:F1"},
      {"", 4, "--keys 2:F3;5:F1"}, {"", 5, "--keys 2:F3;5:F1"}, {"F1", 6, "--keys 2:F3;5:F1"},
      {"SPACE", 6, "--keys 2:F3;5:F1"}, {"LEFT", 5, "--keys 2:F3;5:F1"}, {"", 5, "--keys 2:F3;5:F1"},
      {"LEFT", 4, "--keys 2:F3;5:F1"}, {"", 4, "--keys 2:F3;5:F1"}, {"LEFT", 3, "--keys 2:F3;5:F1"},
      {"", 3, "--keys 2:F3;5:F1"}, {"LEFT", 2, "--keys 2:F3;5:F1"}, {"RIGHT", 3, "--keys 2:F3;5:F1"},
      {"", 3, "--keys 2:F3;5:F1"}, {"RIGHT", 4, "--keys 2:F3;5:F1"}, {"", 4, "--keys 2:F3;5:F1"},
      {"RIGHT", 5, "--keys 2:F3;5:F1"}, {"", 5, "--keys 2:F3;5:F1"}, {"RIGHT", 6, "--keys 2:F3;5:F1"},
      {"", 6, "--keys 2:F3;5:F1"}, {"RIGHT", 7, "--keys 2:F3;5:F1"}, {"SPACE", 8, "--keys 2:F3;5:F1"}}},
    {"a view key while paused casts the same camera again; the view stays for the frames stepped to",
     {{"", 1, plain}, {"", 2, plain}, {"", 3, plain}, {"SPACE", 3, plain}, {"F4", 3, "--view exact"},
      {"", 3, "--view exact"}, {"F4", 3, "--view error"}, {"LEFT", 2, "--view error"},
      {"RIGHT", 3, "--view error"}, {"", 3, "--view error"}, {"RIGHT", 4, "--view error"},
      {"SPACE", 5, "--view error"}, {"F4", 6, plain}, {"", 7, plain}}},
    {"the fill and T while paused",
     {{"", 1, plain}, {"SPACE", 1, plain}, {"F5", 1, "--fill sharp"}, {"ASTERISK", 1, "--fill sharp --refine 16"},
      {"", 1, "--fill sharp --refine 16"}, {"ASTERISK", 1, "--fill sharp --refine 8"},
      {"SLASH_PAD", 1, "--fill sharp --refine 16"}, {"LEFT", 0, "--fill sharp --refine 16"},
      {"F5", 0, plain}}},
    {"a scene key while paused: the same camera in the new scene, the frames after it another path",
     {{"", 1, plain}, {"", 2, plain}, {"", 3, plain}, {"", 4, plain}, {"", 5, plain}, {"SPACE", 5, plain},
      {"LEFT", 4, plain}, {"", 4, plain}, {"LEFT", 3, plain}, {"F3", 3, planes_at_3}, {"RIGHT", 4, planes_at_3},
      {"", 4, planes_at_3}, {"RIGHT", 5, planes_at_3}, {"", 5, planes_at_3}, {"RIGHT", 6, planes_at_3},
      {"SPACE", 7, planes_at_3}, {"", 8, planes_at_3}}},
    {"F2 while paused: the sphere from its centre, speed 0",
     {{"", 1, plain}, {"", 2, plain}, {"", 3, plain}, {"SPACE", 3, plain}, {"F2", 3, sphere_at_3},
      {"F2", 3, sphere_at_3}, {"RIGHT", 4, sphere_at_3}, {"SPACE", 5, sphere_at_3}}},
    {"the thumbnail while paused",
     {{"", 1, plain}, {"", 2, plain}, {"SPACE", 2, plain}, {"BACKSPACE", 2, "--keys 1:BACKSPACE"},
      {"BACKSPACE", 2, "--keys 1:BACKSPACE"}, {"LEFT", 1, "--keys 0:BACKSPACE"},
      {"SPACE", 2, "--keys 0:BACKSPACE"}}},
};

// The loop, the run and the frame buffer belong together: each poll changes all three in place,
// and restart must renew the first two before it draws frame 0 into the third.
class PausedLoop : public ::testing::Test {
protected:
    std::unique_ptr<paused_loop> loop{new paused_loop};
    std::unique_ptr<run_state> run = fresh_run();
    test_frame frame;
    recordings recorded;
    // In nanoseconds. restart leaves it alone, so time only moves forward through the sessions of
    // one test.
    int64_t now = 0;

    void SetUp() override { restart(); }

    // A fresh run and loop, frame 0 shown.
    void restart()
    {
        run = fresh_run();
        start_paused_loop(*loop);
        draw_next_frame(*loop, *run, frame.rows);
    }

    // A copy, so a frame taken before a poll can be compared with the one after it.
    frame_bytes shown() const { return frame_bytes(&frame.pixels[0][0], &frame.pixels[0][0] + sizeof frame.pixels); }

    loop_outcome poll(const std::string &keys)
    {
        now += 14000000;  // 70 polls a second
        return after_poll(*loop, *run, keys_of(keys), now, frame.rows);
    }
};

TEST_F(PausedLoop, sessions_show_the_recorders_frames)
{
    for (const session_case &c : session_cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Stops the test at once if frame 0 is wrong, since every session builds on it.
        ASSERT_EQ(shown(), recorded.frame(plain, 0));
        for (size_t k = 0; k < c.polls.size(); k++) {
            const session_poll &p = c.polls[k];
            const frame_bytes before = shown();
            const loop_outcome o = poll(p.keys);
            SCOPED_TRACE("poll " + std::to_string(k) + " '" + p.keys + "'");
            EXPECT_FALSE(o.end);
            EXPECT_EQ(loop->shown, p.frame);
            EXPECT_TRUE(shown() == recorded.frame(p.recording, p.frame))
                << "not frame " << p.frame << " of '" << p.recording << "'";
            // A poll that reports nothing drawn must not have touched the rows. The reverse is not
            // asked: a redraw may give the same bytes.
            if (!o.drawn) {
                EXPECT_TRUE(shown() == before);
            }
        }
    }
}

TEST_F(PausedLoop, a_held_step_key_repeats_after_its_delay)
{
    // Pausing before the first plain poll keeps frame 0 shown, so loop->shown below is also the
    // number of steps taken.
    poll("SPACE");
    long steps = 0;
    for (int k = 0; k < 71; k++) {  // a second
        poll("RIGHT");
        // Poll 34 comes 34 * 14 = 476 ms after the press, still short of the 500 ms delay.
        if (k == 34) {
            EXPECT_EQ(loop->shown, 1) << "before the delay, one step";
        }
        steps = loop->shown;
    }
    // The first step at once, then one every 40 ms from 0.5 s on, polled
    // every 14 ms.
    EXPECT_GE(steps, 12);
    // The polls from 504 to 980 ms after the press leave room for 12 repeats if each 40 ms counts
    // from the poll that stepped, 13 if from the time it was due. With the first step that makes
    // 13 or 14; the lower bound allows one less. Both stay within the 16 frames recorded.
    EXPECT_LE(steps, 14);
    EXPECT_TRUE(shown() == recorded.frame(plain, loop->shown));
    // One poll with no key, so that RIGHT is up before LEFT goes down.
    poll("");
    // As many polls as RIGHT had, so LEFT can take back every step.
    for (int k = 0; k < 71; k++)
        poll("LEFT");
    EXPECT_EQ(loop->shown, 0) << "back to the first frame, and no further";
    EXPECT_TRUE(shown() == recorded.frame(plain, 0));
}

TEST_F(PausedLoop, esc_ends_the_run_paused_or_not)
{
    EXPECT_TRUE(poll("ESC").end);
    poll("SPACE");
    // Taken while paused: ESC must end the run without drawing over the frame shown.
    const frame_bytes before = shown();
    const loop_outcome o = poll("ESC");
    EXPECT_TRUE(o.end);
    EXPECT_FALSE(o.drawn);
    EXPECT_TRUE(shown() == before);
}

TEST_F(PausedLoop, the_exact_grid_of_the_frame_shown_on_demand)
{
    poll("");
    poll("SPACE");
    // Set only after frame 1 is drawn and paused, so the exact grid has to come from the redraw.
    run->exact_every_frame = true;
    // Wipes the grid, so cells that match below can only have been cast by draw_shown_again.
    fill_grid(run->grids.exact, tex_coord{0, 0});
    draw_shown_again(*loop, *run, frame.rows);
    EXPECT_TRUE(shown() == recorded.frame(plain, 1));
    auto exact = fresh_run();
    // Two steps for frame 1, because the camera is stepped before each frame is drawn, frame 0
    // included. Casting directly from that camera gives a reference that does not pass through the
    // loop.
    for (int k = 0; k < 2; k++)
        step_camera(exact->cam, exact->speed);
    cast_exact_view(*exact->scene, exact->cam, exact->grids.exact);
    EXPECT_TRUE(same_cells(exact->grids.exact, run->grids.exact));
}

// F12 writes the frame shown, as the recorder writes that frame's PNG:
// the same bytes.
TEST_F(PausedLoop, the_saved_frame_is_the_recorders_png)
{
    // Frames saved while running, after a view change and a step back, and after a scene key with
    // fill and view changed. In the last, F3 comes in the poll that draws frame 2, hence "1:F3",
    // and the empty poll between the two F4s makes the second a new press, from exact on to error.
    const struct {
        std::vector<const char *> polls;
        long frame;
        std::vector<std::string> recording;
    } cases[] = {
        {{"", "", ""}, 3, {}},
        {{"", "", "", "SPACE", "F4", "", "LEFT"}, 2, {"--view", "exact"}},
        {{"", "F3", "", "SPACE", "F5", "", "F4", "", "F4", "RIGHT"}, 4, {"--keys", "1:F3", "--fill", "sharp",
                                                                          "--view", "error"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        restart();
        for (const char *keys : c.polls)
            poll(keys);
        // On another frame the comparison of the files would mean nothing.
        ASSERT_EQ(loop->shown, c.frame);
        // A folder for each case, so neither file can be left over from the case before.
        temp_folder folder;
        std::string saved, error;
        ASSERT_TRUE(save_frame(folder.path, frame.rows, run->view, loop->shown, saved, error)) << error;
        std::vector<std::string> args{"--frame", std::to_string(c.frame), "-o", "recorded.png"};
        args.insert(args.end(), c.recording.begin(), c.recording.end());
        const recorder_run recorded_png = run_recorder(folder.path, args);
        ASSERT_EQ(recorded_png.status, 0) << recorded_png.err;
        const std::string bytes = file_bytes(folder / saved);
        // Guards the comparison below, which two empty files would also pass.
        EXPECT_GT(bytes.size(), 1000u);
        EXPECT_TRUE(bytes == file_bytes(folder / "recorded.png")) << saved << " is not the recorder's PNG";
    }
}

}  // namespace
