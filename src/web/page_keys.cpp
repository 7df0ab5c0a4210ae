// The page's key bits and the browser's names of the keys.
#include "web/page_keys.h"

const char *page_key_codes()
{
    // In the order of the enum; the keypad keys by their position, as the
    // native demo reads them, whatever the layout or Num Lock.
    return "F1 F2 F3 F4 F5 Backspace NumpadAdd NumpadSubtract NumpadMultiply NumpadDivide Escape";
}

key_state page_key_state(unsigned mask)
{
    key_state keys;
    keys.f1 = page_key_down(mask, PAGE_F1);
    keys.f2 = page_key_down(mask, PAGE_F2);
    keys.f3 = page_key_down(mask, PAGE_F3);
    keys.backspace = page_key_down(mask, PAGE_BACKSPACE);
    keys.plus_pad = page_key_down(mask, PAGE_PLUS_PAD);
    keys.minus_pad = page_key_down(mask, PAGE_MINUS_PAD);
    keys.esc = page_key_down(mask, PAGE_ESC);
    return keys;
}
