/*
 * Holds the GLSL of the scene's vertex, geometry and fragment stages and the code that fills the
 * uniform rows they read. The stages repeat a software renderer's arithmetic step by step, with
 * colours carried as 0 to 255 channels. Lighting runs in one of the three stages, chosen for each
 * instance through the shading row. The frame fill comes first because it clears the record, then
 * the shadow fill, which keeps the target width found there, then the instance fill before a draw.
 * A row's meaning is fixed in two places, the GLSL block and its fill function, and they must
 * change together.
 */
#include "platform/gpu/gpu_scene_shading.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gpu/gpu_constant_rows.h"
#include "platform/gpu/gpu_shader_common.h"
#include "renderer/instance_render.h"
#include "renderer/transform.h"

namespace velmar::gamedev::runtime {

namespace {

// The constant block, the light list and the shared arithmetic of every scene stage.
const char* scene_declarations() {
    // This text precedes the body of each stage. It only declares shadow_visibility, which
    // evaluate_lighting calls, so each body must define it. clamp_nan_low relies on a NaN failing
    // every comparison and then yields the low bound. A light with radius 10 and decay 5 is at
    // full strength up to 10, at (15 - 12) / 5 = 0.6 at distance 12 and dark from 15; with both
    // zero it does not fade. In apply_lighting ambient gives way as diffuse grows: channel 100
    // with ambient 0.2 and diffuse 0.5 gives 0.5 * 20 + 50 = 60.
    return R"(
layout(std140, binding = 0) uniform SceneConstants {
    vec4 transform_position;
    vec4 transform_rotation;
    vec4 transform_scale_alpha;
    vec4 camera_position_fov;
    vec4 camera_right_aspect;
    vec4 camera_up_near;
    vec4 camera_forward_far;
    vec4 scene_ambient_light_count;
    vec4 fog_color_enabled;
    vec4 fog_range_material;
    vec4 material_parameters;
    vec4 material_details;
    vec4 shading_parameters;
    vec4 shadow_right_min;
    vec4 shadow_up_min;
    vec4 shadow_forward_min;
    vec4 shadow_ranges;
    vec4 shadow_parameters;
    vec4 rotation_cos;
    vec4 rotation_sin;
    vec4 screen_projection;
};
struct LightData {
    vec4 position_type;
    vec4 direction_radius;
    vec4 color_intensity;
    vec4 params;
    vec4 params2;
    vec4 shadow;
};
layout(std430, binding = 4) readonly buffer Lights {
    LightData lights[];
};
struct Lighting {
    vec3 ambient;
    vec3 diffuse;
    float specular;
    float shininess;
    vec3 specular_color;
};
float clamp_nan_low(float v, float lo, float hi) {
    return v > lo ? (v < hi ? v : hi) : lo;
}
vec3 clamp_each(vec3 v, float hi) {
    return vec3(clamp_nan_low(v.x, 0.0, hi), clamp_nan_low(v.y, 0.0, hi), clamp_nan_low(v.z, 0.0, hi));
}
// Lengths and sums in the software's order, never fused: x x + y y + z z.
float length_of(vec3 v) {
    precise float len = sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len;
}
float dot_of(vec3 a, vec3 b) {
    precise float sum = a.x * b.x + a.y * b.y + a.z * b.z;
    return sum;
}
vec3 unit_or_zero(vec3 v) {
    float len = length_of(v);
    precise vec3 unit = v / len;
    return len > 0.0 ? unit : vec3(0.0);
}
vec3 normalize_or(vec3 v, vec3 fallback) {
    float len = length_of(v);
    precise vec3 unit = v / len;
    return len > 0.00001 ? unit : fallback;
}
float shadow_visibility(int index, vec3 position);

// Ambient, diffuse and specular light at a point; shadow lookups only when `shadowed`.
Lighting evaluate_lighting(vec3 normal, vec3 position, bool shadowed) {
    Lighting o;
    o.ambient = max(vec3(0.0), scene_ambient_light_count.xyz);
    o.diffuse = vec3(0.0);
    o.specular = 0.0;
    o.specular_color = vec3(0.0);
    vec3 n = unit_or_zero(normal);
    vec3 view = camera_position_fov.xyz - position;
    view = length(view) <= 0.0001 ? vec3(0.0, 0.0, 1.0) : normalize(view);
    // Both faces are lit: a surface seen from behind is lit as if it faced the eye.
    if (dot(n, view) < 0.0) n = -n;
    float weighted_shininess = 0.0;
    float shininess_weight = 0.0;
    int count = int(scene_ambient_light_count.w);
    for (int i = 0; i < count; ++i) {
        LightData l = lights[i];
        int type = int(l.position_type.w);
        float radius = max(0.0, l.direction_radius.w);
        float decay = max(0.0, l.params2.y);
        float range = radius + decay;
        vec3 to_light;
        float distance = 0.0;
        if (type == 1) {
            to_light = unit_or_zero(-l.direction_radius.xyz);
            if (length(to_light) <= 0.0001) continue;
        } else {
            vec3 d = l.position_type.xyz - position;
            distance = length(d);
            if (distance <= 0.0001) continue;
            to_light = d / distance;
        }
        float atten = 1.0;
        if (range > 0.0) {
            if (distance <= radius) {
                atten = 1.0;
            } else if (decay <= 0.0001 || distance >= range) {
                atten = 0.0;
            } else {
                atten = clamp((range - distance) / decay, 0.0, 1.0);
            }
        }
        atten = clamp(atten, 0.0, 1.0);
        if (type == 2) {
            float inner = l.params.x;
            float outer = l.params.y;
            float cos_inner = cos(max(0.0, inner));
            float cos_outer = cos(outer > inner ? outer : inner);
            float cone = dot(-to_light, unit_or_zero(l.direction_radius.xyz));
            if (cos_outer >= cone) continue;
            if (cos_inner > cone) {
                float band = cos_inner - cos_outer;
                float factor = band > 0.0001 ? (cone - cos_outer) / band : 0.0;
                atten *= clamp(factor, 0.0, 1.0);
                if (atten <= 0.0) continue;
            }
        }
        vec3 color = l.color_intensity.rgb;
        float intensity = l.color_intensity.w;
        if (l.params.z > 0.0) o.ambient += color * (max(0.0, intensity) * l.params.z * atten);
        float wrap = clamp(l.params2.x, 0.0, 1.0);
        float wrapped = max(0.0, (dot(n, to_light) + wrap) / (wrap + 1.0));
        if (wrapped <= 0.0) continue;
        float shadow = 1.0;
        if (shadowed && l.params2.z > 0.5) shadow = clamp_nan_low(shadow_visibility(i, position), 0.0, 1.0);
        o.diffuse += color * (wrapped * intensity * atten * shadow);
        vec3 half_vector = unit_or_zero(to_light + view);
        float shininess = l.params.w;
        if (shininess > 0.0) {
            float p = pow(max(0.0, dot(n, half_vector)), shininess);
            float contribution = p * intensity * atten * shadow;
            o.specular += contribution;
            o.specular_color += color * contribution;
            shininess_weight += p;
            weighted_shininess += p * shininess;
        }
    }
    o.ambient = clamp_each(o.ambient, 3.0);
    o.diffuse = clamp_each(o.diffuse, 3.0);
    o.specular_color = clamp_each(o.specular_color, 1.0);
    o.specular = clamp_nan_low(o.specular, 0.0, 1.0);
    o.shininess = shininess_weight > 0.0 ? weighted_shininess / shininess_weight : 0.0;
    return o;
}

// Folds lighting into byte channels: specular mode 0 none, 1 toward white, 2 toward the
// light colour by gloss.
vec3 apply_lighting(vec3 c, Lighting r, int specular_mode) {
    vec3 a = clamp_each(r.ambient, 3.0);
    vec3 d = clamp_each(r.diffuse, 3.0);
    vec3 b = clamp(d, 0.0, 1.0);
    vec3 lit = channel_bytes((1.0 - b) * (c * a) + c * d);
    if (specular_mode == 0 || !(r.specular > 0.0)) return lit;
    if (specular_mode == 1) return channel_bytes(lit + (255.0 - lit) * r.specular);
    float gloss = clamp_nan_low(r.shininess / 256.0, 0.0, 1.0);
    float k = gloss > 0.0 ? pow(r.specular, max(1.0 - gloss, 0.1)) : r.specular;
    return channel_bytes(lit + k * (clamp_each(r.specular_color, 1.0) * 255.0 - lit));
}

// Linear distance fog on byte channels at view depth `depth`.
vec3 apply_fog(float depth, vec3 c) {
    if (fog_color_enabled.w < 0.5) return c;
    float start = fog_range_material.x;
    float t = (depth - start) / (max(start + 0.0001, fog_range_material.y) - start);
    t = t > 0.0 ? min(t, 1.0) : 0.0;
    return floor(clamp((fog_color_enabled.rgb / 255.0 * t + c / 255.0 * (1.0 - t)) * 255.0, 0.0, 255.0));
}

vec3 scale_bytes(vec3 c, vec3 factor) {
    vec3 v = c * factor;
    return floor(vec3(clamp_nan_low(v.x, 0.0, 255.0), clamp_nan_low(v.y, 0.0, 255.0), clamp_nan_low(v.z, 0.0, 255.0)));
}

int specular_mode() { return int(shading_parameters.x); }
int lighting_stage() { return int(shading_parameters.y); }
bool lighting_on() { return shading_parameters.z > 0.5; }
)";
}

// Places each vertex, turns its normal and lights it when the stage number is 1. The normal is
// divided by the scale before it is rotated, which keeps it perpendicular to a surface stretched
// unevenly: a scale of (2, 1, 1) halves its x. A zero scale skips the division, which would give
// an infinite normal. For double-sided instances a normal that points away from the camera is
// flipped before lighting. Unlit instances take their colour times the glow strength instead.
const char* vertex_body() {
    // Two projections leave this stage. gl_Position keeps the true view depth in w, so the GPU can
    // clip at the near plane; its z is 0 at that plane and equals w at the far one. v_screen holds
    // the software's pixel position, with the depth raised to just past the near distance so the
    // division stays finite. At width 800, a projected x of 0.25 lands on (0.25 + 1) * 0.5 * 800 =
    // 500. Alpha is multiplied as whole bytes and truncated: vertex alpha 200 with instance alpha
    // 128 gives 25600 / 255 = 100.
    return R"(
float shadow_visibility(int index, vec3 position) { return 1.0; }

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec4 in_color;
layout(location = 3) in vec2 in_uv;
layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec4 v_color;
layout(location = 3) out vec2 v_uv;
layout(location = 4) out float v_depth;
layout(location = 5) out vec3 v_screen;

// The software's placement of a mesh point, operation for operation: scale, rotate about x,
// y and z with the cosines and sines the CPU worked out, translate.
vec3 place_point(vec3 p) {
    precise float sx = transform_scale_alpha.x * p.x;
    precise float sy = transform_scale_alpha.y * p.y;
    precise float sz = transform_scale_alpha.z * p.z;
    float ca = rotation_cos.x, sa = rotation_sin.x;
    precise float y1 = sy * ca - sz * sa;
    precise float z1 = sz * ca + sy * sa;
    float cb = rotation_cos.y, sb = rotation_sin.y;
    precise float x2 = sx * cb - z1 * sb;
    precise float z2 = z1 * cb + sx * sb;
    float cc = rotation_cos.z, sc = rotation_sin.z;
    precise float x3 = x2 * cc - y1 * sc;
    precise float y3 = x2 * sc + y1 * cc;
    precise vec3 world = vec3(x3 + transform_position.x, y3 + transform_position.y, z2 + transform_position.z);
    return world;
}

vec3 rotate_direction(vec3 v) {
    vec3 c = rotation_cos.xyz;
    vec3 s = rotation_sin.xyz;
    precise vec3 a = vec3(v.x, v.y * c.x - v.z * s.x, v.y * s.x + v.z * c.x);
    precise vec3 b = vec3(a.x * c.y - a.z * s.y, a.y, a.z * c.y + a.x * s.y);
    precise vec3 r = vec3(b.x * c.z - b.y * s.z, b.x * s.z + b.y * c.z, b.z);
    return r;
}

// Screen x, y and 1 / depth of a corner as the software projects it: depth raised to the near
// floor, x divided by the aspect before the depth, pixel rows down from the top.
vec3 screen_corner(vec3 view) {
    float width = screen_projection.x, height = screen_projection.y;
    float aspect = screen_projection.z, focal = screen_projection.w;
    float raised = rotation_sin.w;
    precise float z = view.z < raised ? raised : view.z;
    if (z < 0.0001) z = 0.0001;
    precise float x = (focal * view.x / aspect / z + 1.0) * 0.5 * width;
    precise float y = (1.0 - focal * view.y / z) * 0.5 * height;
    precise float q = 1.0 / (0.0001 < z ? z : 0.0001);
    return vec3(x, y, q);
}

void main() {
    vec3 scale = transform_scale_alpha.xyz;
    vec3 world = place_point(in_position);
    precise vec3 n = in_normal;
    if (scale.x != 0.0) n.x /= scale.x;
    if (scale.y != 0.0) n.y /= scale.y;
    if (scale.z != 0.0) n.z /= scale.z;
    n = unit_or_zero(rotate_direction(n));
    if (shading_parameters.w > 0.5 && dot_of(camera_position_fov.xyz - world, n) < 0.0) n = -n;

    ivec4 bytes = ivec4(round(clamp(in_color, 0.0, 1.0) * 255.0));
    int alpha = bytes.a * int(round(transform_scale_alpha.w * 255.0)) / 255;
    vec3 rgb = vec3(bytes.rgb);
    if (material_parameters.x > 0.5) {
        rgb = scale_bytes(rgb, vec3(material_details.y));
    } else if (lighting_on() && lighting_stage() == 1) {
        rgb = apply_lighting(rgb, evaluate_lighting(n, world, false), specular_mode());
    }

    precise vec3 d = world - camera_position_fov.xyz;
    precise vec3 v = vec3(dot_of(camera_right_aspect.xyz, d), dot_of(camera_up_near.xyz, d), dot_of(camera_forward_far.xyz, d));
    float near_plane = camera_up_near.w;
    float far_plane = camera_forward_far.w;
    gl_Position = vec4(v.x * camera_position_fov.w / camera_right_aspect.w, v.y * camera_position_fov.w,
                       v.z * far_plane / (far_plane - near_plane) - near_plane * far_plane / (far_plane - near_plane), v.z);
    v_world = world;
    v_normal = n;
    v_color = vec4(rgb, float(alpha));
    v_uv = in_uv;
    v_depth = v.z;
    v_screen = screen_corner(v);
}
)";
}

