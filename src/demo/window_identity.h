// What the desktop knows the demo's window by: its class, which matches it
// to the menu entry (dist/raylattice.desktop, StartupWMClass), and the icon
// a window manager shows for it.
#pragma once

// Before allegro_init: the library creates its top-level window there and
// takes the class and the icon as they are at that moment.  Set any later,
// the class lands on the inner drawing window, which no window manager
// reads, and the library's own icon stays.
void set_window_identity();
