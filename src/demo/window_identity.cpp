// The window's class and icon, handed to the library before it makes the
// window.
#include "demo/window_identity.h"

#include <allegro.h>
#include <xalleg.h>

#include "demo/window_icon.xpm"

// The library's X11 icon, XPM data; its headers do not declare it.
extern "C" void *allegro_icon;

void set_window_identity()
{
    // WM_CLASS: both halves the program's name, so a desktop matches the
    // window to raylattice.desktop by its StartupWMClass or by its file name.
    xwin_set_window_name("raylattice", "raylattice");
    // The library only reads the picture (XpmCreatePixmapFromData); its
    // pointer is not const.
    allegro_icon = const_cast<char **>(window_icon_xpm);
}
