// The camera path.
#include "core/camera.h"

#include <cmath>

#include "core/scenes/scenes.h"

camera start_camera()
{
    return camera{};
}

void advance_clocks(camera &c, uint8_t speed)
{
    c.z = (float)((ext)c.z + speed);
    c.sway_time = c.path_time;
    // The steps are double constants, added in extended precision.
    c.path_time = (float)((ext)c.path_time + 0.26);
    c.angle_x = (float)((ext)c.angle_x + 0.013);
    c.angle_y = (float)((ext)c.angle_y + 0.004);
    c.angle_z = (float)((ext)c.angle_z + 0.009);
}

void aim_camera(camera &c)
{
    const float t = c.sway_time;
    // The first term of each sum is held as a double, the second is added
    // to it in extended precision; the sum is rounded once, to float.
    const double x_first = (double)(80 * (ext)cos((double)((ext)t / 2)));
    c.x = (float)(x_first + 60 * (ext)sin((double)((ext)t / 3)));
    const double y_first = (double)(100 * (ext)sin((double)((ext)t / 4)));
    c.y = (float)(y_first + 40 * (ext)cos((double)t));
    make_view_matrix(c.matrix, c.angle_x, c.angle_y, c.angle_z);
}

void step_camera(camera &c, uint8_t speed)
{
    advance_clocks(c, speed);
    aim_camera(c);
}
