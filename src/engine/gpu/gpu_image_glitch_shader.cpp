/*
 * Draws the image glitch on the GPU from a constant block worked out once per frame and a fragment
 * shader that reads it. The CPU side settles the parameters, frame index, fitted rectangle and
 * pixel amounts; the shader displaces each pixel's sampling position by hashed bands or blocks,
 * samples the fitted image, adds noise and writes straight alpha colour. The hashes depend on
 * frame, seed and position alone, so equal inputs repeat the same glitch. Both variants share the
 * shader and the block, and a flag picks the branch.
 */
#include "engine/gpu/gpu_image_glitch_shader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gpu/gpu_effect_shader_common.h"

#include "engine/effects/glitch_image_sampler.h"
#include "engine/effects/image_glitch_effect.h"

namespace velmar::gamedev::runtime {

// At strength 0 the shifts, block moves, darkening and noise all come to zero, leaving the plain
// fitted image at its offset. Without a layer every parameter takes its default and the filter is
// bilinear.
glitch_constants make_glitch_constants(const engine::playback::procedural_effect_context& context, int width,
                                       int height, const core::pixel_data* image, const core::pixel_data* alpha,
                                       bool breakup) {
    static const engine::parameter_list no_parameters;
    const engine::parameter_list& p = context.layer != nullptr ? context.layer->params : no_parameters;
    const std::int32_t filter = context.layer != nullptr ? context.layer->filter_mode : 1;
    const float strength = std::clamp(engine::parameter_float(p, "effect_strength", 0.0f), 0.0f, 1.0f);
    const float speed = std::max(engine::parameter_float(p, "effect_speed", 8.0f), 0.0f);
    const std::int32_t frame = engine::playback::glitch_frame_index(speed, context.time);
    const engine::playback::glitch_pass_parameters pass =
        engine::playback::resolve_glitch_pass_parameters(p, breakup ? 1 : 0);
    // Built only for its rectangle and alpha settings; no texel is read through it here. Taking
    // them from the CPU sampler keeps the fit rule in one place for both renderers.
    const engine::playback::glitch_image_sampler fitted(
        image, alpha, width, height, filter, engine::parameter_string(p, "fit", "fit") == "fill",
        engine::parameter_int(p, "alpha_source_invert", 0) != 0);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);

    glitch_constants c{};
    c.dimensions_strength_kind[0] = w;
    c.dimensions_strength_kind[1] = h;
    c.dimensions_strength_kind[2] = strength;
    c.dimensions_strength_kind[3] = breakup ? 1.0f : 0.0f;
    // Offsets are fractions of the target: 0.1 at width 1920 is 192 pixels. The shader subtracts
    // them from the pixel position, so a positive value moves the image towards larger x or y.
    c.offset_fit_origin[0] = w * engine::parameter_float(p, "effect_offset_x", 0.0f);
    c.offset_fit_origin[1] = h * engine::parameter_float(p, "effect_offset_y", 0.0f);
    c.offset_fit_origin[2] = fitted.left();
    c.offset_fit_origin[3] = fitted.top();
    // The shader divides by these spans: with left 460 and span 1000, pixel 960 gives u = 0.5.
    // Positions outside 0..1 sample as transparent black, so a displaced area can open a gap.
    c.fit_span_alpha[0] = fitted.span_x();
    c.fit_span_alpha[1] = fitted.span_y();
    c.fit_span_alpha[2] = fitted.alpha_source != nullptr ? 1.0f : 0.0f;
    c.fit_span_alpha[3] = fitted.invert_alpha ? 1.0f : 0.0f;
    // The shader multiplies frame and seed as wrapping 32-bit unsigned values; sent as floats they
    // would lose exactness above 2^24 and change the hashes.
    c.frame_seed_scan_block[0] = frame;
    c.frame_seed_scan_block[1] = engine::parameter_int(p, "effect_seed", 1);
    // Splits the height into bands: with 240 scanlines and height 1080, row 500 falls in band 240
    // * 500 / 1080 = 111. The rows of a band share one hash, so they tear as a unit.
    c.frame_seed_scan_block[2] = pass.scanline_count;
    c.frame_seed_scan_block[3] = pass.block_size;
    // The shift of a full tear in pixels, such as 0.02 * 0.5 * 1920 = 19.2. A band tears only when
    // its hash exceeds 0.82: 0.91 gives half a tear one way, 0.955 three quarters the other way. A
    // sine wave adds up to a fifth of this shift to each band.
    c.vhs_shifts[0] = pass.jitter * strength * w;
    // The vertical roll is the same for the whole frame, so its sine is taken once here. It is 0
    // at frame 0 and completes a cycle in about 78.5 frames.
    c.vhs_shifts[1] = std::sin(static_cast<float>(frame) * 0.08f) * (pass.roll * strength * h);
    // Red is sampled this far to the right and blue as far to the left. Green and alpha stay at
    // the unsplit position, so coverage follows the green sample.
    c.vhs_shifts[2] = pass.separation * strength * w;
    // Taken off the rows where y + frame is odd: at full strength they keep 0.78 of their
    // brightness, and the dark rows swap when the frame advances by one.
    c.vhs_shifts[3] = strength * 0.22f;
    // Compared with a block hash in 0..1, 1 excluded, so 0 moves no block and 1 moves every block.
    c.breakup_motion[0] = pass.probability * strength;
    // Strength is left out of both motions because the shader multiplies it in: 192 pixels,
    // strength 0.5 and hash 0.75 give (0.75 * 2 - 1) * 192 * 0.5 = 48 pixels. Scaling here too
    // would apply it twice.
    c.breakup_motion[1] = w * pass.motion_x;
    c.breakup_motion[2] = h * pass.motion_y;
    // Dropout is tested only for blocks already picked to move, where it clears alpha; a block at
    // rest keeps its own.
    c.breakup_motion[3] = pass.dropout * strength;
    c.noise_filter[0] = pass.noise;
    c.noise_filter[1] = filter == 1 ? 1.0f : 0.0f;
    return c;
}

