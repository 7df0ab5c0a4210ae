// The flying camera: the clocks it steps once a frame, and the pose (its
// sideways position and its orientation) taken from them.
#pragma once

#include <cstdint>

#include "core/raylattice.h"

struct camera {
    // The clocks.  z moves forward by the speed, path_time and the angles
    // by fixed steps; sway_time is path_time as it stood before the last
    // step, the clock the position was taken at.
    float path_time, sway_time;
    float z;
    float angle_x, angle_y, angle_z;
    // The pose of the last step: x and y from sway_time, the orientation
    // from the angles.
    float x, y;
    mat3 matrix;
};

// Everything 0: the camera of a fresh run, before its first step.
camera start_camera();

// One frame's step: advance_clocks, then aim_camera.
void step_camera(camera &c, uint8_t speed);

// The clocks alone, one frame on; the pose is left as it was.  Frames that
// are not drawn need no more, and n of them and one aim_camera leave the
// camera as n step_camera calls do.
void advance_clocks(camera &c, uint8_t speed);

// The pose from the clocks: x and y from sway_time, the orientation from
// the angles.
void aim_camera(camera &c);