// Does the work that needs all three corners at once: lighting per face, the shared alpha of a
// plain triangle, and flat copies of the corners from which the fragment stage recomputes its
// values. The mean alpha is an integer division, so corners of 255, 255 and 254 give 254, and such
// a triangle no longer counts as fully opaque. The fragment stage reads only what is emitted here,
// so the output locations must match its inputs one for one.
const char* geometry_body() {
    // The test for plain repeats the condition that leads to the last branch of the fragment
    // stage's main, and the two must change together, or triangles are shifted but not sampled as
    // plain ones. Clip space is 2 wide, so at 800 pixels half a pixel is 1 / 800; it is multiplied
    // by w because the perspective divide takes w out again. Exact walking needs all three corners
    // at or beyond the near plane, since a corner in front of it has no usable screen position.
    // The corner order affects float rounding in the walk, so it is part of the result.
    return R"(
float shadow_visibility(int index, vec3 position) { return 1.0; }

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
layout(location = 0) in vec3 v_world[];
layout(location = 1) in vec3 v_normal[];
layout(location = 2) in vec4 v_color[];
layout(location = 3) in vec2 v_uv[];
layout(location = 4) in float v_depth[];
layout(location = 5) in vec3 v_screen[];
layout(location = 0) out vec3 g_world;
layout(location = 1) out vec3 g_normal;
layout(location = 2) out vec4 g_color;
layout(location = 3) out vec2 g_uv;
layout(location = 4) out float g_depth;
layout(location = 5) flat out vec2 g_plain_alpha_exact;
// The three corners for the software's pixel walk: screen x, y, 1 / depth and the values it
// interpolates, one vector of three corners each.
layout(location = 6) flat out vec3 g_corner_x;
layout(location = 7) flat out vec3 g_corner_y;
layout(location = 8) flat out vec3 g_corner_q;
layout(location = 9) flat out vec3 g_corner_r;
layout(location = 10) flat out vec3 g_corner_g;
layout(location = 11) flat out vec3 g_corner_b;
layout(location = 12) flat out vec3 g_corner_a;
layout(location = 13) flat out vec3 g_corner_u;
layout(location = 14) flat out vec3 g_corner_v;
layout(location = 15) flat out vec3 g_corner_wx;
layout(location = 16) flat out vec3 g_corner_wy;
layout(location = 17) flat out vec3 g_corner_wz;
layout(location = 18) flat out vec3 g_corner_nx;
layout(location = 19) flat out vec3 g_corner_ny;
layout(location = 20) flat out vec3 g_corner_nz;

void main() {
    // Lambert surfaces are lit once per face, at its centre with its own normal.
    vec3 face = vec3(1.0);
    if (lighting_on() && lighting_stage() == 2) {
        vec3 p0 = v_world[0];
        vec3 p1 = v_world[1];
        vec3 p2 = v_world[2];
        vec3 normal = unit_or_zero(cross(p1 - p0, p2 - p0));
        vec3 centre = (p1 + p0 + p2) * 0.33333334;
        Lighting r = evaluate_lighting(normal, centre, false);
        vec3 a = clamp_each(r.ambient, 3.0);
        vec3 d = clamp_each(r.diffuse, 3.0);
        face = channel_bytes((1.0 - clamp(d, 0.0, 1.0)) * (255.0 * a) + 255.0 * d) / 255.0;
    }
    // A plain triangle blends with one alpha: the integer mean of its corners.
    int mean = (int(v_color[0].a) + int(v_color[1].a) + int(v_color[2].a)) / 3;
    float floor_depth = rotation_sin.w;
    // The software fills plain triangles sampling at whole pixel coordinates, not at pixel
    // centres: move them half a pixel right and down so the centres sample the same points.
    bool material = int(material_parameters.y) != 0 || material_parameters.w > 0.5;
    bool blended = material_parameters.x > 0.5 || transform_scale_alpha.w < 1.0;
    bool plain = !(lighting_on() && lighting_stage() == 0) && !material && !(blended && mean == 255);
    float target_width = max(1.0, shadow_parameters.w);
    float target_height = max(1.0, floor(target_width / camera_right_aspect.w + 0.5));
    vec2 half_pixel = plain ? vec2(1.0 / target_width, -1.0 / target_height) : vec2(0.0);
    vec3 rgb[3];
    for (int k = 0; k < 3; ++k) {
        rgb[k] = v_color[k].rgb;
        if (lighting_on() && lighting_stage() == 2) rgb[k] = scale_bytes(rgb[k], face);
        rgb[k] = apply_fog(max(v_depth[k], floor_depth), rgb[k]);
    }
    // The other stages walk their pixels like the software: exactly, unless the near plane
    // cuts the triangle (the software walks the clipped parts, the GPU interpolates).
    float near_plane = rotation_cos.w;
    bool exact = !plain && v_depth[0] >= near_plane && v_depth[1] >= near_plane && v_depth[2] >= near_plane;
    // The software hands an uncut triangle's corners on as (second, third, first).
    const int corner[3] = int[3](1, 2, 0);
    vec3 corner_x, corner_y, corner_q, corner_r, corner_g, corner_b, corner_a, corner_u, corner_v;
    vec3 corner_wx, corner_wy, corner_wz, corner_nx, corner_ny, corner_nz;
    for (int k = 0; k < 3; ++k) {
        int i = corner[k];
        corner_x[k] = v_screen[i].x;
        corner_y[k] = v_screen[i].y;
        corner_q[k] = v_screen[i].z;
        corner_r[k] = rgb[i].r;
        corner_g[k] = rgb[i].g;
        corner_b[k] = rgb[i].b;
        corner_a[k] = v_color[i].a;
        corner_u[k] = v_uv[i].x;
        corner_v[k] = v_uv[i].y;
        corner_wx[k] = v_world[i].x;
        corner_wy[k] = v_world[i].y;
        corner_wz[k] = v_world[i].z;
        corner_nx[k] = v_normal[i].x;
        corner_ny[k] = v_normal[i].y;
        corner_nz[k] = v_normal[i].z;
    }
    for (int k = 0; k < 3; ++k) {
        g_world = v_world[k];
        g_normal = v_normal[k];
        g_color = vec4(rgb[k], v_color[k].a);
        g_uv = v_uv[k];
        g_depth = v_depth[k];
        g_plain_alpha_exact = vec2(float(mean), exact ? 1.0 : 0.0);
        g_corner_x = corner_x;
        g_corner_y = corner_y;
        g_corner_q = corner_q;
        g_corner_r = corner_r;
        g_corner_g = corner_g;
        g_corner_b = corner_b;
        g_corner_a = corner_a;
        g_corner_u = corner_u;
        g_corner_v = corner_v;
        g_corner_wx = corner_wx;
        g_corner_wy = corner_wy;
        g_corner_wz = corner_wz;
        g_corner_nx = corner_nx;
        g_corner_ny = corner_ny;
        g_corner_nz = corner_nz;
        gl_Position = gl_in[k].gl_Position + vec4(half_pixel * gl_in[k].gl_Position.w, 0.0, 0.0);
        EmitVertex();
    }
    EndPrimitive();
}
)";
}

