// The browser's names of the demo's keys, and their legend.
#include "web/page_keys.h"

#include <string>

struct page_key {
    key_id id;
    const char *code;
    const char *second_code;  // another key that does the same, or ""
};

// The keypad keys by their place, as the native demo reads them, whatever
// the layout or Num Lock.  An empty code: a key the page does not read,
// left out of its legend (no event has that code).  `.` and `,` step as
// the arrows do, where a laptop has no arrows to spare.
static constexpr page_key page_keys[KEY_IDS] = {
    {KEY_ID_F1, "F1", ""},
    {KEY_ID_F2, "F2", ""},
    {KEY_ID_F3, "F3", ""},
    {KEY_ID_BACKSPACE, "Backspace", ""},
    {KEY_ID_PLUS_PAD, "NumpadAdd", ""},
    {KEY_ID_MINUS_PAD, "NumpadSubtract", ""},
    {KEY_ID_ESC, "Escape", ""},
    {KEY_ID_F4, "F4", ""},
    {KEY_ID_F5, "F5", ""},
    {KEY_ID_SLASH_PAD, "NumpadDivide", ""},
    {KEY_ID_ASTERISK, "NumpadMultiply", ""},
    // The page draws the demo's frame alone: resolution 1, step 8.
    {KEY_ID_F7, "", ""},
    {KEY_ID_F8, "", ""},
    {KEY_ID_SPACE, "Space", ""},
    {KEY_ID_RIGHT, "ArrowRight", "Period"},
    {KEY_ID_LEFT, "ArrowLeft", "Comma"},
    {KEY_ID_F6, "F6", ""},
    {KEY_ID_F12, "F12", ""},
};

static constexpr bool in_id_order()
{
    for (int k = 0; k < KEY_IDS; k++)
        if (page_keys[k].id != k)
            return false;
    return true;
}
static_assert(in_id_order(), "page_keys names every key of key_table, in key_id order");

const char *page_key_codes()
{
    static char codes[200];
    if (!codes[0]) {
        char *at = codes;
        for (const page_key &k : page_keys) {
            if (at != codes)
                *at++ = ' ';
            for (const char *c = k.code; *c; c++)
                *at++ = *c;
            if (k.second_code[0])
                *at++ = ',';
            for (const char *c = k.second_code; *c; c++)
                *at++ = *c;
        }
        *at = 0;
    }
    return codes;
}

const char *page_key_legend()
{
    static std::string legend;
    if (legend.empty())
        for (const key_info &k : key_table)
            if (page_keys[k.id].code[0])
                legend += std::string(k.label) + "\t" + k.action + (k.once_per_press ? " (once per press)" : "") + "\n";
    return legend.c_str();
}
