/*
 * Draws a textured tunnel, split between per-frame work on the CPU and per-pixel work in a GLSL
 * fragment shader. One function turns a layer's parameters, the target size and the time into a
 * block of vec4-sized groups; the other returns the shader that reads this block and the effect
 * texture. The shader turns each pixel into a radius and angle, bends the radius by two blended
 * shapes, takes its reciprocal as depth, and uses depth and angle as texture coordinates before
 * applying shade and fog. The groups are matched by position, so the C++ struct and the GLSL
 * uniform block must change together.
 */
#include "engine/gpu/gpu_tunnel_shader.h"

#include <cmath>
#include <string>

#include "engine/gpu/gpu_effect_shader_common.h"

namespace velmar::gamedev::runtime {

namespace {

// Both comparisons fail for NaN, so a NaN parameter comes out as lo instead of spreading into the
// constants.
float clamp_to(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// The fallback stands in only for a missing parameter. A number outside 1 to 8, say 9 or -1,
// becomes 0 instead, which matches no branch of the shader's shape_distance and so leaves the
// radius unbent. The number travels as a float and is cast back to int there.
float shape_number(const engine::parameter_list& p, const char* name, int fallback) {
    const int shape = engine::parameter_int(p, name, fallback);
    return shape >= 1 && shape <= 8 ? static_cast<float>(shape) : 0.0f;
}

}  // namespace

tunnel_constants make_tunnel_constants(const engine::playback::procedural_effect_context& context, int width,
                                       int height) {
    static const engine::parameter_list no_parameters;
    // Without a layer the empty list is read, so every parameter takes its default. The list is
    // static because p is a reference and needs something that outlives this statement.
    const engine::parameter_list& p = context.layer != nullptr ? context.layer->params : no_parameters;
    const auto f = [&](const char* name, float fallback) { return engine::parameter_float(p, name, fallback); };
    const float fog_start = f("effect_fog_start", 0.85f);
    const float fog_end = f("effect_fog_end", 3.5f);
    const float flash_hz = clamp_to(f("effect_fog_flash_hz", 0.0f), 0.0f, 10.0f);
    const float flash_amount = clamp_to(f("effect_fog_flash_amount", 0.0f), 0.0f, 1.0f);
    const float morph_speed = f("effect_morph_speed", 0.25f);

    // The per-frame values exactly as the CPU tunnel computes them.
    constexpr float two_pi = 6.2831855f;
    const float t = static_cast<float>(context.time);
    // The cosine is moved into 0 to 1. At a rate of zero flash stays 1, so the amount then pulls
    // the fog in by a constant share instead of pulsing.
    const float flash = flash_hz > 0.0f ? std::cos(two_pi * flash_hz * t) * 0.5f + 0.5f : 1.0f;
    // The sixth power narrows the pulse to a short peak: halfway, 0.5 gives only about 0.016. At
    // the peak an amount of 0.5 gives a scale of 1 - 0.36 = 0.64, which moves the default fog
    // start from 0.85 to 0.544.
    const float fog_scale = 1.0f - std::pow(flash, 6.0f) * flash_amount * 0.72f;
    // Weight of shape b against shape a, from 0 to 1. It is 0.5 at time 0; at the default speed of
    // 0.25 it reaches 1, shape b alone, at time 1.
    const float morph = std::sin(two_pi * t * morph_speed) * 0.5f + 0.5f;
    const float near = fog_start * fog_scale;
    // The shader divides by this span. The floor keeps the divisor positive when fog end is at or
    // before fog start, and the fog then becomes an almost hard step at near.
    const float span = std::fmax(fog_end * fog_scale - near, 0.0001f);

    // Value initialisation zeroes the slots not assigned below, such as the fourth of fog_color.
    tunnel_constants c{};
    c.dimensions_time_wrap[0] = static_cast<float>(width);
    c.dimensions_time_wrap[1] = static_cast<float>(height);
    c.dimensions_time_wrap[2] = t;
    // The shader tests this against 1.5: 2 mirrors the texture in both directions and doubles the
    // turn around the tunnel, 1 repeats it.
    c.dimensions_time_wrap[3] = context.effect_texture_wrap_mode() == 2 ? 2.0f : 1.0f;
    // The centre is an offset in fractions of the target size: 0.5 at width 640 moves it 320
    // pixels right of the middle. The camera offsets are added after scaling, so they count in
    // halves of the shorter side.
    c.center_move_rotate[0] = f("effect_center_x", 0.0f);
    c.center_move_rotate[1] = f("effect_center_y", 0.0f);
    c.center_move_rotate[2] = f("effect_move_speed", 0.45f);
    c.center_move_rotate[3] = f("effect_rotate_speed", 0.12f);
    c.zoom_fade_strength_morph[0] = f("effect_zoom", 0.85f);
    c.zoom_fade_strength_morph[1] = f("effect_fade", 0.2f);
    c.zoom_fade_strength_morph[2] = f("effect_strength", 1.0f);
    c.zoom_fade_strength_morph[3] = morph_speed;
    c.shapes_camera_xy[0] = shape_number(p, "effect_shape_a", 0);
    c.shapes_camera_xy[1] = shape_number(p, "effect_shape_b", 1);
    c.shapes_camera_xy[2] = f("effect_camera_x", 0.0f);
    c.shapes_camera_xy[3] = f("effect_camera_y", 0.0f);
    // Added to the blended radius before the reciprocal, so a larger value lowers the depth, most
    // strongly near the centre.
    c.depth_fog_range_strength[0] = f("effect_camera_depth", 0.0f);
    c.depth_fog_range_strength[1] = fog_start;
    c.depth_fog_range_strength[2] = fog_end;
    // Holding strength within 0 to 1 keeps the shader's 1 - fog from going negative.
    c.depth_fog_range_strength[3] = clamp_to(f("effect_fog_strength", 0.75f), 0.0f, 1.0f);
    c.fog_flash[0] = flash_hz;
    c.fog_flash[1] = flash_amount;
    c.fog_flash[2] = clamp_to(f("effect_fog_alpha", 0.0f), 0.0f, 1.0f);
    // Fog colours stay in 0 to 255 because the shader scales its texels to that range before
    // mixing.
    c.fog_color[0] = clamp_to(f("effect_fog_r", 0.0f), 0.0f, 255.0f);
    c.fog_color[1] = clamp_to(f("effect_fog_g", 0.0f), 0.0f, 255.0f);
    c.fog_color[2] = clamp_to(f("effect_fog_b", 0.0f), 0.0f, 255.0f);
    c.frame_values[0] = morph;
    c.frame_values[1] = near;
    c.frame_values[2] = span;
    return c;
}

// Follows the CPU tunnel operation for operation: `precise` keeps the compiler from fusing
// multiply-adds the CPU does not fuse, fmod truncates like C's, the texel addressing and the
// integer "over" into the transparent target are the CPU's.
const char* gpu_tunnel_pixel_source() {
    // Built once, on the first call. The helpers the shader calls but does not define, such as
    // fmod_c and wrap_index, come from the wrapper. Mirrored lookup folds a coordinate into 0 to
    // 1: 1.25 folds to 0.75, texel 48 of 64, and -0.25 becomes 1.75, then 0.25, texel 16. The
    // final clamp is needed because exactly 1.0 would give index 64.
    static const std::string source = with_effect_glsl_helpers(R"(
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 colour;
layout(std140, binding = 0) uniform TunnelConstants {
    vec4 dimensions_time_wrap;
    vec4 center_move_rotate;
    vec4 zoom_fade_strength_morph;
    vec4 shapes_camera_xy;
    vec4 depth_fog_range_strength;
    vec4 fog_flash;
    vec4 fog_color;
    vec4 frame_values;
};
layout(binding = 0) uniform sampler2D effect_texture;

const float two_pi = 6.2831855;


float shape_distance(float r, float theta, float t, int shape, float k) {
    precise float d = r;
    if (shape == 1) d = r / fmax_c(1.0 + sin_c(2.0 * t + 5.0 * theta) * 0.25 * k, 0.15);
    else if (shape == 2) d = r * (1.0 + cos_c(7.0 * theta + t) * 0.25 * k);
    else if (shape == 3) d = r * (1.0 + (abs(sin_c(theta)) + abs(cos_c(theta)) - 1.0) * 0.3 * k);
    else if (shape == 4) d = 3.0 * r + 0.1 * t * k;
    else if (shape == 5) d = r * (1.0 + sin_c(1.5 * t) * 0.2 * k * cos_c(12.0 * theta));
    else if (shape == 6) d = r * (1.0 + sin_c(15.0 * r - 3.0 * t) * 0.1 * k);
    else if (shape == 7) d = r / fmax_c(1.0 + cos_c(8.0 * theta + t) * cos_c(t) * 0.2 * k, 0.15);
    else if (shape == 8) d = r * (1.0 + sin_c(fmod_c(theta + 6.2831855, 1.0471976) * 6.0 + t) * 0.25 * k);
    return d;
}

int mirrored_index(float u, int size) {
    precise float m = finite(u) ? fmod_c(u, 2.0) : 0.0;
    if (m < 0.0) m += 2.0;
    if (m > 1.0) m = 2.0 - m;
    int x = int(floor(float(size) * m));
    return clamp(x, 0, size - 1);
}

void main() {
    float x = floor(gl_FragCoord.x);
    float y = floor(gl_FragCoord.y);
    float w = dimensions_time_wrap.x;
    float h = dimensions_time_wrap.y;
    float t = dimensions_time_wrap.z;
    bool mirror = dimensions_time_wrap.w > 1.5;
    float zoom = zoom_fade_strength_morph.x;
    float fade = zoom_fade_strength_morph.y;
    float k = zoom_fade_strength_morph.z;
    float m = frame_values.x;

    precise float cx = (w - 1.0) * 0.5 + w * center_move_rotate.x;
    precise float cy = (h - 1.0) * 0.5 + h * center_move_rotate.y;
    precise float scale = max(min(w, h) * 0.5, 1.0);
    precise float drift = center_move_rotate.z * t;
    precise float spin = center_move_rotate.w * t;
    precise float ny = (y - cy) / scale + shapes_camera_xy.w;
    precise float nx = (x - cx) / scale + shapes_camera_xy.z;
    precise float r = sqrt(nx * nx + ny * ny);
    // atan2 as C gives it where a symmetric picture hits it exactly (the centre, the diagonals);
    // a GPU's atan may land a hair off there and pick the neighbouring texel row.
    float theta;
    if (nx == 0.0 && ny == 0.0) theta = 0.0;
    else if (abs(nx) == abs(ny)) theta = (ny > 0.0 ? 1.0 : -1.0) * (nx > 0.0 ? 0.78539819 : 2.3561945);
    else theta = atan(ny, nx);
    float a = shape_distance(r, theta, t, int(shapes_camera_xy.x), k);
    float b = shape_distance(r, theta, t, int(shapes_camera_xy.y), k);
    precise float depth = 1.0 / (a * (1.0 - m) + b * m + depth_fog_range_strength.x + 0.0001);
    precise float u = zoom * depth + drift;
    precise float v = theta / two_pi + 0.5 + spin;
    if (mirror) v *= 2.0;

    ivec2 size = textureSize(effect_texture, 0);
    ivec2 texel_at = mirror ? ivec2(mirrored_index(u, size.x), mirrored_index(v, size.y))
                            : ivec2(wrap_index(u, size.x), wrap_index(v, size.y));
    vec4 texel = floor(texelFetch(effect_texture, texel_at, 0) * 255.0 + 0.5);

    precise float shade = clamp_to(fade * depth, 0.0, 1.0);
    precise float light = clamp_to(1.2 - 0.35 * r, 0.0, 1.2);
    precise float lit = ((1.0 - shade) * 0.75 + 0.25) * light;
    precise float f = clamp_to((depth - frame_values.y) / frame_values.z, 0.0, 1.0);
    precise float fog = f * f * (3.0 - 2.0 * f) * depth_fog_range_strength.w;
    precise float keep = 1.0 - fog;
    precise float red = texel.r * lit * keep + fog * fog_color.r;
    precise float green = texel.g * lit * keep + fog * fog_color.g;
    precise float blue = texel.b * lit * keep + fog * fog_color.b;
    precise float alpha = fmax_c(fog * fog_flash.z * 255.0, texel.a);

    // The integer "over" of the byte colour into a transparent pixel.
    float a8 = channel_byte(alpha);
    if (a8 == 0.0) {
        colour = vec4(0.0);
        return;
    }
    precise float sa = a8 / 255.0;
    precise float oa = 0.0 * (1.0 - sa) + sa;
    precise vec3 c = vec3(channel_byte(red), channel_byte(green), channel_byte(blue)) * sa / oa;
    colour = vec4(channel_byte(c.r), channel_byte(c.g), channel_byte(c.b), channel_byte(oa * 255.0)) / 255.0;
}
)");
    // The pointer refers to the static string, so it stays valid until program exit and the caller
    // must not free it.
    return source.c_str();
}

}  // namespace velmar::gamedev::runtime
