// The latch of key presses between polls.
#include "demo/key_latch.h"

// Presses gather by OR into one atomic word and leave in a single exchange; relaxed order is
// enough, as the word guards no other data.
key_mask pressed_key(int event, const scancode_key *keys, int count)
{
    if (event & 0x80)
        return 0;
    for (int k = 0; k < count; k++)
        if (keys[k].scancode == event)
            return key_bit(keys[k].id);
    return 0;
}

void latch_press(key_latch &latch, key_mask keys)
{
    if (keys)
        latch.pressed.fetch_or(keys, std::memory_order_relaxed);
}

key_mask take_presses(key_latch &latch)
{
    return (key_mask)latch.pressed.exchange(0, std::memory_order_relaxed);
}
