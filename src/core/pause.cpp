// The pause and the single steps.
#include "core/pause.h"

// Turns key levels into presses and timed repeats by comparing them with the state the previous
// poll left.
pause_state start_pause()
{
    return pause_state{false, false, 0, 0};
}

// The step the keys ask for at this poll, held keys repeating.
static int step_asked(pause_state &state, const pause_keys &keys, int64_t now)
{
    const int direction = keys.forward == keys.back ? 0 : keys.forward ? 1 : -1;
    if (direction != state.direction) {
        state.direction = direction;
        state.next_repeat = now + STEP_REPEAT_DELAY;
        return direction;
    }
    if (direction == 0 || now < state.next_repeat)
        return 0;
    state.next_repeat += STEP_REPEAT_PERIOD;
    // A key pressed at 0 ms and next polled at 600 repeats at 640, not at the overdue 540.
    if (state.next_repeat <= now)
        state.next_repeat = now + STEP_REPEAT_PERIOD;
    return direction;
}

pause_outcome poll_pause(pause_state &state, const pause_keys &keys, int64_t now)
{
    pause_outcome outcome{keys.toggle && !state.toggle_was_down, 0};
    state.toggle_was_down = keys.toggle;
    if (outcome.toggled)
        state.paused = !state.paused;
    // Called while running too, or a key held since before the pause would count as newly pressed.
    const int step = step_asked(state, keys, now);
    if (state.paused)
        outcome.step = step;
    return outcome;
}