// The colour takes one of three paths: lit per pixel, then textured, then material and fog;
// textured with a material or as an opaque blended surface; or plain, with snapped texture
// coordinates and the triangle's mean alpha. On exact triangles walk_weights makes values correct
// in perspective. Halfway on screen between corners at depths 1 and 3 the weights are 0.5 and
// 0.1667, their sum gives a depth of 1.5, and the value is 0.75 of the near corner plus 0.25 of
// the far one. modulate truncates: 200 times 128 gives 100.
const char* fragment_body() {
    // Directional shadows average nine probes one texel apart, each worth 1 when lit and 0.25 when
    // blocked, so a fully blocked point keeps a quarter of the light; four lit and five blocked
    // give 5.25 / 9 = 0.58. A point outside the map's box counts as lit. Point lights average five
    // probes around the direction from the light, and a blocked probe there counts 0. The cube
    // map's value is a fraction of the far distance, so it is scaled back before the comparison.
    // Both tests subtract a small gap so that a surface does not shadow itself.
    return R"(
layout(binding = 0) uniform sampler2D base_texture;
layout(binding = 1) uniform sampler2D environment_texture;
layout(binding = 2) uniform sampler2D caustics_texture;
layout(binding = 3) uniform sampler2D shadow_texture;
layout(binding = 5) uniform samplerCubeArray point_shadow_texture;

layout(location = 0) in vec3 g_world;
layout(location = 1) in vec3 g_normal;
layout(location = 2) in vec4 g_color;
layout(location = 3) in vec2 g_uv;
layout(location = 4) in float g_depth;
layout(location = 5) flat in vec2 g_plain_alpha_exact;
layout(location = 6) flat in vec3 g_corner_x;
layout(location = 7) flat in vec3 g_corner_y;
layout(location = 8) flat in vec3 g_corner_q;
layout(location = 9) flat in vec3 g_corner_r;
layout(location = 10) flat in vec3 g_corner_g;
layout(location = 11) flat in vec3 g_corner_b;
layout(location = 12) flat in vec3 g_corner_a;
layout(location = 13) flat in vec3 g_corner_u;
layout(location = 14) flat in vec3 g_corner_v;
layout(location = 15) flat in vec3 g_corner_wx;
layout(location = 16) flat in vec3 g_corner_wy;
layout(location = 17) flat in vec3 g_corner_wz;
layout(location = 18) flat in vec3 g_corner_nx;
layout(location = 19) flat in vec3 g_corner_ny;
layout(location = 20) flat in vec3 g_corner_nz;
#ifdef GL_EXT_shader_framebuffer_fetch
layout(location = 0) inout vec4 out_color;
#else
layout(location = 0) out vec4 out_color;
#endif

// The software walk's perspective weights at this pixel's centre, float operation for float
// operation: edge functions times the inverse area, the third weight as the rest, each
// times its corner's 1 / depth; w is 1 / their sum (the view depth).
vec4 walk_weights() {
    float ax = g_corner_x.x, ay = g_corner_y.x, bx = g_corner_x.y, by = g_corner_y.y;
    float cx = g_corner_x.z, cy = g_corner_y.z;
    precise float area = (ax - cx) * (by - cy) + (ay - cy) * (cx - bx);
    precise float inv_area = 1.0 / area;
    precise float e0x = by - cy, e0y = cx - bx;
    precise float e1x = cy - ay, e1y = ax - cx;
    float px = gl_FragCoord.x, py = gl_FragCoord.y;
    precise float row0 = e0y * (py - cy);
    precise float row1 = e1y * (py - cy);
    precise float b0 = (e0x * (px - cx) + row0) * inv_area;
    precise float b1 = (e1x * (px - cx) + row1) * inv_area;
    precise float b2 = 1.0 - b0 - b1;
    precise float w0 = b0 * g_corner_q.x, w1 = b1 * g_corner_q.y, w2 = b2 * g_corner_q.z;
    precise float sum = w0 + w1 + w2;
    precise vec4 weights = vec4(w0, w1, w2, 1.0 / sum);
    return weights;
}

float walk(vec4 w, vec3 corners) {
    precise float value = (w.x * corners.x + w.y * corners.y + w.z * corners.z) * w.w;
    return value;
}

// Depth of the directional map, bilinear with wrap-around, texel centres at half texels.
float shadow_depth(vec2 uv) {
    ivec2 size = textureSize(shadow_texture, 0);
    vec2 p = uv * vec2(size) - 0.5;
    ivec2 p0 = ivec2(floor(p));
    vec2 t = p - vec2(p0);
    ivec2 a = ((p0 % size) + size) % size;
    ivec2 b = ((p0 + 1) % size + size) % size;
    float d00 = texelFetch(shadow_texture, ivec2(a.x, a.y), 0).r;
    float d10 = texelFetch(shadow_texture, ivec2(b.x, a.y), 0).r;
    float d01 = texelFetch(shadow_texture, ivec2(a.x, b.y), 0).r;
    float d11 = texelFetch(shadow_texture, ivec2(b.x, b.y), 0).r;
    return mix(mix(d00, d10, t.x), mix(d01, d11, t.x), t.y);
}

float point_shadow_visibility(LightData l, vec3 position) {
    vec3 offset = position - l.position_type.xyz;
    float d = length(offset);
    float far_distance = max(0.1, l.shadow.y);
    if (d <= 0.0001 || d >= far_distance) return 1.0;
    vec3 dir = offset / d;
    vec3 up = abs(dir.y) > 0.95 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
    vec3 right = normalize(cross(up, dir));
    vec3 up2 = normalize(cross(dir, right));
    float spread = l.shadow.z / max(0.1, d);
    float gap = max(0.01, 0.0025 * d);
    float slot = l.shadow.x;
    vec3 probes[5] = vec3[5](dir, normalize(dir + right * spread), normalize(dir - right * spread),
                             normalize(dir + up2 * spread), normalize(dir - up2 * spread));
    float lit = 0.0;
    for (int k = 0; k < 5; ++k) {
        float stored = textureLod(point_shadow_texture, vec4(probes[k], slot), 0.0).r;
        if (d - gap <= stored * far_distance) lit += 1.0;
    }
    return lit / 5.0;
}

float shadow_visibility(int index, vec3 position) {
    LightData l = lights[index];
    if (int(l.position_type.w) == 0 && l.shadow.w > 0.5 && l.shadow.x >= 0.0) return point_shadow_visibility(l, position);
    if (shadow_ranges.w < 0.5 || index != int(shadow_parameters.x)) return 1.0;
    float u = (dot(position, shadow_right_min.xyz) - shadow_right_min.w) / max(0.0001, shadow_ranges.x);
    // The shadow pass puts row 0 at the top of light-space up, so v runs down from there.
    float v = (dot(position, shadow_up_min.xyz) - shadow_up_min.w) / max(0.0001, shadow_ranges.y);
    float z = (dot(position, shadow_forward_min.xyz) - shadow_forward_min.w) / max(0.0001, shadow_ranges.z);
    if (!(u > 0.0 && u < 1.0 && v > 0.0 && v < 1.0 && z > 0.0 && z < 1.0)) return 1.0;
    float side = max(1.0, shadow_parameters.z);
    float sum = 0.0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            float stored = shadow_depth(vec2(u, v) + vec2(float(dx), float(dy)) / side);
            sum += z - shadow_parameters.y <= stored ? 1.0 : 0.25;
        }
    }
    return sum / 9.0;
}

