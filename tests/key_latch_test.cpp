// The presses latched between two polls: a key pressed and released
// between polls still counts, once; a key held counts as it always did.
#include <gtest/gtest.h>

#include <vector>

#include "core/frame_loop.h"
#include "core/keys.h"
#include "demo/key_latch.h"
#include "test_support.h"

namespace {

// Made-up scancodes: the library's own are for main.cpp alone.
const scancode_key keys[] = {{10, KEY_ID_F5}, {11, KEY_ID_ESC}, {12, KEY_ID_PLUS_PAD}, {13, KEY_ID_F4}};
const int KEY_COUNT = sizeof keys / sizeof keys[0];
const int RELEASE = 0x80;

TEST(KeyLatch, PressesOfTheListedKeysOnly)
{
    EXPECT_EQ(pressed_key(10, keys, KEY_COUNT), KEY_BIT_F5);
    EXPECT_EQ(pressed_key(13, keys, KEY_COUNT), KEY_BIT_F4);
    EXPECT_EQ(pressed_key(10 | RELEASE, keys, KEY_COUNT), 0);
    EXPECT_EQ(pressed_key(14, keys, KEY_COUNT), 0);
    EXPECT_EQ(pressed_key(14 | RELEASE, keys, KEY_COUNT), 0);
}

TEST(KeyLatch, TakenOnceThenClear)
{
    key_latch latch;
    latch_press(latch, KEY_BIT_F5);
    latch_press(latch, KEY_BIT_ESC);
    latch_press(latch, 0);
    EXPECT_EQ(take_presses(latch), KEY_BIT_F5 | KEY_BIT_ESC);
    EXPECT_EQ(take_presses(latch), 0);
}

// Poll by poll: the key events since the poll before (press or release of
// a scancode) and whether the key is down at the poll itself.
struct poll {
    std::vector<int> events;
    key_mask down_now;
};

struct latch_case {
    const char *name;
    std::vector<poll> polls;
    int fill_changes, speed_steps;
    bool ends;
};

const latch_case latch_cases[] = {
    // Down and up again between two polls: without the latch no poll
    // would see it.
    {"F5 tapped between polls toggles once", {{{}, 0}, {{10, 10 | RELEASE}, 0}, {{}, 0}, {{}, 0}}, 1, 0, false},
    {"F5 tapped twice between polls still toggles once", {{{10, 10 | RELEASE, 10, 10 | RELEASE}, 0}, {{}, 0}},
     1, 0, false},
    // Held over many polls, with the repeats of the key's auto-repeat
    // latched at each: one press.
    {"F5 held with auto-repeat toggles once",
     {{{10}, KEY_BIT_F5}, {{10, 10}, KEY_BIT_F5}, {{10}, KEY_BIT_F5}, {{10 | RELEASE}, 0}, {{}, 0}}, 1, 0, false},
    {"F5 tapped in two frames toggles twice", {{{10, 10 | RELEASE}, 0}, {{}, 0}, {{10, 10 | RELEASE}, 0}}, 2, 0,
     false},
    // A held key acts once a frame, and a tap of it once.
    {"keypad plus held for three polls", {{{12}, KEY_BIT_PLUS_PAD}, {{12}, KEY_BIT_PLUS_PAD}, {{12}, KEY_BIT_PLUS_PAD}},
     0, 3, false},
    {"keypad plus tapped between polls", {{{12, 12 | RELEASE}, 0}, {{}, 0}}, 0, 1, false},
    {"Esc tapped between polls ends the run", {{{}, 0}, {{11, 11 | RELEASE}, 0}}, 0, 0, true},
    {"other keys change nothing", {{{14, 14 | RELEASE}, 0}, {{15}, 0}}, 0, 0, false},
};

TEST(KeyLatch, EventsBetweenPollsActOnTheRun)
{
    for (const latch_case &c : latch_cases) {
        SCOPED_TRACE(c.name);
        auto run = fresh_run();
        key_latch latch;
        int fill_changes = 0;
        bool ended = false;
        for (const poll &p : c.polls) {
            for (int event : p.events)
                latch_press(latch, pressed_key(event, keys, KEY_COUNT));
            const key_outcome outcome = apply_keys(*run, keys_at_poll(p.down_now, take_presses(latch)));
            fill_changes += outcome.fill_changed;
            ended |= outcome.end;
        }
        EXPECT_EQ(fill_changes, c.fill_changes);
        EXPECT_EQ(run->speed, 15 + c.speed_steps);
        EXPECT_EQ(ended, c.ends);
    }
}

} // namespace
