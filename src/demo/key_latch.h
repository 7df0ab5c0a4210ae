// Presses latched between two polls of the keys.  The demo polls once a
// frame; at --fps 1 a key pressed and released within the second between
// two polls would never be seen down.  The display library's input thread
// reports every key event as it comes (keyboard_lowlevel_callback); each
// press of one of the demo's keys sets its bit here, and the next poll takes
// the bits and counts those keys as down.
#pragma once

#include <atomic>

#include "core/keys.h"

// The display library's scancode of one of the demo's keys.
struct scancode_key {
    int scancode;
    key_id id;
};

// The bit of the key a keyboard event presses: event is the scancode, with
// bit 7 set for a release (as the library reports it).  0 for a release
// or a key that is not among keys.
key_mask pressed_key(int event, const scancode_key *keys, int count);

// Written by the input thread, taken by the main thread: a lock-free word.
struct key_latch {
    std::atomic<unsigned> pressed{0};
};

// On the input thread: notes a press.
void latch_press(key_latch &latch, key_mask keys);

// At a poll: the presses since the poll before, cleared at once so that
// none is counted twice or lost between the read and the clear.
key_mask take_presses(key_latch &latch);

// The keys that count as down at a poll: those down now, and those pressed
// since the poll before, however briefly.  A key held down is down either
// way and still acts once a frame; a press of a once-per-press key that
// began and ended between two polls is counted once.
inline key_mask keys_at_poll(key_mask down_now, key_mask pressed_since)
{
    return (key_mask)(down_now | pressed_since);
}
