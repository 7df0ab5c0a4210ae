// Types and global state shared by the demo driver, the scene casters and
// the grid interpolation.
#pragma once

#include <cstdint>

// All intermediate arithmetic is carried in the x87 80-bit format (64-bit
// significand); values are rounded to float only where the code says so,
// because those rounding points decide the integer u and v of a ray.
typedef long double ext;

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

enum {
    GRID_COLUMNS = 321,
    GRID_ROWS = 201,
    VIEW_WIDTH = 320,
    VIEW_HEIGHT = 200,
    LATTICE_STEP = 8,
    LATTICE_COLUMNS = 41,
    LATTICE_ROWS = 26
};

// Column-major: cell (x, y) is cell[x][y], so neighbouring rows are 4 bytes
// apart and one column is 804 bytes.  Column 320 and row 200 exist only as
// the right and bottom edge of the lattice.
struct coord_grid {
    tex_coord cell[GRID_COLUMNS][GRID_ROWS];
};

enum { SCENE_TUNNEL = 1, SCENE_SPHERE = 2, SCENE_PLANES = 3 };

extern coord_grid grid;

extern float cam_x, cam_y, cam_z;
extern float angle_x, angle_y, angle_z;
extern mat3 view_matrix;

extern const int tunnel_radius;
extern const int plane_height;
extern const int sphere_radius;
