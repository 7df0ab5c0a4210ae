// present_floor [seconds [depth]]: opens a 320 x 200 window and only blits
// one fixed frame to it, as fast as it goes, for the given seconds (5 by
// default); then prints the frames per second.  With depth 8, the default,
// the frame and the window are 8-bit, as a program showing a 256-colour
// frame through the library would have them: each blit pays the library's
// conversion to the X server's 32 bits, which any such program must pay in
// some form.  With depth 32 the frame is already in the server's format
// and each blit is only the copy and the request: the most pictures a
// second the X server takes.  Run beside the demo on the same display.
#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const double run_seconds = argc > 1 ? atof(argv[1]) : 5.0;
    const int depth = argc > 2 ? atoi(argv[2]) : 8;
    if (depth != 8 && depth != 32) {
        fprintf(stderr, "present_floor: the depth is 8 or 32\n");
        return 2;
    }
    if (allegro_init() != 0 || install_keyboard() != 0) {
        fprintf(stderr, "present_floor: cannot start the Allegro library\n");
        return 1;
    }
    set_color_depth(depth);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 200, 0, 0) != 0) {
        fprintf(stderr, "present_floor: cannot open a 320x200 %d-bit window: %s\n", depth, allegro_error);
        allegro_exit();
        return 1;
    }
    set_window_title("present_floor");
    PALETTE palette;
    for (int k = 0; k < 256; k++) {
        palette[k].r = palette[k].g = palette[k].b = (unsigned char)(k >> 2);
        palette[k].filler = 0;
    }
    set_palette(palette);
    BITMAP *frame = create_bitmap(320, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const int level = (x ^ y) & 0xff;
            putpixel(frame, x, y, depth == 8 ? level : makecol(level, level, level));
        }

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
