// The F6 box, in the library's font.
#include "demo/figures_box.h"

#include <string>

// Around the text and between its lines, in window pixels.
static const int BOX_MARGIN = 4, LINE_GAP = 2;

static int box_height(int lines)
{
    // The last line has no gap below it: with the 8-pixel font, three lines take 3 * 10 - 2 + 8 =
    // 36 pixels.
    return lines * (text_height(font) + LINE_GAP) - LINE_GAP + 2 * BOX_MARGIN;
}

BITMAP *create_figures_picture()
{
    // In a fixed-width font any line of up to FIGURE_LINE_CHARS characters is no wider than this.
    const std::string widest(FIGURE_LINE_CHARS, 'M');
    return create_bitmap_ex(8, text_length(font, widest.c_str()) + 2 * BOX_MARGIN, box_height(FIGURE_LINES));
}

void draw_figures_box(BITMAP *picture, const figure_box &box, int &width, int &height)
{
    int widest = 0;
    for (int k = 0; k < box.lines; k++) {
        const int line_width = text_length(font, box.line[k]);
        widest = line_width > widest ? line_width : widest;
    }
    width = widest + 2 * BOX_MARGIN;
    height = box_height(box.lines);
    // rectfill includes both corners, hence the - 1; pixels outside the box keep what an earlier,
    // larger one drew.
    rectfill(picture, 0, 0, width - 1, height - 1, FIGURE_BACK_COLOUR);
    // Must match the step in box_height, which sized the background.
    const int line_height = text_height(font) + LINE_GAP;
    for (int k = 0; k < box.lines; k++)
        textout_ex(picture, font, box.line[k], BOX_MARGIN, BOX_MARGIN + k * line_height, FIGURE_TEXT_COLOUR,
                   FIGURE_BACK_COLOUR);
}
