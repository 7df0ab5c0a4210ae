// The colour table of a picture of a frame in one of the views, as the
// recorder's pictures and the demo's saved frames carry it.
#pragma once

#include "core/composition.h"

// The 256 palette entries, or with `levels` the 64 grey levels, level k
// being palette entries 4k to 4k + 3; in the error view the first 8
// entries of its palette (a GIF's table has a power of two entries), of
// which the frame uses 5.  `levels` applies to the grey views only.
int view_colour_count(int view, bool levels);
const grey_level &view_colour(int view, bool levels, int k);