vec3 modulate(vec3 c, vec3 texel) {
    return vec3(ivec3(c) * ivec3(texel) / 255);
}

// Texture lookup of a plain triangle: coordinates within 0.00001 of a whole number snap to it.
float snapped_wrap(float t) {
    if (isnan(t) || isinf(t)) return 0.0;
    float n = round(t);
    if (abs(t - n) < 0.00001) t = n;
    float f = t - floor(t);
    return f < 1.0 ? f : 0.0;
}

vec3 environment_reflection(vec3 c, vec3 normal, vec3 direction) {
    float amount = clamp_nan_low(material_parameters.z, 0.0, 1.0);
    if (!(amount > 0.0)) return c;
    vec3 fallback = vec3(0.0, 0.0, 1.0);
    vec3 n = normalize_or(normal, fallback);
    vec3 i = normalize_or(direction, fallback);
    vec3 r = normalize_or(i - n * (2.0 * dot(n, i)), fallback);
    float u = atan(r.z, r.x) / 6.2831855 + 0.5;
    float v = clamp(0.5 - asin(clamp(r.y, -1.0, 1.0)) / 3.1415927, 0.0, 1.0);
    vec3 e = sample_wrap(environment_texture, vec2(u, v));
    return channel_bytes((1.0 - amount) * c + amount * e);
}

