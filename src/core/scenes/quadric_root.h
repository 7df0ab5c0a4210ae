// The root of the tube's and the sphere's quadric that a ray takes.
#pragma once

#include <cmath>

#include "core/raylattice.h"

// Solves a t^2 + b t + k = 0 for the distance t along a ray.  A ray hits
// only if the discriminant D is positive, strictly: a tangent ray (D = 0)
// misses, and D > 0 implies a > 0, so the divisions are defined.  s is
// rounded to float; D and both roots stay extended.  The near root is taken
// if it is positive, strictly (a near root of exactly 0 is not), otherwise
// the far root, whose sign is not tested: from outside, a surface behind
// the camera is still hit.  Returns false for a miss.
inline bool quadric_root(ext a, ext b, float k, ext &t)
{
    const ext D = b * b - (4 * a) * k;
    if (!(D > 0))
        return false;
    const float s = (float)sqrt((double)D);
    const ext t1 = (-b - s) / (a + a);
    const ext t2 = (s - b) / (a + a);
    t = t1 > 0 ? t1 : t2;
    return true;
}
