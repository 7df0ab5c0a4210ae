// One frame's figures and their two texts.
#include "core/frame_figures.h"

#include <cstdio>

#include "core/raylattice.h"

// Measures one drawn frame against its exact grid and lays the result out as text. measure_frame
// must run first: it stores plain numbers and percentages already formatted, so frame_quality_line
// and figure_box_lines read only frame_figures and never touch a grid. A view number outside the
// list gives "?" instead of reading past the table.
const char *view_name(int view)
{
    static const char *const names[VIEW_COUNT] = {"lattice", "exact", "error"};
    return view >= 0 && view < VIEW_COUNT ? names[view] : "?";
}

const char *fill_name(int fill)
{
    // Every value other than FILL_SHARP reads as "demo".
    return fill == FILL_SHARP ? "sharp" : "demo";
}

void measure_frame(frame_figures &figures, quality_totals &scratch, const run_state &run, long frame, long rays)
{
    // Without this the counts of an earlier frame would be added to this one's, since the caller
    // may pass the same scratch again.
    clear_quality(scratch);
    add_quality_frame(scratch, run.grids.lattice, run.grids.exact);
    figures.frame = frame;
    figures.scene = run.scene->name;
    figures.view = run.view;
    figures.fill = run.fill;
    figures.threshold = run.threshold;
    figures.rays = rays;
    // The text is copied out because the string percent_4 returns lives only until the end of this
    // statement.
    snprintf(figures.wrong_texel, sizeof figures.wrong_texel, "%s",
             percent_4(scratch.wrong_texel, scratch.pixels).c_str());
    snprintf(figures.wrong_grey, sizeof figures.wrong_grey, "%s",
             percent_4(scratch.wrong_grey, scratch.pixels).c_str());
    const int64_t *counts = scratch.pixels_with_error;
    figures.p50 = error_percentile(counts, MAX_COORD_ERROR, scratch.pixels, 50);
    figures.p90 = error_percentile(counts, MAX_COORD_ERROR, scratch.pixels, 90);
    figures.p99 = error_percentile(counts, MAX_COORD_ERROR, scratch.pixels, 99);
}

void frame_quality_line(const frame_figures &f, char *line, int size)
{
    snprintf(line, size, "%ld %s wrong_texel=%s%% wrong_grey=%s%% p50=%d p90=%d p99=%d rays=%ld", f.frame,
             f.scene, f.wrong_texel, f.wrong_grey, f.p50, f.p90, f.p99, f.rays);
}

void figure_box_lines(const frame_figures &f, double fps, bool paused, figure_box &box)
{
    // Counts the terminating null, so a line is cut after 32 characters.
    const int size = sizeof box.line[0];
    char threshold[8];
    if (f.threshold == REFINE_NONE)
        snprintf(threshold, sizeof threshold, "none");
    else
        snprintf(threshold, sizeof threshold, "%d", f.threshold);
    snprintf(box.line[0], size, "frame %ld %s", f.frame, f.scene);
    snprintf(box.line[1], size, "view %s", view_name(f.view));
    snprintf(box.line[2], size, "fill %s, T %s", fill_name(f.fill), threshold);
    snprintf(box.line[3], size, "rays %ld", f.rays);
    snprintf(box.line[4], size, "wrong grey %s%%", f.wrong_grey);
    snprintf(box.line[5], size, "p50 %d  p90 %d  p99 %d", f.p50, f.p90, f.p99);
    snprintf(box.line[6], size, "%.1f frames/s%s", fps, paused ? ", paused" : "");
    box.lines = FIGURE_LINES;
}