float bump_height(vec2 uv) {
    vec3 s = sample_wrap(environment_texture, uv);
    return (0.2126 * s.r + 0.7152 * s.g + 0.0722 * s.b) / 255.0;
}

vec3 bump_relief(vec3 c, vec2 uv, float factor) {
    ivec2 size = textureSize(environment_texture, 0);
    if (size.x <= 1 || size.y <= 1) return c;
    float amount = clamp_nan_low(material_parameters.z, 0.0, 1.0);
    if (!(amount > 0.0)) return c;
    float du = 1.0 / float(size.x);
    float dv = 1.0 / float(size.y);
    float h[9];
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) h[(i + 1) * 3 + j + 1] = bump_height(vec2(uv.x + float(i) * du, uv.y + float(j) * dv));
    }
    // h[(i + 1) * 3 + (j + 1)]: i steps in u, j in v.
    float strength = clamp_nan_low(material_details.x, 0.0, 12.0);
    float gx = ((h[6] + 2.0 * h[7] + h[8]) - (h[0] + 2.0 * h[1] + h[2])) * strength;
    float gy = ((h[2] + 2.0 * h[5] + h[8]) - (h[0] + 2.0 * h[3] + h[6])) * strength;
    float slope = clamp_nan_low(sqrt(gx * gx + gy * gy), 0.0, 1.0);
    vec3 up = vec3(0.0, 0.0, 1.0);
    vec3 light = normalize_or(vec3(-0.55, 0.65, 0.85), up);
    vec3 n = normalize_or(vec3(-gx, -gy, 1.0), up);
    float nl = dot(n, light);
    vec3 refl = normalize_or(n * (2.0 * nl) - light, up);
    float highlight = pow(clamp_nan_low(dot(refl, up), 0.0, 1.0), max(72.0 / max(strength, 0.1), 6.0));
    float edge = 0.65 * gy - 0.55 * gx;
    float k = clamp_nan_low(factor, 0.0, 1.0);
    float gain = 1.0 + (clamp(clamp_nan_low(nl, 0.0, 1.0) * 0.75 + 0.55, 0.05, 1.55) - 1.0) * k;
    float offset = (220.0 * highlight * slope + 115.0 * clamp_nan_low(edge, -1.0, 1.0) - 28.0 * slope +
                    36.0 * strength * (h[4] - 0.5)) * k;
    vec3 t = clamp(c * gain + offset, 0.0, 255.0);
    return channel_bytes((1.0 - amount) * c + amount * t);
}

float eased_triangle(float cycle) {
    float tri = 1.0 - abs(2.0 * cycle - 1.0);
    return tri * tri * (3.0 - 2.0 * tri);
}

