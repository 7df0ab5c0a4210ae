// The pause's rules over sequences of polls, and the ring of the frames
// stepped back through.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/frame_history.h"
#include "core/pause.h"
#include "test_support.h"

namespace {

// One poll: the keys down ('S' Space, 'R' forward, 'L' back) at a time in
// milliseconds, and what it must do: 'p' paused by it, 'r' resumed, '+'
// '-' a step, '.' nothing.
struct poll {
    // Each key is looked up by its letter, so "RS" and "SR" mean the same; "" is a poll with no
    // key down.
    const char *keys;
    // Counted from one zero for the whole case, not from the poll before; the test turns it into
    // nanoseconds.
    int ms;
    // One mark per poll: a poll that both pauses and steps counts as 'p'.
    char does;
};

struct pause_case {
    const char *name;
    std::vector<poll> polls;
};

// The times sit on the edges of the repeat: pressed at 100 ms, a key does nothing at 599, steps at
// 600 (500 ms on), then at 640 and 680 (40 ms apart). The delay runs from the press even if the
// pause comes later: held from 0 and paused at 100, the key steps at 500.
const pause_case pause_cases[] = {
    {"Space once per press",
     {{"S", 0, 'p'}, {"S", 14, '.'}, {"S", 28, '.'}, {"", 42, '.'}, {"S", 56, 'r'}, {"", 70, '.'}, {"S", 84, 'p'}}},
    {"no steps while running", {{"R", 0, '.'}, {"", 14, '.'}, {"L", 28, '.'}, {"", 42, '.'}}},
    {"a press steps at once, held it repeats after the delay, 25 a second",
     {{"S", 0, 'p'}, {"R", 100, '+'}, {"R", 114, '.'}, {"R", 599, '.'}, {"R", 600, '+'}, {"R", 614, '.'},
      {"R", 640, '+'}, {"R", 660, '.'}, {"R", 680, '+'}, {"", 700, '.'}, {"R", 714, '+'}, {"R", 730, '.'}}},
    {"back repeats the same way",
     {{"S", 0, 'p'}, {"L", 10, '-'}, {"L", 509, '.'}, {"L", 510, '-'}, {"L", 550, '-'}, {"", 560, '.'}}},
    {"a late poll steps once and the repeat starts again from it",
     {{"S", 0, 'p'}, {"R", 0, '+'}, {"R", 500, '+'}, {"R", 2000, '+'}, {"R", 2010, '.'}, {"R", 2040, '+'}}},
    {"both step keys step neither way; letting one go presses the other",
     {{"S", 0, 'p'}, {"RL", 10, '.'}, {"RL", 900, '.'}, {"L", 910, '-'}, {"RL", 920, '.'}, {"R", 930, '+'}}},
    {"a step key held while running is no press when the pause comes",
     {{"R", 0, '.'}, {"RS", 100, 'p'}, {"R", 499, '.'}, {"R", 500, '+'}}},
    {"pressed with Space, a step key steps in the poll that pauses", {{"SR", 0, 'p'}, {"SR", 14, '.'}}},
    {"resuming stops the steps of a held key", {{"S", 0, 'p'}, {"R", 10, '+'}, {"RS", 20, 'r'}, {"R", 600, '.'}}},
};

TEST(Pause, polls_against_their_rules)
{
    for (const pause_case &c : pause_cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, since what one poll leaves behind decides what the next one
        // does.
        pause_state state = start_pause();
        for (size_t k = 0; k < c.polls.size(); k++) {
            const poll &p = c.polls[k];
            const std::string keys = p.keys;
            const bool was_paused = state.paused;
            const pause_outcome o =
                poll_pause(state, pause_keys{keys.find('S') != std::string::npos, keys.find('R') != std::string::npos,
                                             keys.find('L') != std::string::npos},
                           p.ms * (int64_t)1000000);
            char did = o.step > 0 ? '+' : o.step < 0 ? '-' : '.';
            if (o.toggled)
                did = state.paused ? 'p' : 'r';
            EXPECT_EQ(did, p.does) << "poll " << k << " at " << p.ms << " ms";
            // The paused flag must flip exactly when the poll reports a toggle.
            EXPECT_EQ(state.paused, o.toggled != was_paused) << "poll " << k;
            // The mark of a toggle has hidden any step, so this looks at the step itself: one may
            // come with the poll that pauses, none with the poll that resumes.
            EXPECT_TRUE(o.step == 0 || !o.toggled || state.paused) << "poll " << k;
        }
    }
}

// Frame f's state marked by its camera's z.
frame_state state_at(long frame)
{
    frame_state s{};
    // Frame numbers this small are exact in float, so frame_held can cast the mark back without
    // loss.
    s.cam.z = (float)frame;
    return s;
}

// The mark of the state held for a frame, or -1 when the history returns null for it. Marks here
// are 0 or more, so the two cannot be confused.
long frame_held(const frame_history &h, long frame)
{
    const frame_state *s = remembered_frame(h, frame);
    return s ? (long)s->cam.z : -1;
}

// The literals need HISTORY_FRAMES to be 10,000: frames 0 to 10,004 go in, five too many, so 0 to
// 4 drop out and 5 is the oldest held.
TEST(FrameHistory, holds_the_last_frames_in_order)
{
    std::unique_ptr<frame_history> h(new frame_history);
    clear_history(*h);
    EXPECT_EQ(frame_held(*h, 0), -1);
    for (long f = 0; f < HISTORY_FRAMES + 5; f++)
        remember_frame(*h, f, state_at(f));
    EXPECT_EQ(frame_held(*h, 4), -1);
    for (long f : {5L, 6L, 9999L, 10000L, 10004L})
        EXPECT_EQ(frame_held(*h, f), f);
    EXPECT_EQ(frame_held(*h, 10005), -1);
}

TEST(FrameHistory, a_frame_remembered_again_forgets_the_frames_after_it)
{
    std::unique_ptr<frame_history> h(new frame_history);
    clear_history(*h);
    for (long f = 0; f <= 20; f++)
        remember_frame(*h, f, state_at(f));
    // The mark 112 tells the new frame 12 from the old one. The old frames 13 to 20 belonged to
    // the path it replaces.
    remember_frame(*h, 12, state_at(112));
    EXPECT_EQ(frame_held(*h, 12), 112);
    EXPECT_EQ(frame_held(*h, 11), 11);
    EXPECT_EQ(frame_held(*h, 13), -1);
    remember_frame(*h, 13, state_at(113));
    EXPECT_EQ(frame_held(*h, 13), 113);
    EXPECT_EQ(frame_held(*h, 0), 0);
    // Beyond the next frame there is no path from the frames held.
    remember_frame(*h, 30, state_at(30));
    // Frame 30 does not follow 13, the newest held, so 13 goes although the ring has room for it.
    EXPECT_EQ(frame_held(*h, 13), -1);
    EXPECT_EQ(frame_held(*h, 30), 30);
}

TEST(FrameHistory, restores_the_path_and_the_drawing_when_asked)
{
    auto run = fresh_run();
    run->cam.z = 5;
    run->speed = 3;
    run->scene = &PLANES;
    run->view = VIEW_ERROR;
    run->fill = FILL_SHARP;
    run->threshold = 4;
    run->thumbnail = false;
    const frame_state saved = state_of(*run);
    auto later = fresh_run();
    // Differs from the saved VIEW_ERROR, so a restore without the drawing shows that it left the
    // view alone.
    later->view = VIEW_EXACT;
    restore_state(*later, saved, false);
    EXPECT_EQ(later->cam.z, 5);
    EXPECT_EQ(later->speed, 3);
    EXPECT_EQ(later->scene, &PLANES);
    EXPECT_EQ(later->view, VIEW_EXACT);
    // Fill and thumbnail are still those of fresh_run, not the saved ones.
    EXPECT_EQ(later->fill, FILL_DEMO);
    EXPECT_TRUE(later->thumbnail);
    restore_state(*later, saved, true);
    EXPECT_EQ(later->view, VIEW_ERROR);
    EXPECT_EQ(later->fill, FILL_SHARP);
    EXPECT_EQ(later->threshold, 4);
    EXPECT_FALSE(later->thumbnail);
}

}  // namespace
