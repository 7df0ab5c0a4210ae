// The frame loop with its pause.
#include "core/paused_loop.h"

void start_paused_loop(paused_loop &loop)
{
    loop.pause = start_pause();
    loop.shown = -1;
    loop.rays = 0;
    loop.drawing_changed = false;
    loop.before = 0;
    clear_history(loop.history);
}

void draw_next_frame(paused_loop &loop, run_state &run, uint8_t *const *rows)
{
    remember_frame(loop.history, loop.shown + 1, state_of(run));
    loop.rays = step_frame(run, rows);
    loop.shown++;
}

void draw_shown_again(paused_loop &loop, run_state &run, uint8_t *const *rows)
{
    const frame_state *state = remembered_frame(loop.history, loop.shown);
    if (!state)
        return;
    restore_state(run, *state, false);
    loop.rays = step_frame(run, rows);
}

// The keys that move the path, and those that change only how a frame is
// drawn.
static const key_mask PATH_KEYS = KEY_BIT_F1 | KEY_BIT_F2 | KEY_BIT_F3 | KEY_BIT_PLUS_PAD | KEY_BIT_MINUS_PAD;
static const key_mask DRAWING_KEYS =
    KEY_BIT_BACKSPACE | KEY_BIT_F4 | KEY_BIT_F5 | KEY_BIT_ASTERISK | KEY_BIT_SLASH_PAD | KEY_BIT_F7 | KEY_BIT_F8;

// Paused: the keys pressed act once on the state that drew the frame
// shown, which is drawn again.  A key that moves the path makes that
// state frame shown's anew, and the frames held after it another path's.
static bool act_on_frame_shown(paused_loop &loop, run_state &run, key_mask pressed, uint8_t *const *rows)
{
    const frame_state *state = remembered_frame(loop.history, loop.shown);
    pressed &= PATH_KEYS | DRAWING_KEYS;
    if (!pressed || !state)
        return false;
    restore_state(run, *state, false);
    // Every key pressed acts once, the once-per-press ones as well.
    run.keys_before = 0;
    apply_keys(run, pressed);
    if (pressed & PATH_KEYS)
        remember_frame(loop.history, loop.shown, state_of(run));
    loop.drawing_changed = loop.drawing_changed || (pressed & DRAWING_KEYS);
    loop.rays = step_frame(run, rows);
    return true;
}

// Paused: one frame forward or back; false when there is none.
static bool step_frame_shown(paused_loop &loop, run_state &run, int step, uint8_t *const *rows)
{
    const frame_state *state = remembered_frame(loop.history, loop.shown + step);
    if (state) {
        restore_state(run, *state, !loop.drawing_changed);
        loop.rays = step_frame(run, rows);
        loop.shown += step;
        return true;
    }
    if (step < 0 || loop.shown < 0)
        return false;
    // The newest frame: the run stands after its step, as the loop
    // leaves it for a poll with no key down.
    draw_next_frame(loop, run, rows);
    return true;
}

loop_outcome after_poll(paused_loop &loop, run_state &run, key_mask keys, int64_t now, uint8_t *const *rows)
{
    const int view = run.view, fill = run.fill, threshold = run.threshold;
    const frame_shape shape = run.shape;
    const pause_outcome pause = poll_pause(
        loop.pause, pause_keys{(keys & KEY_BIT_SPACE) != 0, (keys & KEY_BIT_RIGHT) != 0, (keys & KEY_BIT_LEFT) != 0},
        now);
    const key_mask down = keys & FRAME_KEYS;
    loop_outcome outcome{(down & KEY_BIT_ESC) != 0, false, pause.toggled, false, false, false};
    if (!loop.pause.paused) {
        outcome.end = apply_keys(run, down).end;
        if (!outcome.end) {
            draw_next_frame(loop, run, rows);
            outcome.drawn = true;
        }
    } else if (!outcome.end) {
        if (pause.toggled)
            loop.drawing_changed = false;
        outcome.drawn = act_on_frame_shown(loop, run, down & ~loop.before, rows);
        if (pause.step && step_frame_shown(loop, run, pause.step, rows))
            outcome.drawn = true;
        // As found at this poll, for the once-per-press rule after resuming.
        run.keys_before = down;
    }
    loop.before = down;
    outcome.view_changed = run.view != view;
    outcome.fill_changed = run.fill != fill || run.threshold != threshold;
    outcome.shape_changed = run.shape.resolution != shape.resolution || run.shape.step != shape.step;
    return outcome;
}
