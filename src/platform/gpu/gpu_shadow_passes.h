#pragma once

// What the shadow passes need on the CPU side: the map sizes, which lights get maps, the
// light-space box of the directional map, the pass constants, and the passes' GLSL.

#include <array>
#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "renderer/scene.h"

namespace velmar::gamedev::runtime {

// Side of the directional map and of a point-shadow cube face for a scene's map size.
int gpu_directional_map_side(std::int32_t scene_map_size);
int gpu_point_face_side(std::int32_t scene_map_size);

// Shadows are drawn only with lighting and shadows on and shadow mode 1.
bool gpu_scene_wants_shadows(const renderer::scene& s);

// Light index of each cube-map slot: the first four shadow-casting point lights in light
// order. Empty when the scene wants no shadows.
std::vector<int> gpu_point_shadow_lights(const renderer::scene& s);
// Per light: its slot, or -1 (all -1 when no point shadows were drawn).
std::vector<int> gpu_point_shadow_slot_table(std::size_t light_count, const std::vector<int>& slot_lights);

// The orthographic box of the directional map, in the light's basis.
struct gpu_directional_shadow_fit {
    bool valid = false;
    int light_index = -1;
    core::vec3 right{}, up{}, forward{};
    float min_right = 0.0f, min_up = 0.0f, min_forward = 0.0f;
    float range_right = 0.0f, range_up = 0.0f, range_forward = 0.0f;
};

// The first shadow-casting directional light and a box around every placed mesh with a
// valid local box; not valid when there is no such light, its direction is degenerate or
// no instance contributed.
gpu_directional_shadow_fit fit_gpu_directional_shadow(const renderer::scene& s);

// Cube face order +X, -X, +Y, -Y, +Z, -Z.
struct gpu_cube_face {
    core::vec3 right, up, forward;
};
const std::array<gpu_cube_face, 6>& gpu_cube_faces();

// Uniform block of both shadow passes (std140, seven rows, 112 bytes).
struct gpu_shadow_constants {
    float transform_position[4];
    float transform_rotation[4];
    float transform_scale[4];
    float row3[4];  // directional: right, min; point: face right
    float row4[4];  // directional: up, min; point: face up
    float row5[4];  // directional: forward, min; point: face forward
    float row6[4];  // directional: ranges; point: light position, far
};
static_assert(sizeof(gpu_shadow_constants) == 112, "shadow constants are seven rows");

void fill_gpu_shadow_transform(gpu_shadow_constants& c, const renderer::transform& t);
void fill_gpu_directional_shadow_rows(gpu_shadow_constants& c, const gpu_directional_shadow_fit& fit);
void fill_gpu_point_shadow_rows(gpu_shadow_constants& c, const gpu_cube_face& face, const renderer::scene_light& l);

// GLSL 4.50: the directional pass writes depth only (its fragment stage is empty); the
// point pass writes the linear distance as its depth.
const char* gpu_directional_shadow_vertex_source();
const char* gpu_depth_only_fragment_source();
const char* gpu_point_shadow_vertex_source();
const char* gpu_point_shadow_fragment_source();

}  // namespace velmar::gamedev::runtime
