// The types every part of the core shares: the extended format the casters
// compute in, vectors and matrices, the shape of a frame and its lattice,
// and the grid of texture coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// All intermediate arithmetic is carried in ext, the x87 80-bit format
// (64-bit significand); values are rounded to float only where the code
// says so, because those rounding points decide the integer u and v of a
// ray.
#include "core/ext/extended.h"

struct vec3 {
    float x, y, z;
};

struct mat3 {
    float m[3][3];
};

// One cell of the texture-coordinate grid.
struct tex_coord {
    uint16_t u;
    uint16_t v;
};

// The frame at resolution 1 and the demo's step of 8: the sizes the demo
// has always had, and those most tests draw at.
enum {
    GRID_COLUMNS = 321,
    GRID_ROWS = 201,
    VIEW_WIDTH = 320,
    VIEW_HEIGHT = 200,
    LATTICE_STEP = 8,
    LATTICE_COLUMNS = 41,
    LATTICE_ROWS = 26,
    LATTICE_RAYS = LATTICE_COLUMNS * LATTICE_ROWS
};

// The resolution factor K runs from 1 to 12; the lattice step S is a
// power of two from 2 to 32.
enum { MIN_RESOLUTION = 1, MAX_RESOLUTION = 12, MIN_STEP = 2, MAX_STEP = 32 };

// The size of a frame and of its lattice.  The frame is width x height
// pixels, 320K x 200K; a ray every step-th pixel from (0, 0).  320K is a
// multiple of every step, 200K not always (200 / 16 = 12.5): the lattice
// then runs on past the bottom row to the next multiple of the step, so
// that every block is step x step, and the grid holds those rows too (the
// frame shows none of them).  The grid's last column and row are the right
// and bottom edge of the lattice.
struct frame_shape {
    int resolution;     // K
    int step;           // S
    int step_shift;     // log2 S
    int width, height;  // the visible frame
    int columns, rows;  // the grid: width + 1, height rounded up to S, + 1
    int lattice_columns, lattice_rows;
};

constexpr bool valid_resolution(int resolution)
{
    return resolution >= MIN_RESOLUTION && resolution <= MAX_RESOLUTION;
}

constexpr bool valid_step(int step)
{
    return step >= MIN_STEP && step <= MAX_STEP && (step & (step - 1)) == 0;
}

// The shape of a frame at resolution K and step S, both valid.
constexpr frame_shape make_shape(int resolution, int step)
{
    int shift = 0;
    while ((1 << shift) < step)
        shift++;
    const int width = 320 * resolution, height = 200 * resolution;
    const int lattice_height = (height + step - 1) / step * step;
    return frame_shape{resolution, step, shift, width, height, width + 1, lattice_height + 1,
                       width / step + 1, lattice_height / step + 1};
}

inline constexpr frame_shape DEMO_SHAPE = make_shape(1, LATTICE_STEP);
static_assert(DEMO_SHAPE.columns == GRID_COLUMNS && DEMO_SHAPE.rows == GRID_ROWS &&
                  DEMO_SHAPE.lattice_columns == LATTICE_COLUMNS && DEMO_SHAPE.lattice_rows == LATTICE_ROWS,
              "resolution 1 at step 8 is the demo's frame");

// Values of one kind laid out column-major, columns x rows: value (x, y)
// is at [x][y], so neighbouring rows are adjacent.  The storage is taken
// once, for the largest frame a run may draw (reserve_columns); a smaller
// frame uses its beginning.
template <class T>
struct column_major {
    int columns = 0, rows = 0;
    std::vector<T> values;

    T *operator[](int x) { return values.data() + (size_t)x * rows; }
    const T *operator[](int x) const { return values.data() + (size_t)x * rows; }
};

// Room for `count` values, taken now so that reshaping within it later
// allocates nothing.  The room is written once here, so that its pages are
// the process's from the start rather than faulted in by the first frame
// of a view, a fill or a size that uses them.
template <class T>
void reserve_columns(column_major<T> &c, size_t count)
{
    if (c.values.size() < count)
        c.values.assign(count, T{});
}

// columns x rows values, each `value`: within the reserved room no
// allocation.
template <class T>
void reshape_columns(column_major<T> &c, int columns, int rows, T value)
{
    c.columns = columns;
    c.rows = rows;
    c.values.assign((size_t)columns * rows, value);
}

// The texture-coordinate grid of a frame: cell (x, y) is cell[x][y], for
// the shape's columns and rows.  A grid made with no shape is the demo's,
// 321 x 201, all cells 0, 0.
struct coord_grid {
    frame_shape shape = DEMO_SHAPE;
    column_major<tex_coord> cell = column_major<tex_coord>{
        GRID_COLUMNS, GRID_ROWS, std::vector<tex_coord>((size_t)GRID_COLUMNS * GRID_ROWS)};
};

// The grid at `shape`, every cell 0, 0; allocates only beyond the room
// taken for it.
inline void reshape_grid(coord_grid &g, const frame_shape &shape)
{
    g.shape = shape;
    reshape_columns(g.cell, shape.columns, shape.rows, tex_coord{0, 0});
}
