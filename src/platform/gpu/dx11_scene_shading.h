#pragma once

#include "renderer/camera.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer::gpu {

// The scene shaders' constant record: 21 rows of four floats (336 bytes), a std140 uniform
// block at binding 0 of both stages.
enum scene_row : int {
    transform_position = 0,
    transform_rotation,
    transform_scale_alpha,
    camera_position_fov,
    camera_right_aspect,
    camera_up_near,
    camera_forward_far,
    scene_ambient_light_count,
    fog_color_enabled,
    fog_range_material,
    material_parameters,
    material_details,
    shading_parameters,
    shadow_right_min,
    shadow_up_min,
    shadow_forward_min,
    shadow_ranges,
    shadow_parameters,
    rotation_cos,
    rotation_sin,
    screen_projection,
    scene_row_count
};

struct scene_constants {
    float rows[scene_row_count][4] = {};
};
static_assert(sizeof(scene_constants) == 336);

inline constexpr float scene_far = 10000.0f;

// GLSL 4.50 sources of the scene stages. Inputs: attributes 0 position, 1 normal, 2 colour,
// 3 texcoord; textures on units 0 base, 1 environment, 2 caustics, 3 directional shadow map,
// 5 point-shadow cube array; the light list as storage buffer 4.
const char* scene_vertex_source();
const char* scene_pixel_source();
const char* scene_geometry_source();

// The camera's axes as the view test and the vertex stage use them.
camera_basis scene_camera_basis(const camera& cam);
// Field of view in radians (degrees when above 3.14159).
float scene_fov_radians(float fov);

// The per-frame rows (camera, ambient, light count, fog); the shadow rows are left alone.
void fill_frame_constants(scene_constants& c, const camera& cam, const scene& sc, int width, int height);
// The per-instance rows. shadows_active: a directional or point map was rendered this frame.
void fill_instance_constants(scene_constants& c, const scene& sc, const mesh_instance& instance, const mesh& m,
                             bool shadows_active);

}  // namespace velmar::gamedev::renderer::gpu
