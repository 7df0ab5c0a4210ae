// The three scenes in one table: each one's name, its size, its per-frame
// term, its ray and its two casters.  A run holds a pointer into the
// table, so no other scene value can reach a caster.
#pragma once

#include "core/camera.h"
#include "core/raylattice.h"
#include "core/scenes/surfaces.h"
#include "core/scenes/view_plane.h"

enum scene_id { SCENE_TUNNEL, SCENE_SPHERE, SCENE_PLANES, SCENE_COUNT };

// The pixels a cast covers: x = x_first + i * x_step for i < x_count, and
// likewise y.
struct pixel_set {
    int x_first, x_step, x_count, y_first, y_step, y_count;
};

// The lattice of a shape, its last column and row included, and every
// visible pixel.
constexpr pixel_set lattice_pixels(const frame_shape &s)
{
    return pixel_set{0, s.step, s.lattice_columns, 0, s.step, s.lattice_rows};
}

constexpr pixel_set view_pixels(const frame_shape &s)
{
    return pixel_set{0, 1, s.width, 0, 1, s.height};
}

// The demo's: the 41 x 26 lattice, column 320 and row 200 included, and
// the 320 x 200 pixels.
inline constexpr pixel_set LATTICE_PIXELS = lattice_pixels(DEMO_SHAPE);
inline constexpr pixel_set VIEW_PIXELS = view_pixels(DEMO_SHAPE);

// What a scene's rays take from one frame: the camera, the term of the
// scene's quadric formed once from it (0 for the planes), so that every ray
// of a cast uses the same rounded k, and the view plane of the frame's
// resolution.
struct scene_frame {
    const camera *cam;
    float k;
    const view_plane *plane;
};

struct scene_def {
    scene_id id;
    const char *name;   // as the recorder's --quality names it
    int size;           // the tube's radius, the sphere's radius or the planes' height
    float (*frame_k)(const camera &cam);
    // The surface point of pixel (x, y)'s ray, before truncation.
    surface_point (*ray)(const scene_frame &frame, int x, int y);
    // The cells of the pixel set, by the extended-precision code and by the
    // vector cast (AVX2 and FMA only; it returns the rays it cast again by
    // the extended code).  Both store the same cells.
    void (*cast)(const scene_frame &frame, const pixel_set &pixels, coord_grid &out);
    long (*cast_vector)(const camera &cam, const pixel_set &pixels, coord_grid &out);
};

// Each scene's term of its quadric and its ray (tunnel.cpp, sphere.cpp,
// planes.cpp), its extended caster and its vector caster (vector_cast.cpp,
// always under this name: the audit build of the cast has its own).
float tunnel_k(const camera &cam);
float sphere_k(const camera &cam);
float planes_k(const camera &cam);
surface_point tunnel_ray(const scene_frame &frame, int x, int y);
surface_point sphere_ray(const scene_frame &frame, int x, int y);
surface_point planes_ray(const scene_frame &frame, int x, int y);
void cast_tunnel(const scene_frame &frame, const pixel_set &pixels, coord_grid &out);
void cast_sphere(const scene_frame &frame, const pixel_set &pixels, coord_grid &out);
void cast_planes(const scene_frame &frame, const pixel_set &pixels, coord_grid &out);
namespace vector_cast {
long cast_tunnel(const camera &cam, const pixel_set &pixels, coord_grid &out);
long cast_sphere(const camera &cam, const pixel_set &pixels, coord_grid &out);
long cast_planes(const camera &cam, const pixel_set &pixels, coord_grid &out);
} // namespace vector_cast

inline constexpr scene_def scene_table[SCENE_COUNT] = {
    {SCENE_TUNNEL, "tunnel", 256, tunnel_k, tunnel_ray, cast_tunnel, vector_cast::cast_tunnel},
    {SCENE_SPHERE, "sphere", 600, sphere_k, sphere_ray, cast_sphere, vector_cast::cast_sphere},
    {SCENE_PLANES, "planes", 256, planes_k, planes_ray, cast_planes, vector_cast::cast_planes},
};

constexpr bool scenes_in_id_order()
{
    for (int s = 0; s < SCENE_COUNT; s++)
        if (scene_table[s].id != s)
            return false;
    return true;
}
static_assert(scenes_in_id_order(), "scene_table is indexed by scene_id");

inline constexpr const scene_def &TUNNEL = scene_table[SCENE_TUNNEL];
inline constexpr const scene_def &SPHERE = scene_table[SCENE_SPHERE];
inline constexpr const scene_def &PLANES = scene_table[SCENE_PLANES];

// The frame a scene's rays take from the camera at resolution K: its k
// formed once.
inline scene_frame frame_of(const scene_def &scene, const camera &cam, int resolution = 1)
{
    return scene_frame{&cam, scene.frame_k(cam), &view_plane_at(resolution)};
}

// The cell the scene stores for pixel (x, y)'s ray, cast on its own.  Not
// inline: the vector cast, built for AVX2, calls it for the rays it leaves
// to the extended code, and must share no inline code with the rest.
tex_coord ray_cell(const scene_def &scene, const scene_frame &frame, int x, int y);