vec3 caustics(vec3 c, vec3 position, vec2 uv) {
    float amount = clamp_nan_low(fog_range_material.z, 0.0, 1.0);
    if (material_parameters.w < 0.5 || !(amount > 0.0)) return c;
    int projection = int(material_details.w);
    vec2 base = projection == 1 ? position.xz : (projection == 2 ? position.xy : uv);
    float scale = max(fog_range_material.w, 0.001);
    float cycle = wrap01(transform_position.w);
    float smoothed = eased_triangle(cycle);
    float swing = 2.0 * smoothed - 1.0;
    float qswing = 2.0 * eased_triangle(wrap01(cycle + 0.25)) - 1.0;
    vec2 primary = vec2(base.x * scale + 0.035 * swing, base.y * scale + 0.025 * qswing);
    vec2 secondary = vec2(0.83 * scale * base.y - 0.028 * qswing, 0.032 * swing - 0.83 * scale * base.x);
    float weight = 0.12 + 0.76 * smoothed;
    float intensity = clamp_nan_low(material_details.z, 0.0, 8.0);
    vec3 p = sample_wrap(caustics_texture, primary);
    vec3 s = sample_wrap(caustics_texture, secondary);
    vec3 caustic = (weight * p + (1.0 - weight) * s) / 255.0;
    vec3 t = clamp(c * (1.0 + intensity * caustic), 0.0, 255.0);
    return channel_bytes((1.0 - amount) * c + amount * t);
}

vec3 shade_material(vec3 c, vec3 position, vec3 normal, vec3 direction, vec2 uv, float factor) {
    int kind = int(material_parameters.y);
    if (kind == 2) {
        c = environment_reflection(c, normal, direction);
    } else if (kind == 3) {
        c = bump_relief(c, uv, factor);
    }
    return caustics(c, position, uv);
}

void main() {
    int kind = int(material_parameters.y);
    bool material = kind != 0 || material_parameters.w > 0.5;
    bool unlit = material_parameters.x > 0.5;
    bool blended = unlit || transform_scale_alpha.w < 1.0;
    float plain_alpha = g_plain_alpha_exact.x;
    vec4 c;
    vec3 world, corner_normal;
    vec2 uv;
    float depth;
    if (g_plain_alpha_exact.y > 0.5) {
        vec4 w = walk_weights();
        c = vec4(channel_byte(walk(w, g_corner_r)), channel_byte(walk(w, g_corner_g)),
                 channel_byte(walk(w, g_corner_b)), channel_byte(walk(w, g_corner_a)));
        uv = vec2(walk(w, g_corner_u), walk(w, g_corner_v));
        world = vec3(walk(w, g_corner_wx), walk(w, g_corner_wy), walk(w, g_corner_wz));
        corner_normal = vec3(walk(w, g_corner_nx), walk(w, g_corner_ny), walk(w, g_corner_nz));
        depth = w.w;
    } else {
        c = vec4(channel_bytes(g_color.rgb), channel_byte(g_color.a));
        uv = g_uv;
        world = g_world;
        corner_normal = g_normal;
        depth = g_depth;
    }
    vec3 rgb;
    float alpha = c.a;
    bool walked = true;
    vec3 eye = camera_position_fov.xyz;
    if (lighting_on() && lighting_stage() == 0) {
        vec3 normal = normalize_or(corner_normal, vec3(0.0, 0.0, 1.0));
        Lighting r = evaluate_lighting(normal, world, true);
        rgb = apply_lighting(c.rgb, r, specular_mode());
        rgb = modulate(rgb, sample_wrap(base_texture, uv));
        if (material) {
            vec3 level3 = r.ambient + r.diffuse;
            float level = max(level3.x, max(level3.y, level3.z));
            rgb = shade_material(rgb, world, normal, normalize_or(eye - world, vec3(0.0, 0.0, 1.0)), uv,
                                 clamp_nan_low(level, 0.0, 1.0));
        }
        rgb = apply_fog(depth, rgb);
    } else if (material || (blended && plain_alpha == 255.0)) {
        rgb = modulate(c.rgb, sample_wrap(base_texture, uv));
        if (material) rgb = shade_material(rgb, world, unit_or_zero(corner_normal), unit_or_zero(eye - world), uv, 1.0);
    } else {
        rgb = modulate(c.rgb, sample_wrap(base_texture, vec2(snapped_wrap(uv.x), snapped_wrap(uv.y))));
        alpha = plain_alpha;
        walked = false;
    }
#ifdef GL_EXT_shader_framebuffer_fetch
    // Below full alpha the software's walks mix the colour over the pixel in floats and
    // truncate: with the pixel at hand this does the same and hands the blender the result,
    // opaque. (Plain triangles blend by the blender's rule, as the software's fill does.)
    if (walked && alpha != 255.0) {
        vec3 below = round(out_color.rgb * 255.0);
        precise float af = alpha / 255.0;
        precise float keep = 1.0 - af;
        precise vec3 mixed = below * keep + rgb * af;
        rgb = floor(mixed);
        alpha = 255.0;
    }
#endif
    out_color = vec4(rgb, alpha) / 255.0;
}
)";
}

std::string assemble(const char* body, bool with_transform, bool with_bytes = true, const char* extensions = "") {
    // The order of the parts matters. GLSL wants the version line ahead of everything and
    // extension lines ahead of other code, and a function must be declared before it is used, so
    // the shared helpers precede the scene declarations and the stage's body comes last.
    std::string s = gpu_glsl_header();
    s += extensions;
    if (with_bytes) s += gpu_glsl_bytes();
    if (with_transform) s += gpu_glsl_transform();
    s += scene_declarations();
    s += body;
    return s;
}

}  // namespace

