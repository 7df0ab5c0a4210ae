// Moves the frame loop's clocks on by many frames at once, to where the
// loop itself would have left them: path_time and the three angles by their
// per-frame float additions, cam_z by speed a frame.  Only the additions
// are repeated -- no camera path, no matrix -- so 10^8 frames are quick.
// cam_x, cam_y and view_matrix need no skipping: the next advance_camera
// forms them afresh from path_time and the angles.
#pragma once

#include "core/frame_loop.h"
#include "core/raylattice.h"

inline void skip_frames(loop_state &state, long frames)
{
    for (long frame = 0; frame < frames; frame++) {
        const float path_time = state.path_time, z = cam_z;
        const float a = angle_x, b = angle_y, c = angle_z;
        cam_z = (float)((ext)cam_z + state.speed);
        state.path_time = (float)((ext)state.path_time + 0.26);
        angle_x = (float)((ext)angle_x + 0.013);
        angle_y = (float)((ext)angle_y + 0.004);
        angle_z = (float)((ext)angle_z + 0.009);
        // Once a frame changes none of them, no later frame will: each sum
        // has grown past the point where its step rounds away.
        if (state.path_time == path_time && cam_z == z && angle_x == a && angle_y == b &&
            angle_z == c)
            return;
    }
}
