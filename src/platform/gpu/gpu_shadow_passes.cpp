/*
 * Works out on the CPU what a shadow pass draws and from where, and supplies the shader text that
 * consumes it. A directional light gets an orthographic box fitted around the placed meshes; point
 * lights get a slot and the six bases of a cube. The fill functions copy these into the shared
 * seven-row constants, whose order has to match the uniform blocks in the GLSL below. Apart from
 * the joined shader strings and the face table, which are built once and reused, nothing is kept
 * between calls.
 */
#include "platform/gpu/gpu_shadow_passes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/gpu/gpu_constant_rows.h"
#include "platform/gpu/gpu_shader_common.h"
#include "renderer/transform.h"

namespace velmar::gamedev::runtime {

namespace {

// A flat box with equal bounds passes; a NaN bound fails its comparison and rejects the box.
bool valid_box(const renderer::aabb& b) {
    return b.max.x >= b.min.x && b.max.y >= b.min.y && b.max.z >= b.min.z;
}

}  // namespace

int gpu_directional_map_side(std::int32_t scene_map_size) { return std::clamp<std::int32_t>(scene_map_size, 256, 4096); }

int gpu_point_face_side(std::int32_t scene_map_size) { return std::clamp<std::int32_t>(scene_map_size, 128, 1024); }

bool gpu_scene_wants_shadows(const renderer::scene& s) { return s.active_lighting && s.shadows && s.shadow_type == 1; }

std::vector<int> gpu_point_shadow_lights(const renderer::scene& s) {
    std::vector<int> out;
    if (!gpu_scene_wants_shadows(s)) return out;
    // Stops at four slots, so a fifth caster gets none and keeps -1 in the slot table.
    for (std::size_t i = 0; i < s.lights.size() && out.size() < 4; ++i) {
        const renderer::scene_light& l = s.lights[i];
        if (l.casts_shadows && l.type == 0) out.push_back(static_cast<int>(i));
    }
    return out;
}

// Inverts the slot list: with four lights and slot_lights {1, 3} the table is {-1, 0, -1, 1}.
// Indices outside the light list are skipped.
std::vector<int> gpu_point_shadow_slot_table(std::size_t light_count, const std::vector<int>& slot_lights) {
    std::vector<int> table(light_count, -1);
    for (std::size_t j = 0; j < slot_lights.size(); ++j) {
        const int i = slot_lights[j];
        if (i >= 0 && static_cast<std::size_t>(i) < light_count) table[static_cast<std::size_t>(i)] = static_cast<int>(j);
    }
    return table;
}

gpu_directional_shadow_fit fit_gpu_directional_shadow(const renderer::scene& s) {
    gpu_directional_shadow_fit fit;
    if (!gpu_scene_wants_shadows(s)) return fit;
    for (std::size_t i = 0; i < s.lights.size(); ++i) {
        if (s.lights[i].casts_shadows && s.lights[i].type == 1) {
            fit.light_index = static_cast<int>(i);
            // Only the first caster counts; if its direction turns out unusable, no later light is
            // tried.
            break;
        }
    }
    if (fit.light_index < 0) return fit;
    const core::vec3 dir = s.lights[static_cast<std::size_t>(fit.light_index)].direction;
    // Negating >= instead of testing < also turns away a NaN length.
    if (!(core::length(dir) >= 0.000001f)) return fit;
    fit.forward = core::normalize(dir);
    // Within about 11 degrees of vertical the Y axis is nearly parallel to forward and the cross
    // product would shrink towards zero, so Z takes over. For a light pointing straight down,
    // right becomes +X and up +Z.
    const core::vec3 world_up = std::fabs(fit.forward.y) > 0.98f ? core::vec3{0.0f, 0.0f, 1.0f}
                                                                  : core::vec3{0.0f, 1.0f, 0.0f};
    fit.right = core::normalize(core::cross(world_up, fit.forward));
    fit.up = core::normalize(core::cross(fit.forward, fit.right));

    constexpr float inf = std::numeric_limits<float>::infinity();
    core::vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    bool any = false;
    for (const renderer::mesh_instance& inst : s.instances) {
        if (inst.mesh_index >= s.meshes.size()) continue;
        const renderer::aabb& box = s.meshes[inst.mesh_index].bounds;
        if (!valid_box(box)) continue;
        const renderer::rotation_terms rot = renderer::make_rotation_terms(inst.transform.rotation);
        for (int k = 0; k < 8; ++k) {
            // The three bits of k pick max or min per axis: k = 5 is max x, min y, max z.
            const core::vec3 corner{(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                                    (k & 4) ? box.max.z : box.min.z};
            const core::vec3 w = renderer::transform_point(corner, inst.transform, rot);
            const core::vec3 p{core::dot(w, fit.right), core::dot(w, fit.up), core::dot(w, fit.forward)};
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        any = true;
    }
    if (!any) return fit;
    const core::vec3 extent = hi - lo;
    // The margins keep geometry off the map's edges, and their floors give a flat scene a nonzero
    // range. Extents of 10, 2 and 20 give margins 0.4, 0.25 and 0.8, hence ranges 10.8, 2.5 and
    // 21.6.
    const float mr = std::max(0.04f * extent.x, 0.25f);
    const float mu = std::max(0.04f * extent.y, 0.25f);
    const float mf = std::max(0.04f * extent.z, 0.5f);
    fit.min_right = lo.x - mr;
    fit.min_up = lo.y - mu;
    fit.min_forward = lo.z - mf;
    fit.range_right = std::max(extent.x + 2.0f * mr, 0.5f);
    fit.range_up = std::max(extent.y + 2.0f * mu, 0.5f);
    fit.range_forward = std::max(extent.z + 2.0f * mf, 1.0f);
    // An infinite or NaN term makes the sum non-finite, so one test covers all six values.
    fit.valid = std::isfinite(fit.min_right + fit.min_up + fit.min_forward + fit.range_right + fit.range_up +
                              fit.range_forward);
    return fit;
}

const std::array<gpu_cube_face, 6>& gpu_cube_faces() {
    static const std::array<gpu_cube_face, 6> faces = [] {
        const core::vec3 forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        const core::vec3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
        std::array<gpu_cube_face, 6> out{};
        // right is up x forward: for +X, (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
        for (int f = 0; f < 6; ++f) out[f] = {core::normalize(core::cross(up[f], forward[f])), up[f], forward[f]};
        return out;
    }();
    return faces;
}

void fill_gpu_shadow_transform(gpu_shadow_constants& c, const renderer::transform& t) {
    set_gpu_row(c.transform_position, t.position, 0.0f);
    set_gpu_row(c.transform_rotation, t.rotation, 0.0f);
    set_gpu_row(c.transform_scale, t.scale, 0.0f);
}

void fill_gpu_directional_shadow_rows(gpu_shadow_constants& c, const gpu_directional_shadow_fit& fit) {
    set_gpu_row(c.row3, fit.right, fit.min_right);
    set_gpu_row(c.row4, fit.up, fit.min_up);
    set_gpu_row(c.row5, fit.forward, fit.min_forward);
    set_gpu_row(c.row6, {fit.range_right, fit.range_up, fit.range_forward}, 1.0f);
}

void fill_gpu_point_shadow_rows(gpu_shadow_constants& c, const gpu_cube_face& face, const renderer::scene_light& l) {
    set_gpu_row(c.row3, face.right, 0.0f);
    set_gpu_row(c.row4, face.up, 0.0f);
    set_gpu_row(c.row5, face.forward, 0.0f);
    // Far distance: a radius of 8 with a decay of 2 gives 10. The floor keeps it above the vertex
    // shader's near plane of 0.05.
    set_gpu_row(c.row6, l.position, std::max(l.radius + l.decay, 0.25f));
}

// Maps the fitted box to clip space: with min_right -5.4 and range 10.8, a point at 0 gives x =
// 0.5 and clip x 0. y is flipped and z stays in 0..1. The static string keeps the returned pointer
// valid after the call.
const char* gpu_directional_shadow_vertex_source() {
    static const std::string source = std::string(gpu_glsl_header()) + gpu_glsl_transform() + R"(
layout(std140, binding = 0) uniform ShadowConstants {
    vec4 transform_position;
    vec4 transform_rotation;
    vec4 transform_scale;
    vec4 shadow_right_min;
    vec4 shadow_up_min;
    vec4 shadow_forward_min;
    vec4 shadow_ranges;
};
layout(location = 0) in vec3 in_position;
void main() {
    vec3 world = object_to_world(in_position, transform_position.xyz, transform_rotation.xyz, transform_scale.xyz);
    float x = (dot(world, shadow_right_min.xyz) - shadow_right_min.w) / max(0.0001, shadow_ranges.x);
    float y = (dot(world, shadow_up_min.xyz) - shadow_up_min.w) / max(0.0001, shadow_ranges.y);
    float z = (dot(world, shadow_forward_min.xyz) - shadow_forward_min.w) / max(0.0001, shadow_ranges.z);
    gl_Position = vec4(2.0 * x - 1.0, 1.0 - 2.0 * y, z, 1.0);
}
)";
    return source.c_str();
}

const char* gpu_depth_only_fragment_source() {
    return "#version 450 core\nvoid main() {}\n";
}

namespace {
// Both point stages include this one text, because linking requires their declarations of the
// block to match.
const char* point_shadow_block() {
    return R"(
layout(std140, binding = 0) uniform PointShadowConstants {
    vec4 transform_position;
    vec4 transform_rotation;
    vec4 transform_scale;
    vec4 face_right;
    vec4 face_up;
    vec4 face_forward;
    vec4 light_position_far;
};
)";
}
}  // namespace

// w is the distance along the face's forward axis, so v.z at near_plane gives depth 0 and at
// far_plane gives 1. The 0.06 floor keeps the divisor positive.
const char* gpu_point_shadow_vertex_source() {
    static const std::string source = std::string(gpu_glsl_header()) + gpu_glsl_transform() + point_shadow_block() + R"(
layout(location = 0) in vec3 in_position;
layout(location = 0) out vec3 world_position;
void main() {
    vec3 world = object_to_world(in_position, transform_position.xyz, transform_rotation.xyz, transform_scale.xyz);
    vec3 d = world - light_position_far.xyz;
    vec3 v = vec3(dot(d, face_right.xyz), dot(d, face_up.xyz), dot(d, face_forward.xyz));
    float near_plane = 0.05;
    float far_plane = max(0.06, light_position_far.w);
    world_position = world;
    gl_Position = vec4(v.x, v.y, v.z * far_plane / (far_plane - near_plane) - near_plane * far_plane / (far_plane - near_plane), v.z);
}
)";
    return source.c_str();
}

// Depth is the distance from the light over far: 2.5 of 10 is stored as 0.25. The measure does not
// depend on the face, so neighbouring faces agree along shared edges. It is computed per fragment
// because distance does not vary linearly across a triangle.
const char* gpu_point_shadow_fragment_source() {
    static const std::string source = std::string(gpu_glsl_header()) + point_shadow_block() + R"(
layout(location = 0) in vec3 world_position;
void main() {
    gl_FragDepth = clamp(length(world_position - light_position_far.xyz) / max(0.1, light_position_far.w), 0.0, 1.0);
}
)";
    return source.c_str();
}

}  // namespace velmar::gamedev::runtime