// Starts the record for a frame. It resets every row, including the shadow and instance rows, so
// it must run before the other two fills; running it again between draws would wipe what they
// wrote.
void fill_gpu_scene_frame(gpu_scene_constants& c, const renderer::camera& cam, const renderer::scene& s, int width,
                          int height) {
    c = gpu_scene_constants{};
    // The same basis supplies the right, up and forward rows, so the vertex stage reaches view
    // space with three dot products and no matrix.
    const renderer::camera_basis basis = renderer::make_camera_basis(cam);
    // The software's own projection numbers (its degree factor and rounding), not a fresh 1 / tan.
    const core::screen_projection projection =
        core::make_screen_projection(std::max(width, 1), std::max(height, 1), cam.fov);
    // The w here is the focal factor, not an angle. With focal 2 and aspect 1.6, a view point
    // (0.8, 0.5, 4) gets clip x and y of 1 and w of 4, which is 0.25 on both axes after the
    // divide.
    set_gpu_row(c.camera_position_fov, cam.position, projection.focal);
    set_gpu_row(c.camera_right_aspect, basis.right, projection.aspect);
    // With a near distance of 0 the vertex stage's clip z would equal w everywhere, and all
    // surfaces would share one depth value. The floor of 0.001 keeps them apart.
    set_gpu_row(c.camera_up_near, basis.up, std::max(cam.near, 0.001f));
    set_gpu_row(c.camera_forward_far, basis.forward, 10000.0f);
    // The count in w bounds the shader's light loop, so 0 switches the lights off and leaves the
    // ambient colour. It counts the scene's own lights, not the blank entry pack_gpu_lights adds
    // when there are none.
    set_gpu_row(c.scene_ambient_light_count, s.ambient.r, s.ambient.g, s.ambient.b,
            s.active_lighting ? static_cast<float>(s.lights.size()) : 0.0f);
    // The fog colour is sent as 0 to 255 channels, which the shader divides by 255, while the
    // ambient row above is used directly as factors.
    set_gpu_row(c.fog_color_enabled, s.fog_color.r, s.fog_color.g, s.fog_color.b, s.fog_enabled ? 1.0f : 0.0f);
    // From start 10 to end 30, a depth of 25 takes 0.75 of the fog colour: channel 200 under fog
    // 100 becomes 125. An end at or before the start makes a sharp edge, because the shader keeps
    // the span at 0.0001 or more. The last two values belong to the caustics and are replaced by
    // the instance fill.
    set_gpu_row(c.fog_range_material, s.fog_start, s.fog_end, 0.0f, 1.0f);
    // The geometry stage derives its half-pixel shift from this width. It shares a row with the
    // shadow settings, so the shadow fill has to carry it over.
    c.shadow_parameters[3] = static_cast<float>(width);
    // This is the camera's near distance without the 0.001 floor. The geometry stage compares
    // corner depths with it to decide whether a triangle can be walked exactly.
    c.rotation_cos[3] = cam.near;
    // Slightly past the near distance: the vertex stage raises screen depths to this value before
    // dividing, and the geometry stage uses it as the least depth for fog.
    c.rotation_sin[3] = cam.near + 0.001f;
    // Width and height are those of the projection, made from sizes of at least 1, so an empty
    // target cannot bring a zero into the aspect. The vertex stage's screen_corner reads this row
    // to find pixel positions.
    set_gpu_row(c.screen_projection, projection.width, projection.height, projection.aspect, projection.focal);
}

// Writes the directional map's placement for the fragment stage. It runs after the frame fill,
// whose target width it reads back, and before drawing that samples the map.
void fill_gpu_scene_shadow(gpu_scene_constants& c, const gpu_directional_shadow_fit& fit, int map_side) {
    // Read before the row is overwritten below; otherwise the geometry stage would see a width of
    // 0, raise it to 1 and shift plain triangles far off their place.
    const float target_width = c.shadow_parameters[3];
    set_gpu_row(c.shadow_right_min, 0, 0, 0, 0);
    set_gpu_row(c.shadow_up_min, 0, 0, 0, 0);
    set_gpu_row(c.shadow_forward_min, 0, 0, 0, 0);
    set_gpu_row(c.shadow_ranges, 0, 0, 0, 0);
    set_gpu_row(c.shadow_parameters, 0, 0, 0, target_width);
    // With no valid fit the rows stay zero, and the zero in the ranges row's w makes the shader
    // treat directional light as unblocked.
    if (!fit.valid) return;
    // Each axis row pairs a direction with the least distance along it. The shader subtracts that
    // and divides by the range: a point at 12 along an axis with minimum 10 and range 8 lands at
    // 0.25 of the map.
    set_gpu_row(c.shadow_right_min, fit.right, fit.min_right);
    set_gpu_row(c.shadow_up_min, fit.up, fit.min_up);
    set_gpu_row(c.shadow_forward_min, fit.forward, fit.min_forward);
    set_gpu_row(c.shadow_ranges, fit.range_right, fit.range_up, fit.range_forward, 1.0f);
    // The index is compared with the shader's loop counter, so it must count lights in the order
    // in which they were packed. The gap of 0.0015 is a fraction of the forward range, 0.15 units
    // when the range is 100. The side length sets the step between the nine probes.
    set_gpu_row(c.shadow_parameters, static_cast<float>(fit.light_index), 0.0015f, static_cast<float>(map_side),
                target_width);
}

namespace {

// Picks the lighting stage for one instance and writes its transform and material. It changes only
// the instance's share of the rows it has in common with the frame fill, so it can run for one
// instance after another on the same record.
void fill_instance_rows(gpu_scene_constants& c, const renderer::scene& s, const renderer::mesh_instance& inst,
                        bool receives_shadows) {
    // An index past the last mesh gives no mesh, and the scene's default shading model then
    // applies.
    const renderer::mesh* m = inst.mesh_index < s.meshes.size() ? &s.meshes[inst.mesh_index] : nullptr;
    // Model 0 on a mesh means it makes no choice of its own. A mesh with 0 in a scene whose
    // default is 2 is shaded as 2.
    const int model = m != nullptr && m->shading_model != 0 ? m->shading_model : s.default_shading_model;
    // Model 1 has no highlight, model 2 brightens toward white, and other models shift toward the
    // light's colour.
    const int specular_mode = model == 1 ? 0 : (model == 2 ? 1 : 2);
    // Only the fragment stage looks up shadow maps; in the other two shadow_visibility returns 1.
    // An instance that can receive shadows is therefore lit per pixel whatever its model.
    const bool per_pixel = inst.per_pixel_shading || model == 4 || receives_shadows;
    const bool lit = !inst.unlit && s.active_lighting;
    // The shaders compare the stage with 0 for per pixel, 1 for per vertex and 2 for per face, so
    // the constants must keep those numbers. Model 1 without shadows ends up per face, model 2 per
    // vertex. The stage has no effect on unlit instances, because each shader test of it also asks
    // whether lighting is on.
    int stage = gpu_light_per_pixel;
    if (lit && !per_pixel) stage = specular_mode == 0 ? gpu_light_per_face : gpu_light_per_vertex;

    const renderer::material_state& mat = inst.material;
    // Reflection and bump relief both read this texture, and both return the colour unchanged when
    // the mix is 0. Sending 0 for a texture without pixels therefore turns either effect off.
    const bool environment = core::has_pixels(mat.env_texture.get());
    // The switch needs pixels as well as the flag, because the shader samples the caustics texture
    // as soon as the switch and the mix are above zero.
    const bool caustics_on = mat.caustics_enabled && core::has_pixels(mat.caustics_texture.get());
    const renderer::transform& t = inst.transform;
    // The caustics phase travels in w. The fragment stage eases it up and down again, 0 at phase
    // 0, 1 at 0.5 and 0 at 1, so the pattern moves without a jump from one cycle to the next.
    set_gpu_row(c.transform_position, t.position, mat.caustics_phase);
    set_gpu_row(c.transform_rotation, t.rotation, 0.0f);
    const renderer::rotation_terms turn = renderer::make_rotation_terms(t.rotation);
    // The cosines and sines are written one by one because the w of both rows holds near distances
    // from the frame fill. Writing whole rows would lose them and upset the exact walk and the
    // least fog depth.
    c.rotation_cos[0] = turn.cos_x;
    c.rotation_cos[1] = turn.cos_y;
    c.rotation_cos[2] = turn.cos_z;
    c.rotation_sin[0] = turn.sin_x;
    c.rotation_sin[1] = turn.sin_y;
    c.rotation_sin[2] = turn.sin_z;
    // The vertex stage multiplies by 255 and rounds, which brings back the byte: 128 is sent as
    // 0.502 and returns as 128. An alpha of 255 gives exactly 1, and the shaders treat anything
    // less as blended.
    set_gpu_row(c.transform_scale_alpha, t.scale, static_cast<float>(inst.alpha) / 255.0f);
    // Only the last two values of the row change; the fog's start and end from the frame fill stay
    // in place.
    c.fog_range_material[2] = mat.caustics_mix;
    c.fog_range_material[3] = mat.caustics_scale;
    // Unlit comes first, then the kind: the shader answers 2 with a reflection and 3 with bump
    // relief, and other kinds add neither. A kind other than 0 still makes the triangle a material
    // one, which takes it off the plain path.
    set_gpu_row(c.material_parameters, inst.unlit ? 1.0f : 0.0f, static_cast<float>(mat.shader_kind),
            environment ? mat.mix : 0.0f, caustics_on ? 1.0f : 0.0f);
    // The glow strength scales the colour of unlit instances only. A projection of 1 lays the
    // caustics over world x and z, 2 over x and y, and other values use the texture coordinates.
    set_gpu_row(c.material_details, mat.bump_strength, inst.glow_strength, mat.caustics_intensity,
            static_cast<float>(mat.caustics_projection));
    set_gpu_row(c.shading_parameters, static_cast<float>(specular_mode), static_cast<float>(stage), lit ? 1.0f : 0.0f,
            inst.double_sided ? 1.0f : 0.0f);
}

}  // namespace

