// The colour tables of the views' pictures.
#include "core/view_colours.h"

#include "core/run_state.h"
#include "core/views.h"

int view_colour_count(int view, bool levels)
{
    if (view == VIEW_ERROR)
        return 8;
    return levels ? 64 : 256;
}

const grey_level &view_colour(int view, bool levels, int k)
{
    if (view == VIEW_ERROR)
        return error_palette.colour[k];
    // With levels, k runs from 0 to 63 and the first entry of each group of four is read: level 63
    // reads entry 252.
    return grey_palette.colour[levels ? k * 4 : k];
}
