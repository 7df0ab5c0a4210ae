// The view-plane tables of every resolution, in static storage.
#include "core/scenes/view_plane.h"

namespace {

constexpr int x_total()
{
    int total = 0;
    for (int k = MIN_RESOLUTION; k <= MAX_RESOLUTION; k++)
        total += plane_columns(k) + 7;
    return total;
}

constexpr int y_total()
{
    int total = 0;
    for (int k = MIN_RESOLUTION; k <= MAX_RESOLUTION; k++)
        total += plane_rows(k);
    return total;
}

// Resolution 1 is built by the compiler, as the demo's table always was.
struct demo_plane {
    float x[plane_columns(1)], y[plane_rows(1)];
    double x_wide[plane_columns(1) + 7], y_wide[plane_rows(1)];
};

constexpr demo_plane make_demo_plane()
{
    demo_plane p{};
    for (int x = 0; x < plane_columns(1); x++)
        p.x_wide[x] = p.x[x] = plane_coordinate(x, 160, 1);
    for (int y = 0; y < plane_rows(1); y++)
        p.y_wide[y] = p.y[y] = plane_coordinate(y, 100, 1);
    return p;
}

constexpr demo_plane demo = make_demo_plane();

// The others at the first call: some 40,000 extended divisions, each
// rounded as the compiler rounds those of resolution 1.  Column 2x at
// resolution 2 is the same quotient as column x at 1, which the tests of
// the exact view check, so the two roundings are seen to agree.
struct all_planes {
    float x[x_total()], y[y_total()];
    double x_wide[x_total()], y_wide[y_total()];
    view_plane plane[MAX_RESOLUTION];
};

all_planes tables;

bool build_planes()
{
    int xs = 0, ys = 0;
    for (int k = MIN_RESOLUTION; k <= MAX_RESOLUTION; k++) {
        for (int x = 0; x < plane_columns(k); x++)
            tables.x_wide[xs + x] = tables.x[xs + x] = plane_coordinate(x, 160 * k, k);
        for (int y = 0; y < plane_rows(k); y++)
            tables.y_wide[ys + y] = tables.y[ys + y] = plane_coordinate(y, 100 * k, k);
        tables.plane[k - 1] = view_plane{k, tables.x + xs, tables.y + ys, tables.x_wide + xs, tables.y_wide + ys};
        xs += plane_columns(k) + 7;
        ys += plane_rows(k);
    }
    tables.plane[0] = view_plane{1, demo.x, demo.y, demo.x_wide, demo.y_wide};
    return true;
}

} // namespace

const view_plane &view_plane_at(int resolution)
{
    static const bool built = build_planes();
    (void)built;
    return tables.plane[resolution - 1];
}

