// The keys of the page: the browser's name of each of the demo's keys, so
// that the page can hand the frame loop a key_mask of the keys down.
#pragma once

#include "core/keys.h"

// The KeyboardEvent.code of each key in key_id order, separated by
// spaces: word k is the key of key_bit(k), and a key two codes act as
// has both, separated by a comma ("ArrowRight,Period").
const char *page_key_codes();

// The legend of the keys from the core's key table: for each key a line
// of its label, a tab and what it does, as --help lists them.
const char *page_key_legend();
