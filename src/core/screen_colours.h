// The colours the demo's window shows for its palette.  The palette holds
// 6-bit components, 0 to 63, as the VGA did; the Allegro 4 library turns
// each into the 8 bits of a true-colour screen with its own table,
// _rgb_scale_6, which follows the six bits with their top two (c * 4 +
// c / 16).  That is not c * 255 / 63: at 30 of the 64 levels the screen
// is one higher.  Pictures of the frames use this table, so that they
// show what the window shows, pixel for pixel.
#pragma once

#include <cstdint>

inline constexpr uint8_t screen_component_table[64] = {
    0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,
    65,  69,  73,  77,  81,  85,  89,  93,  97,  101, 105, 109, 113, 117, 121, 125,
    130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
    195, 199, 203, 207, 211, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255,
};

// A 6-bit palette component as the window shows it; only its low six
// bits count, as the library reads them.
inline uint8_t screen_component(uint8_t c)
{
    return screen_component_table[c & 63];
}