// Follows the CPU glitch operation for operation (see gpu_tunnel_shader.cpp for `precise`):
// the lowbias32 hashes with the CPU's salts, the band as an exact integer quotient, the CPU's
// own bilinear and nearest texel addressing, and the integer "over" into the transparent target.
const char* gpu_image_glitch_pixel_source() {
    // Assembled on the first call and kept in a static, so the returned pointer stays valid for
    // later calls. Bilinear results are truncated to whole bytes: halfway between 10 and 21 gives
    // 15, not 16. The early exit on zero alpha also keeps oa, a divisor further down, from being
    // 0.
    static const std::string source = with_effect_glsl_helpers(R"(
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 colour;
layout(std140, binding = 0) uniform GlitchConstants {
    vec4 dimensions_strength_kind;
    vec4 offset_fit_origin;
    vec4 fit_span_alpha;
    ivec4 frame_seed_scan_block;
    vec4 vhs_shifts;
    vec4 breakup_motion;
    vec4 noise_filter;
};
layout(binding = 0) uniform sampler2D colour_texture;
layout(binding = 1) uniform sampler2D alpha_texture;

float unit(uint h) { return float(h & 0xffffffu) * 5.9604645e-8; }

vec4 clamped_bytes(vec4 v) {
    return vec4(v.r > 0.0 ? (v.r < 255.0 ? v.r : 255.0) : 0.0, v.g > 0.0 ? (v.g < 255.0 ? v.g : 255.0) : 0.0,
                v.b > 0.0 ? (v.b < 255.0 ? v.b : 255.0) : 0.0, v.a > 0.0 ? (v.a < 255.0 ? v.a : 255.0) : 0.0);
}

vec4 fetch_bytes(int unit_index, ivec2 at) {
    vec4 t = unit_index == 0 ? texelFetch(colour_texture, at, 0) : texelFetch(alpha_texture, at, 0);
    return floor(t * 255.0 + 0.5);
}
ivec2 texture_size(int unit_index) {
    return unit_index == 0 ? textureSize(colour_texture, 0) : textureSize(alpha_texture, 0);
}

vec4 nearest_wrap(int unit_index, float u, float v) {
    ivec2 size = texture_size(unit_index);
    return fetch_bytes(unit_index, ivec2(wrap_index(u, size.x), wrap_index(v, size.y)));
}

vec4 bilinear_wrap(int unit_index, float u, float v) {
    ivec2 size = texture_size(unit_index);
    precise float fu = u - floor(u);
    if (fu < 0.0) fu += 1.0;
    precise float fv = v - floor(v);
    if (fv < 0.0) fv += 1.0;
    precise float xf = float(size.x - 1) * fu;
    precise float yf = float(size.y - 1) * fv;
    int x0 = int(floor(xf));
    int y0 = int(floor(yf));
    int x1 = (x0 + 1) % size.x;
    int y1 = (y0 + 1) % size.y;
    precise float tx = xf - float(x0);
    precise float ty = yf - float(y0);
    vec4 p00 = fetch_bytes(unit_index, ivec2(x0, y0));
    vec4 p10 = fetch_bytes(unit_index, ivec2(x1, y0));
    vec4 p01 = fetch_bytes(unit_index, ivec2(x0, y1));
    vec4 p11 = fetch_bytes(unit_index, ivec2(x1, y1));
    precise vec4 mixed = p00 * (1.0 - tx) * (1.0 - ty) + p10 * tx * (1.0 - ty) + p01 * (1.0 - tx) * ty + p11 * tx * ty;
    return floor(clamped_bytes(mixed));
}

vec4 texel(int unit_index, float u, float v) {
    return noise_filter.y > 0.5 ? bilinear_wrap(unit_index, u, v) : nearest_wrap(unit_index, u, v);
}

// The fitted image at target position (px, py) as bytes; transparent black outside it.
vec4 sample_fitted(float px, float py) {
    precise float u = (px - offset_fit_origin.z) / fit_span_alpha.x;
    precise float v = (py - offset_fit_origin.w) / fit_span_alpha.y;
    if (!(u >= 0.0 && v >= 0.0 && u <= 1.0 && v <= 1.0)) return vec4(0.0);
    vec4 c = texel(0, u, v);
    if (fit_span_alpha.z > 0.5) {
        vec4 a = texel(1, u, v);
        precise float l = a.g * 0.7152 + a.r * 0.2126 + a.b * 0.0722;
        precise float m = fit_span_alpha.w > 0.5 ? 255.0 - l : l;
        precise float opacity = c.a * m / 255.0;
        opacity = opacity > 0.0 ? (opacity < 255.0 ? opacity : 255.0) : 0.0;
        c.a = floor(opacity);
    }
    return c;
}

void main() {
    int x = int(gl_FragCoord.x);
    int y = int(gl_FragCoord.y);
    float fx = float(x);
    float fy = float(y);
    float strength = dimensions_strength_kind.z;
    int frame = frame_seed_scan_block.x;
    uint hs = uint(frame_seed_scan_block.y) * 0x27d4eb2fu;
    uint hf = uint(frame) * 0xc2b2ae35u;
    float noise = noise_filter.x;
    vec3 rgb;
    float alpha;
    if (dimensions_strength_kind.w > 0.5) {
        int block = frame_seed_scan_block.w;
        uint hb = (uint(y / block) * 0x85ebca6bu) ^ (uint(x / block) * 0x9e3779b9u) ^ hf ^ hs;
        float ra = unit(lowbias32(hb));
        float rb = unit(lowbias32(hb ^ 0x165667b1u));
        float rc = unit(lowbias32(hb ^ 0x2caccf62u));
        float rd = unit(lowbias32(hb ^ 0x43033713u));
        vec4 c;
        if (breakup_motion.x > ra) {
            precise float sx = (fx - offset_fit_origin.x) + (rb * 2.0 - 1.0) * breakup_motion.y * strength;
            precise float sy = (fy - offset_fit_origin.y) + (rc * 2.0 - 1.0) * breakup_motion.z * strength;
            c = sample_fitted(sx, sy);
            alpha = breakup_motion.w > rd ? 0.0 : c.a;
        } else {
            precise float sx = fx - offset_fit_origin.x;
            precise float sy = fy - offset_fit_origin.y;
            c = sample_fitted(sx, sy);
            alpha = c.a;
        }
        float rn = unit(lowbias32((uint(y) * 0x85ebca6bu) ^ (uint(x) * 0x9e3779b9u) ^ hs ^ hf ^ 0x59599ec4u));
        precise float n = (rn - 0.5) * 255.0 * noise * strength;
        precise vec3 sum = c.rgb + n;
        rgb = sum;
    } else {
        // The band as an exact integer quotient of scanline count x y by the height, which may
        // pass 32 bits as one product.
        int count = frame_seed_scan_block.z;
        int h = max(int(dimensions_strength_kind.y), 1);
        int band = (count / h) * y + ((count % h) * y) / h;
        float r1 = unit(lowbias32((uint(band) * 0x9e3779b9u) ^ hf ^ hs));
        precise float tear = r1 > 0.82 ? (r1 - 0.82) / 0.18 : 0.0;
        float direction = r1 > 0.91 ? -1.0 : 1.0;
        precise float phase = float(band) * 0.73 + float(frame) * 0.31;
        float wave = sin_c(phase);
        precise float sx = (fx - offset_fit_origin.x) + (direction * tear + wave * 0.2) * vhs_shifts.x;
        precise float sy = (fy - offset_fit_origin.y) + vhs_shifts.y;
        precise float right = sx + vhs_shifts.z;
        precise float left = sx - vhs_shifts.z;
        vec4 c0 = sample_fitted(sx, sy);
        vec4 cr = sample_fitted(right, sy);
        vec4 cb = sample_fitted(left, sy);
        precise float dark = 1.0 - float((uint(y) + uint(frame)) & 1u) * vhs_shifts.w;
        float r2 = unit(lowbias32((uint(x) * 0x9e3779b9u) ^ (uint(y) * 0x85ebca6bu) ^ hs ^ hf ^ 0xc909a539u));
        precise float n = (r2 - 0.5) * 255.0 * noise * strength;
        precise vec3 shaded = vec3(cr.r * dark + n, c0.g * dark + n, cb.b * dark + n);
        rgb = shaded;
        alpha = c0.a;
    }

    // The integer "over" of the byte colour into a transparent pixel.
    if (alpha == 0.0) {
        colour = vec4(0.0);
        return;
    }
    precise float sa = alpha / 255.0;
    precise float oa = 0.0 * (1.0 - sa) + sa;
    precise vec3 c = vec3(channel_byte(rgb.r), channel_byte(rgb.g), channel_byte(rgb.b)) * sa / oa;
    colour = vec4(channel_byte(c.r), channel_byte(c.g), channel_byte(c.b), channel_byte(oa * 255.0)) / 255.0;
}
)");
    return source.c_str();
}

}  // namespace velmar::gamedev::runtime
