// The frame loop with its pause.
#include "core/paused_loop.h"

#include "core/scenes/exact_view.h"
#include "core/views.h"

void start_paused_loop(paused_loop &loop)
{
    loop.pause = start_pause();
    loop.shown = -1;
    loop.rays = 0;
    loop.drawing_changed = false;
    loop.before = loop_keys{};
    clear_history(loop.history);
}

// One frame step of the run into rows, the exact grid cast as well when
// the run wants it in every view.
static long draw(run_state &run, uint8_t *const *rows)
{
    const long rays = draw_view_frame(run, rows);
    if (run.exact_every_frame && run.view == VIEW_LATTICE)
        cast_exact_view(run.scene, run.cam, run.grids.exact);
    return rays;
}

void draw_next_frame(paused_loop &loop, run_state &run, uint8_t *const *rows)
{
    remember_frame(loop.history, loop.shown + 1, state_of(run));
    loop.rays = draw(run, rows);
    loop.shown++;
}

void draw_shown_again(paused_loop &loop, run_state &run, uint8_t *const *rows)
{
    const frame_state *state = remembered_frame(loop.history, loop.shown);
    if (!state)
        return;
    restore_state(run, *state, false);
    loop.rays = draw(run, rows);
}

// The keys as the loop that never pauses applies them; true for Esc.
static bool apply_frame_keys(run_state &run, const loop_keys &keys)
{
    const bool end = apply_controls(run, keys.held);
    apply_view_key(run, keys.f4);
    apply_fill_keys(run, keys.f5, keys.asterisk, keys.slash);
    return end;
}

// The once-per-press keys as found down at this poll.
static void note_keys_down(run_state &run, const loop_keys &keys)
{
    run.f4_was_down = keys.f4;
    run.f5_was_down = keys.f5;
    run.asterisk_was_down = keys.asterisk;
    run.slash_was_down = keys.slash;
}

// The keys down now that were up at the previous poll.
static loop_keys pressed_since(const loop_keys &now, const loop_keys &before)
{
    loop_keys p{};
    p.held.f1 = now.held.f1 && !before.held.f1;
    p.held.f2 = now.held.f2 && !before.held.f2;
    p.held.f3 = now.held.f3 && !before.held.f3;
    p.held.backspace = now.held.backspace && !before.held.backspace;
    p.held.plus_pad = now.held.plus_pad && !before.held.plus_pad;
    p.held.minus_pad = now.held.minus_pad && !before.held.minus_pad;
    p.f4 = now.f4 && !before.f4;
    p.f5 = now.f5 && !before.f5;
    p.asterisk = now.asterisk && !before.asterisk;
    p.slash = now.slash && !before.slash;
    return p;
}

// Paused: the keys pressed act once on the state that drew the frame
// shown, which is drawn again.  A key that moves the path makes that
// state frame shown's anew, and the frames held after it another path's.
static bool act_on_frame_shown(paused_loop &loop, run_state &run, const loop_keys &pressed,
                               uint8_t *const *rows)
{
    const key_state &h = pressed.held;
    const bool path = h.f1 || h.f2 || h.f3 || h.plus_pad || h.minus_pad;
    const bool drawing = h.backspace || pressed.f4 || pressed.f5 || pressed.asterisk || pressed.slash;
    const frame_state *state = remembered_frame(loop.history, loop.shown);
    if (!(path || drawing) || !state)
        return false;
    restore_state(run, *state, false);
    note_keys_down(run, loop_keys{});
    apply_frame_keys(run, pressed);
    if (path)
        remember_frame(loop.history, loop.shown, state_of(run));
    loop.drawing_changed = loop.drawing_changed || drawing;
    loop.rays = draw(run, rows);
    return true;
}

// Paused: one frame forward or back; false when there is none.
static bool step_frame_shown(paused_loop &loop, run_state &run, int step, uint8_t *const *rows)
{
    const frame_state *state = remembered_frame(loop.history, loop.shown + step);
    if (state) {
        restore_state(run, *state, !loop.drawing_changed);
        loop.rays = draw(run, rows);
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

loop_outcome after_poll(paused_loop &loop, run_state &run, const loop_keys &keys, int64_t now,
                        uint8_t *const *rows)
{
    const int view = run.view, fill = run.fill, threshold = run.threshold;
    const pause_outcome pause = poll_pause(loop.pause, keys.pause, now);
    loop_outcome outcome{keys.held.esc, false, pause.toggled, false, false};
    if (!loop.pause.paused) {
        outcome.end = apply_frame_keys(run, keys);
        if (!outcome.end) {
            draw_next_frame(loop, run, rows);
            outcome.drawn = true;
        }
    } else if (!outcome.end) {
        if (pause.toggled)
            loop.drawing_changed = false;
        outcome.drawn = act_on_frame_shown(loop, run, pressed_since(keys, loop.before), rows);
        if (pause.step && step_frame_shown(loop, run, pause.step, rows))
            outcome.drawn = true;
        note_keys_down(run, keys);
    }
    loop.before = keys;
    outcome.view_changed = run.view != view;
    outcome.fill_changed = run.fill != fill || run.threshold != threshold;
    return outcome;
}
