// An indexed PNG through libpng, for both programs: the recorder's stills
// and the demo's saved frames.
#pragma once

#include <cstdint>
#include <string>

// One palette entry as it goes into the file: 8-bit components.
struct png_colour {
    uint8_t red, green, blue;
};

// Row y of the picture, width colour indices, into out.
typedef void (*png_row_source)(int y, uint8_t *out, const void *context);

// The widest picture the writer takes.
enum { MAX_PNG_WIDTH = 4096 };

// Writes a width x height picture of 8-bit indices into the `count`
// colours to fd, rows from row(y, out, context), and closes fd.  `name`
// is the file as messages show it.  Returns false with one line in
// `error`: "cannot write NAME: why".
bool write_indexed_png(int fd, const std::string &name, int width, int height,
                       const png_colour *colours, int count, png_row_source row,
                       const void *context, std::string &error);