// For callers that already hold prepared lights; it spares preparing each light again for each
// instance. The list should describe the lights of the same scene, since the shaders go by the
// scene's own list.
void fill_gpu_scene_instance(gpu_scene_constants& c, const renderer::scene& s,
                             const std::vector<renderer::PreparedLight>& prepared,
                             const renderer::mesh_instance& inst, bool shadows_active) {
    bool receives_shadows = false;
    if (shadows_active && s.active_lighting) {
        for (const renderer::PreparedLight& l : prepared) {
            // One shadow-casting light in reach is enough, as it already forces lighting per
            // pixel. The test uses the instance's world bounds, so they must match its current
            // transform, or a shadowed instance may be lit in a stage that ignores shadows.
            if (l.casts_shadows && renderer::light_affects_bounds(l, inst.world_bounds)) {
                receives_shadows = true;
                break;
            }
        }
    }
    fill_instance_rows(c, s, inst, receives_shadows);
}

// Reaches the same decision from the raw scene lights. With shadows inactive or lighting off the
// loop is skipped and the instance keeps the stage its model asks for.
void fill_gpu_scene_instance(gpu_scene_constants& c, const renderer::scene& s, const renderer::mesh_instance& inst,
                             bool shadows_active) {
    bool receives_shadows = false;
    if (shadows_active && s.active_lighting) {
        for (const renderer::scene_light& light : s.lights) {
            if (!light.casts_shadows) continue;
            // Only what the reach test reads, as LightingSystem prepares it.
            renderer::PreparedLight l;
            l.position = light.position;
            l.is_directional = light.type == 1;
            // The range follows the shader's rule, with negative parts counted as zero: radius -3
            // with decay 5 reaches 5. If the two differed, a light could reach an instance in the
            // shader while this test said it did not.
            l.range = std::max(0.0f, light.radius) + std::max(0.0f, light.decay);
            if (renderer::light_affects_bounds(l, inst.world_bounds)) {
                receives_shadows = true;
                break;
            }
        }
    }
    fill_instance_rows(c, s, inst, receives_shadows);
}

// Tells whether the GPU stages can draw the whole scene. A single instance that needs something
// they do not offer makes the answer false, so there is no split within a scene. An empty scene
// gives true.
bool gpu_can_shade(const renderer::scene& s) {
    // The owning pointer wins over the plain one when both are set.
    const core::pixel_data* phong = s.fake_phong_texture_owner ? s.fake_phong_texture_owner.get() : s.fake_phong_texture;
    const bool fake_phong = s.active_lighting && core::has_pixels(phong);
    for (const renderer::mesh_instance& inst : s.instances) {
        // An instance without a mesh has nothing to shade and cannot rule out the GPU.
        if (inst.mesh_index >= s.meshes.size()) continue;
        // An instance's own shader counts only when it has no material; with one, the material
        // rows describe its look.
        if (!inst.has_material() && static_cast<bool>(inst.shader)) return false;
        const renderer::mesh& m = s.meshes[inst.mesh_index];
        // This must stay the same rule as in fill_instance_rows, or the check would judge another
        // model than the one drawn. A mesh with 0 under a default of 4 counts as 4 and is turned
        // away while the phong texture is in use.
        const int model = m.shading_model != 0 ? m.shading_model : s.default_shading_model;
        if (fake_phong && model == 4) return false;
    }
    return true;
}

const char* gpu_scene_vertex_source() {
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid; the text of a local string would be gone on return.
    static const std::string source = assemble(vertex_body(), true);
    return source.c_str();
}

const char* gpu_scene_geometry_source() {
    // Built without the transform helpers, as the points arrive here already placed by the vertex
    // stage.
    static const std::string source = assemble(geometry_body(), false);
    return source.c_str();
}

// The difference shows in single steps: colour 100 at alpha 128 over a pixel of 51 mixes to 75.6,
// which the shader truncates to 75 and a rounding blender stores as 76. The extension is enabled,
// not required, so the source still compiles where it is absent and the shader's ifdef leaves the
// mixing out.
const char* gpu_scene_fragment_source() {
    // Reading the pixel below lets the program blend like the software; without the extension
    // the blender does it, rounding where the software truncates.
    static const std::string source =
        assemble(fragment_body(), false, true, "#extension GL_EXT_shader_framebuffer_fetch : enable\n");
    return source.c_str();
}

}  // namespace velmar::gamedev::runtime
