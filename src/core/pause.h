// The rules of the pause: Space pauses and resumes, and while paused the
// step keys move one frame of the path at a time, forward or back.  Pure:
// the time of the poll is passed in.
#pragma once

#include <cstdint>

// The pause's keys as one poll finds them.
struct pause_keys {
    bool toggle;   // Space
    bool forward;  // Right arrow or '.'
    bool back;     // Left arrow or ','
};

// A step key held down steps again after STEP_REPEAT_DELAY, then every
// STEP_REPEAT_PERIOD, as a key held in a text field repeats: 0.5 s, then
// 25 a second.  In nanoseconds.
inline constexpr int64_t STEP_REPEAT_DELAY = 500000000;
inline constexpr int64_t STEP_REPEAT_PERIOD = 40000000;

struct pause_state {
    bool paused;
    bool toggle_was_down;  // Space at the previous poll
    int direction;         // the step key held at the previous poll: +1, -1 or 0
    int64_t next_repeat;   // when that key steps again
};

// Running, no key down.
pause_state start_pause();

// What one poll does.
struct pause_outcome {
    bool toggled;  // paused or resumed by this poll
    int step;      // +1 one frame forward, -1 one back, 0 none
};

// One poll at time `now`.  Space acts once per press.  A step key acts
// when it goes down, and again while it stays down each time a repeat is
// due, at most once a poll, so a late poll is no burst of steps.  Both
// step keys down together step neither way; letting one of them go is a
// new press of the other.  Steps are taken only while paused (with the
// poll that pauses); a step key held while running starts its delay
// nonetheless.
pause_outcome poll_pause(pause_state &state, const pause_keys &keys, int64_t now);
