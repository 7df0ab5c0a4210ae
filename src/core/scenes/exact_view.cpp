// The exact view: 64,000 rays a frame instead of the lattice's 1,066.
#include "core/scenes/exact_view.h"

#include "core/scenes/scenes.h"

// k is formed once per view, as the casters form it once per lattice, so a
// pixel on the lattice gets the lattice point's value.
void cast_exact_view(const scene_def &scene, const camera &cam, coord_grid &out)
{
    cast_pixels(scene, cam, view_pixels(out.shape), out);
}
