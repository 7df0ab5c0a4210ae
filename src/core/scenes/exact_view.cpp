// The exact view: 64,000 rays a frame instead of the lattice's 1,066.
#include "core/scenes/exact_view.h"

#include "core/scenes/scenes.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/vector_cast.h"

// Columns outer: the grid is column-major, so each column is written in
// one pass.  The order of the rays changes nothing: view_ray and the
// surface tests read only the camera.
template <class Surface>
static void cast_every_pixel(const camera &cam, coord_grid &out, Surface surface)
{
    for (int x = 0; x < VIEW_WIDTH; x++)
        for (int y = 0; y < VIEW_HEIGHT; y++)
            out.cell[x][y] = surface(view_ray(cam, x, y));
}

void cast_exact_view(int scene, const camera &cam, coord_grid &out)
{
    if (vector_cast::enabled()) {
        vector_cast::cast_pixels(scene, cam, 0, 1, VIEW_WIDTH, 0, 1, VIEW_HEIGHT, out);
        return;
    }
    // k is formed once per view, as the casters form it once per lattice,
    // so a pixel on the lattice gets the lattice point's value.
    if (scene == SCENE_SPHERE) {
        const float k = sphere_k(cam);
        cast_every_pixel(cam, out, [&cam, k](const vec3 &d) { return sphere_surface(cam, d, k); });
    } else if (scene == SCENE_PLANES) {
        cast_every_pixel(cam, out, [&cam](const vec3 &d) { return planes_surface(cam, d); });
    } else {
        const float k = tunnel_k(cam);
        cast_every_pixel(cam, out, [&cam, k](const vec3 &d) { return tunnel_surface(cam, d, k); });
    }
}
