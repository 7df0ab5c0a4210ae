// present_floor [seconds]: opens the same 8-bit 320 x 200 window as the
// demo and only blits one fixed frame to it, as fast as it goes, for the
// given seconds (5 by default); then prints the frames per second.  Run
// beside the demo on the same display, it gives the ceiling of the demo's
// frame rate.
#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const double run_seconds = argc > 1 ? atof(argv[1]) : 5.0;
    if (allegro_init() != 0 || install_keyboard() != 0) {
        fprintf(stderr, "present_floor: cannot start the Allegro library\n");
        return 1;
    }
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 200, 0, 0) != 0) {
        fprintf(stderr, "present_floor: cannot open a 320x200 256-colour window: %s\n",
                allegro_error);
        allegro_exit();
        return 1;
    }
    set_window_title("present_floor");
    BITMAP *frame = create_bitmap(320, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            frame->line[y][x] = (unsigned char)(x ^ y);
    PALETTE palette;
    for (int k = 0; k < 256; k++) {
        palette[k].r = palette[k].g = palette[k].b = (unsigned char)(k >> 2);
        palette[k].filler = 0;
    }
    set_palette(palette);

    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    long frames = 0;
    double seconds = 0;
    do {
        blit(frame, screen, 0, 0, 0, 0, 320, 200);
        frames++;
        seconds = std::chrono::duration<double>(clock::now() - start).count();
    } while (seconds < run_seconds);

    destroy_bitmap(frame);
    allegro_exit();
    printf("present_floor: %ld frames in %.2f seconds, %.1f frames per second\n", frames, seconds,
           frames / seconds);
    return 0;
}
END_OF_MAIN()
