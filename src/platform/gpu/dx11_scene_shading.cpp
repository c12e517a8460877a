#include "platform/gpu/dx11_scene_shading.h"

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::renderer::gpu {

namespace {

// Transform, projection, vertex colour times texture and instance alpha: the frame the lit
// stages are built on.
constexpr const char* vertex_source = R"(#version 450 core
layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec4 in_color;
layout(location = 3) in vec2 in_texcoord;
layout(std140, binding = 0) uniform SceneConstants { vec4 rows[18]; };
layout(location = 0) out vec3 world_position;
layout(location = 1) out vec3 world_normal;
layout(location = 2) out vec4 color;
layout(location = 3) out vec2 texcoord;
layout(location = 4) out float view_depth;
vec3 rotate(vec3 p, vec3 a) {
    p = vec3(p.x, p.y * cos(a.x) - p.z * sin(a.x), p.y * sin(a.x) + p.z * cos(a.x));
    p = vec3(p.x * cos(a.y) - p.z * sin(a.y), p.y, p.x * sin(a.y) + p.z * cos(a.y));
    return vec3(p.x * cos(a.z) - p.y * sin(a.z), p.x * sin(a.z) + p.y * cos(a.z), p.z);
}
void main() {
    vec3 world = rotate(in_position * rows[2].xyz, rows[1].xyz) + rows[0].xyz;
    vec3 n = rotate(in_normal / max(abs(rows[2].xyz), vec3(0.00001)), rows[1].xyz);
    float len = length(n);
    n = len > 0.0 ? n / len : n;
    vec3 d = world - rows[3].xyz;
    vec3 v = vec3(dot(d, rows[4].xyz), dot(d, rows[5].xyz), dot(d, rows[6].xyz));
    float near_d = rows[5].w;
    float far_d = rows[6].w;
    gl_Position = vec4(v.x * rows[3].w / rows[4].w, v.y * rows[3].w,
                       v.z * far_d / (far_d - near_d) - near_d * far_d / (far_d - near_d), v.z);
    world_position = world;
    world_normal = n;
    color = vec4(in_color.rgb, in_color.a * rows[2].w);
    texcoord = in_texcoord;
    view_depth = v.z;
}
)";

constexpr const char* pixel_source = R"(#version 450 core
layout(location = 0) in vec3 world_position;
layout(location = 1) in vec3 world_normal;
layout(location = 2) in vec4 color;
layout(location = 3) in vec2 texcoord;
layout(location = 4) in float view_depth;
layout(std140, binding = 0) uniform SceneConstants { vec4 rows[18]; };
layout(binding = 0) uniform sampler2D base_texture;
layout(location = 0) out vec4 out_color;
void main() {
    vec4 sampled = texture(base_texture, texcoord);
    vec3 shaded = color.rgb;
    if (rows[10].x > 0.5) shaded *= max(0.0, rows[11].y);
    out_color = vec4(clamp(sampled.rgb * shaded, 0.0, 1.0), sampled.a * color.a);
}
)";

void set_row(scene_constants& c, int row, float x, float y, float z, float w) {
    c.rows[row][0] = x;
    c.rows[row][1] = y;
    c.rows[row][2] = z;
    c.rows[row][3] = w;
}

}  // namespace

const char* scene_vertex_source() { return vertex_source; }
const char* scene_pixel_source() { return pixel_source; }

camera_basis scene_camera_basis(const camera& cam) { return make_camera_basis(cam); }

float scene_fov_radians(float fov) { return fov > 3.14159f ? fov * 3.14159265358979f / 180.0f : fov; }

void fill_frame_constants(scene_constants& c, const camera& cam, const scene& sc, int width, int height) {
    const camera_basis b = scene_camera_basis(cam);
    const float scale = 1.0f / std::tan(scene_fov_radians(cam.fov) * 0.5f);
    set_row(c, camera_position_fov, b.position.x, b.position.y, b.position.z, scale);
    set_row(c, camera_right_aspect, b.right.x, b.right.y, b.right.z,
        static_cast<float>(width) / static_cast<float>(std::max(height, 1)));
    set_row(c, camera_up_near, b.up.x, b.up.y, b.up.z, std::max(cam.near, 0.001f));
    set_row(c, camera_forward_far, b.forward.x, b.forward.y, b.forward.z, scene_far);
    set_row(c, scene_ambient_light_count, sc.ambient.r, sc.ambient.g, sc.ambient.b,
        sc.active_lighting ? static_cast<float>(sc.lights.size()) : 0.0f);
    set_row(c, fog_color_enabled, sc.fog_color.r / 255.0f, sc.fog_color.g / 255.0f, sc.fog_color.b / 255.0f,
        sc.fog_enabled ? 1.0f : 0.0f);
    set_row(c, fog_range_material, sc.fog_start, sc.fog_end, 0.0f, 1.0f);
}

void fill_instance_constants(scene_constants& c, const scene& sc, const mesh_instance& instance, const mesh& m,
                             bool shadows_active) {
    (void)shadows_active;
    const transform& t = instance.transform;
    const material_state& mat = instance.material;
    set_row(c, transform_position, t.position.x, t.position.y, t.position.z, mat.caustics_phase);
    set_row(c, transform_rotation, t.rotation.x, t.rotation.y, t.rotation.z, 0.0f);
    set_row(c, transform_scale_alpha, t.scale.x, t.scale.y, t.scale.z, instance.alpha / 255.0f);
    c.rows[fog_range_material][2] = mat.caustics_mix;
    c.rows[fog_range_material][3] = mat.caustics_scale;
    set_row(c, material_parameters, instance.unlit ? 1.0f : 0.0f, static_cast<float>(mat.shader_kind), mat.mix,
        mat.has_caustics() ? 1.0f : 0.0f);
    set_row(c, material_details, mat.bump_strength, instance.glow_strength, mat.caustics_intensity,
        static_cast<float>(mat.caustics_projection));
    const int model = m.shading_model != 0 ? m.shading_model : sc.default_shading_model;
    set_row(c, shading_parameters, static_cast<float>(model), 0.0f, sc.active_lighting ? 1.0f : 0.0f,
        instance.double_sided ? 1.0f : 0.0f);
}

}  // namespace velmar::gamedev::renderer::gpu
