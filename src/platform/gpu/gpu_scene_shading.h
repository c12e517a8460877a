#pragma once

// The scene program's constant rows and GLSL. The program reproduces the software
// renderer's shading byte for byte where it can: lighting folded into byte colours per
// vertex, per face or per pixel, texture modulation in integers, the material's
// environment, relief and caustics on bytes, and linear fog per vertex (and again per
// pixel on per-pixel-lit surfaces, as the software does).

#include <vector>

#include "platform/gpu/gpu_shadow_passes.h"
#include "renderer/camera.h"
#include "renderer/lighting_system.h"
#include "renderer/scene.h"

namespace velmar::gamedev::runtime {

// Uniform block `SceneConstants` (std140, binding 0): 21 four-float rows, 336 bytes.
struct gpu_scene_constants {
    float transform_position[4];         // w: caustics phase
    float transform_rotation[4];         // radians
    float transform_scale_alpha[4];      // w: instance alpha byte / 255
    float camera_position_fov[4];        // w: 1 / tan(fov / 2) as the software projection has it
    float camera_right_aspect[4];        // w: width / max(height, 1)
    float camera_up_near[4];             // w: near (at least 0.001)
    float camera_forward_far[4];         // w: 10000
    float scene_ambient_light_count[4];  // w: lights when lighting is on, else 0
    float fog_color_enabled[4];          // fog colour bytes (0..255); w: 1 with fog
    float fog_range_material[4];         // fog start, fog end, caustics mix, caustics scale
    float material_parameters[4];        // unlit, shader kind, environment mix (0 without an image), caustics on
    float material_details[4];           // bump strength, unlit brightness, caustics intensity, caustics projection
    float shading_parameters[4];         // specular mode, lighting stage, lighting on, double-sided
    float shadow_right_min[4];
    float shadow_up_min[4];
    float shadow_forward_min[4];
    float shadow_ranges[4];      // w: 1 while the directional map is active
    float shadow_parameters[4];  // shadowed light index, depth bias, map side; w: target width
    // What the software works out on the CPU for its corner positions, so the program can
    // repeat its float operations exactly.
    float rotation_cos[4];       // cosines of the rotation about x, y, z; w: near plane
    float rotation_sin[4];       // sines; w: the depth corners are raised to (near + 0.001)
    float screen_projection[4];  // width, height, aspect, 1 / tan(fov / 2)
};
static_assert(sizeof(gpu_scene_constants) == 336, "scene constants are 21 rows");

// shading_parameters.y: where the lights are folded into the colour.
enum gpu_lighting_stage : int { gpu_light_per_pixel = 0, gpu_light_per_vertex = 1, gpu_light_per_face = 2 };

// Per frame: camera, ambient, light count, fog; the material rows get their neutral values
// and the shadow rows are zeroed.
void fill_gpu_scene_frame(gpu_scene_constants& c, const renderer::camera& cam, const renderer::scene& s, int width,
                          int height);

// The frame's directional shadow rows (a fit that is not valid leaves them zero; the
// target width stays).
void fill_gpu_scene_shadow(gpu_scene_constants& c, const gpu_directional_shadow_fit& fit, int map_side);

// Per instance. `shadows_active`: a directional or point map was drawn this frame; then an
// instance in reach of a shadow-casting light is lit per pixel, as the software does.
// `prepared` is the scene's lights as renderer::LightingSystem prepares them.
void fill_gpu_scene_instance(gpu_scene_constants& c, const renderer::scene& s,
                             const std::vector<renderer::PreparedLight>& prepared,
                             const renderer::mesh_instance& inst, bool shadows_active);
// The same for callers without the prepared list: the reach of each shadow-casting light is
// worked out from the scene's own light.
void fill_gpu_scene_instance(gpu_scene_constants& c, const renderer::scene& s, const renderer::mesh_instance& inst,
                             bool shadows_active);

// False when an instance needs what only the software renderer draws: a procedural
// fragment callback without a material, or the scene's fake-phong image on shading model 4.
bool gpu_can_shade(const renderer::scene& s);

// GLSL 4.50: vertex, geometry (per-face lighting, vertex fog, the plain triangle's
// alpha) and fragment stages of the one scene program.
const char* gpu_scene_vertex_source();
const char* gpu_scene_geometry_source();
const char* gpu_scene_fragment_source();

}  // namespace velmar::gamedev::runtime
