// The demo's keys: an id and a bit each, and the one table that names them
// for the recorder's scripts, for --help and the manual, and says what each
// does and whether it acts once per press.
#pragma once

#include <cstdint>

// In the order the keys are listed.  The names stay clear of the
// display library's KEY_ macros.
enum key_id {
    KEY_ID_F1,
    KEY_ID_F2,
    KEY_ID_F3,
    KEY_ID_BACKSPACE,
    KEY_ID_PLUS_PAD,
    KEY_ID_MINUS_PAD,
    KEY_ID_ESC,
    KEY_ID_F4,
    KEY_ID_F5,
    KEY_ID_SLASH_PAD,
    KEY_ID_ASTERISK,
    KEY_ID_F7,
    KEY_ID_F8,
    KEY_ID_SPACE,
    KEY_ID_RIGHT,
    KEY_ID_LEFT,
    KEY_ID_F6,
    KEY_ID_F12,
    KEY_IDS
};

// The keys down at a poll, one bit per key_id.
typedef uint32_t key_mask;

constexpr key_mask key_bit(key_id id)
{
    return (key_mask)(1u << id);
}

inline constexpr key_mask KEY_BIT_F1 = key_bit(KEY_ID_F1);
inline constexpr key_mask KEY_BIT_F2 = key_bit(KEY_ID_F2);
inline constexpr key_mask KEY_BIT_F3 = key_bit(KEY_ID_F3);
inline constexpr key_mask KEY_BIT_BACKSPACE = key_bit(KEY_ID_BACKSPACE);
inline constexpr key_mask KEY_BIT_PLUS_PAD = key_bit(KEY_ID_PLUS_PAD);
inline constexpr key_mask KEY_BIT_MINUS_PAD = key_bit(KEY_ID_MINUS_PAD);
inline constexpr key_mask KEY_BIT_ESC = key_bit(KEY_ID_ESC);
inline constexpr key_mask KEY_BIT_F4 = key_bit(KEY_ID_F4);
inline constexpr key_mask KEY_BIT_F5 = key_bit(KEY_ID_F5);
inline constexpr key_mask KEY_BIT_SLASH_PAD = key_bit(KEY_ID_SLASH_PAD);
inline constexpr key_mask KEY_BIT_ASTERISK = key_bit(KEY_ID_ASTERISK);
inline constexpr key_mask KEY_BIT_F7 = key_bit(KEY_ID_F7);
inline constexpr key_mask KEY_BIT_F8 = key_bit(KEY_ID_F8);
inline constexpr key_mask KEY_BIT_SPACE = key_bit(KEY_ID_SPACE);
inline constexpr key_mask KEY_BIT_RIGHT = key_bit(KEY_ID_RIGHT);
inline constexpr key_mask KEY_BIT_LEFT = key_bit(KEY_ID_LEFT);
inline constexpr key_mask KEY_BIT_F6 = key_bit(KEY_ID_F6);
inline constexpr key_mask KEY_BIT_F12 = key_bit(KEY_ID_F12);

struct key_info {
    key_id id;
    // In the recorder's --keys scripts: "PLUS_PAD"; null for the keys of
    // the live demo alone, which change no frame of the path: the pause,
    // its steps, the figures and the saved frame.
    const char *script_name;
    const char *label;         // as --help and the manual name it: "keypad +"
    const char *action;        // what it does, one short line
    bool once_per_press;       // acts at the poll that first finds it down only
};

inline constexpr key_info key_table[KEY_IDS] = {
    {KEY_ID_F1, "F1", "F1", "tunnel", false},
    {KEY_ID_F2, "F2", "F2", "sphere, forward position and speed set back to 0", false},
    {KEY_ID_F3, "F3", "F3", "floor and ceiling", false},
    {KEY_ID_BACKSPACE, "BACKSPACE", "Backspace", "lattice thumbnail on / off", false},
    {KEY_ID_PLUS_PAD, "PLUS_PAD", "keypad +", "forward speed up by 1 (0 to 255, wrapping)", false},
    {KEY_ID_MINUS_PAD, "MINUS_PAD", "keypad -", "forward speed down by 1 (0 to 255, wrapping)", false},
    {KEY_ID_ESC, "ESC", "Esc", "quit", false},
    {KEY_ID_F4, "F4", "F4", "the next view: lattice, exact, error", true},
    {KEY_ID_F5, "F5", "F5", "the fill: the demo's own or the sharp one", true},
    {KEY_ID_SLASH_PAD, "SLASH_PAD", "keypad /", "threshold T doubled: 1, 2, ... 256, none", true},
    {KEY_ID_ASTERISK, "ASTERISK", "keypad *", "threshold T halved: none, 256, ... 1", true},
    {KEY_ID_F7, "F7", "F7", "resolution K up by 1, the largest back to 1", true},
    {KEY_ID_F8, "F8", "F8", "lattice step S doubled: 2, 4, 8, 16, 32, 2", true},
    {KEY_ID_SPACE, nullptr, "Space", "pause / go on", true},
    {KEY_ID_RIGHT, nullptr, "Right or .", "paused: one frame forward, repeating when held", false},
    {KEY_ID_LEFT, nullptr, "Left or ,", "paused: one frame back, repeating when held", false},
    {KEY_ID_F6, nullptr, "F6", "the figures of the frame shown on / off", true},
    {KEY_ID_F12, nullptr, "F12", "save the frame shown as raylattice-FRAME.png", true},
};

constexpr bool table_in_id_order()
{
    for (int k = 0; k < KEY_IDS; k++)
        if (key_table[k].id != k)
            return false;
    return true;
}
static_assert(table_in_id_order(), "key_table is indexed by key_id");
static_assert(KEY_IDS <= 32, "a key_mask holds a bit for every key");

// The keys of the table that `chosen` picks.
constexpr key_mask keys_where(bool (*chosen)(const key_info &))
{
    key_mask mask = 0;
    for (const key_info &k : key_table)
        if (chosen(k))
            mask |= key_bit(k.id);
    return mask;
}

// F4, F5, keypad / and keypad *, F7 and F8; Space, F6 and F12.
inline constexpr key_mask ONCE_PER_PRESS_KEYS = keys_where([](const key_info &k) { return k.once_per_press; });

// The keys that change a frame, which the recorder's scripts name.
inline constexpr key_mask FRAME_KEYS = keys_where([](const key_info &k) { return k.script_name != nullptr; });
