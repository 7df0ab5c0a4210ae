// The keys the page hands to the frame loop: one bit each in the mask the
// page passes after every frame it shows.
#pragma once

#include "core/frame_loop.h"

enum {
    PAGE_F1,
    PAGE_F2,
    PAGE_F3,
    PAGE_F4,
    PAGE_F5,
    PAGE_BACKSPACE,
    PAGE_PLUS_PAD,
    PAGE_MINUS_PAD,
    PAGE_ASTERISK,
    PAGE_SLASH_PAD,
    PAGE_ESC,
    PAGE_KEY_COUNT
};

// The KeyboardEvent.code of each key, separated by spaces: word k is the
// key of bit k.  The page reads its key map from here, so the bits have
// one definition.
const char *page_key_codes();

inline bool page_key_down(unsigned mask, int key)
{
    return (mask >> key & 1) != 0;
}

// The keys of the first frame loop controls (F1 to F3, Backspace, keypad
// plus and minus, Esc) as the mask has them.
key_state page_key_state(unsigned mask);
