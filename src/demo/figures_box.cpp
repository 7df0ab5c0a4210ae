// The F6 box, in the library's font.
#include "demo/figures_box.h"

#include <cstring>

// Around the text and between its lines, in window pixels.
static const int BOX_MARGIN = 4, LINE_GAP = 2;

void draw_figures_box(BITMAP *window, const figure_box &box)
{
    int widest = 0;
    for (int k = 0; k < box.lines; k++) {
        const int width = text_length(font, box.line[k]);
        widest = width > widest ? width : widest;
    }
    const int line_height = text_height(font) + LINE_GAP;
    const int width = widest + 2 * BOX_MARGIN;
    const int height = box.lines * line_height - LINE_GAP + 2 * BOX_MARGIN;
    const int left = window->w - width;
    rectfill(window, left, 0, window->w - 1, height - 1, FIGURE_BACK_COLOUR);
    for (int k = 0; k < box.lines; k++)
        textout_ex(window, font, box.line[k], left + BOX_MARGIN, BOX_MARGIN + k * line_height, FIGURE_TEXT_COLOUR,
                   FIGURE_BACK_COLOUR);
}
