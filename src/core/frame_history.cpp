// The ring of the last frames' states.
#include "core/frame_history.h"

// Copies a run's state into a ring indexed by frame number, and back. The bounds oldest and newest
// alone decide which slots count, so clear_history must come before the first use. Forgotten
// states stay in place until overwritten.
frame_state state_of(const run_state &run)
{
    return frame_state{run.cam, run.speed, run.scene, run.thumbnail, run.view, run.fill, run.threshold};
}

void restore_state(run_state &run, const frame_state &state, bool drawing)
{
    run.cam = state.cam;
    run.speed = state.speed;
    run.scene = state.scene;
    if (!drawing)
        return;
    run.thumbnail = state.thumbnail;
    run.view = state.view;
    run.fill = state.fill;
    run.threshold = state.threshold;
}

void clear_history(frame_history &history)
{
    history.oldest = 0;
    history.newest = -1;
}

static long slot(long frame)
{
    return frame % HISTORY_FRAMES;
}

void remember_frame(frame_history &history, long frame, const frame_state &state)
{
    const bool empty = history.newest < history.oldest;
    if (empty || frame < history.oldest || frame > history.newest + 1)
        history.oldest = frame;
    history.newest = frame;
    // With frames 0 to 9999 held, frame 10000 raises oldest to 1, because it takes slot 0 from
    // frame 0.
    if (history.newest - history.oldest >= HISTORY_FRAMES)
        history.oldest = history.newest - HISTORY_FRAMES + 1;
    history.states[slot(frame)] = state;
}

const frame_state *remembered_frame(const frame_history &history, long frame)
{
    if (frame < history.oldest || frame > history.newest)
        return nullptr;
    return &history.states[slot(frame)];
}
