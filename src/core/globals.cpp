// The one definition of every global shared by the three subsystems.
#include "core/raylattice.h"

coord_grid grid;

float cam_x, cam_y, cam_z;
float angle_x, angle_y, angle_z;
mat3 view_matrix;

const int tunnel_radius = 256;
const int plane_height = 256;
const int sphere_radius = 600;
