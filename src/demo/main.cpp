// raylattice: starts the library, opens a 320 x 200 256-colour window,
// runs the frame loop until Esc or the close button, and shuts down.
// This is the only file that talks to Allegro.
#include <allegro.h>

#include <chrono>
#include <cstdio>

#include "composition.h"
#include "frame_loop.h"
#include "views.h"

static BITMAP *buffer;
static PALETTE palette;

static volatile int close_requested;

static void on_close_button()
{
    close_requested = 1;
}

// One line on standard error and status 1.  `allegro_error` is empty when
// the library failed before it could say why, so the line stands alone.
static int fail(const char *what)
{
    if (allegro_error[0])
        fprintf(stderr, "raylattice: %s: %s\n", what, allegro_error);
    else
        fprintf(stderr, "raylattice: %s\n", what);
    return 1;
}

// The grey palette, or the error view's own colours while it is shown.
static void load_palette(int view)
{
    const grey_level *colours = view == VIEW_ERROR ? error_palette : grey_palette;
    for (int k = 0; k < 256; k++) {
        palette[k].r = colours[k].r;
        palette[k].g = colours[k].g;
        palette[k].b = colours[k].b;
        palette[k].filler = 0;
    }
    set_palette(palette);
}

// Each key is read once, in the order the controls are applied.
static key_state poll_keys()
{
    key_state keys;
    keys.f1 = key[KEY_F1] != 0;
    keys.f2 = key[KEY_F2] != 0;
    keys.f3 = key[KEY_F3] != 0;
    keys.backspace = key[KEY_BACKSPACE] != 0;
    keys.plus_pad = key[KEY_PLUS_PAD] != 0;
    keys.minus_pad = key[KEY_MINUS_PAD] != 0;
    keys.esc = key[KEY_ESC] != 0;
    return keys;
}

int main()
{
    // Without an X server allegro_init fails; going on would crash the
    // library in install_keyboard, so every start-up step is checked.
    if (allegro_init() != 0)
        return fail("cannot start the Allegro library (is an X display available?)");
    if (install_keyboard() != 0) {
        const int status = fail("cannot install the keyboard handler");
        allegro_exit();
        return status;
    }
    // X11 has no VGA driver: an 8-bit 320 x 200 window stands in for it.
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 200, 0, 0) != 0) {
        const int status = fail("cannot open a 320x200 256-colour window");
        allegro_exit();
        return status;
    }
    buffer = create_bitmap(320, 200);
    if (!buffer) {
        const int status = fail("cannot create the 320x200 frame buffer");
        allegro_exit();
        return status;
    }
    clear(buffer);
    set_window_title("raylattice");
    // The library ignores the close button unless a callback is set.
    set_close_button_callback(on_close_button);

    build_texture();
    build_palette();
    load_palette(VIEW_LATTICE);

    loop_state state = initial_loop_state();
    view_state views = initial_view_state();
    long frames = 0;
    const auto start = std::chrono::steady_clock::now();
    bool done;
    do {
        draw_view_frame(state, views.view, buffer->line,
                        [](int x, int y, int colour) { _putpixel(buffer, x, y, colour); });
        blit(buffer, screen, 0, 0, 0, 0, 320, 200);
        frames++;
        done = apply_controls(state, poll_keys());
        if (apply_view_key(views, key[KEY_F4] != 0))
            load_palette(views.view);
    } while (!done && !close_requested);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    destroy_bitmap(buffer);
    allegro_exit();
    printf("raylattice: %ld frames in %.2f seconds, %.1f frames per second\n", frames, seconds,
           seconds > 0 ? frames / seconds : 0.0);
    return 0;
}
END_OF_MAIN()
