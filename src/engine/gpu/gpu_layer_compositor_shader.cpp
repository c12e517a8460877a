/*
 * Composites one layer onto the picture drawn so far. The CPU side reduces the layer's parameters
 * and its computed layout to a constant block, with the crop turned into fractions of the source.
 * The shader works backwards from each target pixel: undo the placement and rotation, wrap or
 * reject, warp, apply the crop, sample the source, find the alpha, then blend with the
 * destination. Limits and unit conversions are settled on the CPU, so the shader can use the
 * values as they come.
 */
#include "engine/gpu/gpu_layer_compositor_shader.h"

#include <algorithm>
#include <cmath>

#include "engine/effects/framebuffer_blend.h"

namespace velmar::gamedev::runtime {

namespace {

// Like the CPU layer drawing: NaN and anything below lo give lo.
float clamp_or_low(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Takes the array by reference to exactly four floats, so a group of another size fails to compile
// instead of being overrun.
void set(float (&group)[4], float x, float y, float z, float w) {
    group[0] = x;
    group[1] = y;
    group[2] = z;
    group[3] = w;
}

}  // namespace

// Returns the crop as fractions of the source, whichever way it was given. Both forms go through a
// whole number of pixels for the size, so a fractional crop snaps to texels: crop_w 0.333 of 100
// pixels becomes 33 pixels, width 0.33.
layer_crop_rect compute_layer_crop_rect(const engine::parameter_list& params, int sw, int sh) {
    // A source side below 1 counts as 1, so the divisions by sw and sh stay defined and the range
    // 0..sw - 1 is never empty.
    sw = std::max(sw, 1);
    sh = std::max(sh, 1);
    const int crop_x = engine::parameter_int(params, "crop_x", 0);
    const int crop_y = engine::parameter_int(params, "crop_y", 0);
    const int crop_width = engine::parameter_int(params, "crop_width", 0);
    const int crop_height = engine::parameter_int(params, "crop_height", 0);
    layer_crop_rect c{};
    float width_px;
    float height_px;
    // One pixel field of 1 or more switches the whole crop to pixels, and crop_u, crop_v, crop_w
    // and crop_h are then ignored. All four at 0 or below mean no pixel crop.
    if (crop_x >= 1 || crop_y >= 1 || crop_width >= 1 || crop_height >= 1) {
        // Stopping at the last pixel leaves at least one column and row to show, even when the
        // origin lies beyond the image. A negative origin becomes 0.
        const int x = clamp_int(crop_x, 0, sw - 1);
        const int y = clamp_int(crop_y, 0, sh - 1);
        const int avail_w = std::max(1, sw - x);
        const int avail_h = std::max(1, sh - y);
        // A width of 0 or less means up to the edge, and a larger one is cut there: with sw 200
        // and crop_x 50, both crop_width 0 and 300 give 150 pixels, so u = 0.25 and width = 0.75.
        width_px = static_cast<float>(crop_width >= 1 ? std::min(crop_width, avail_w) : avail_w);
        height_px = static_cast<float>(crop_height >= 1 ? std::min(crop_height, avail_h) : avail_h);
        c.u = static_cast<float>(x) / static_cast<float>(sw);
        c.v = static_cast<float>(y) / static_cast<float>(sh);
    } else {
        // The lower limit also catches NaN, which would make the conversion to int undefined. On a
        // small source the product can still round to 0, so the size is raised to one pixel
        // afterwards.
        const float cw = clamp_or_low(engine::parameter_float(params, "crop_w", 1.0f), 0.001f, 1.0f);
        const float ch = clamp_or_low(engine::parameter_float(params, "crop_h", 1.0f), 0.001f, 1.0f);
        // cw and ch are in 0.001..1 and sides at most 16384: the casts stay in range.
        width_px = static_cast<float>(std::max(1, static_cast<int>(std::round(cw * static_cast<float>(sw)))));
        height_px = static_cast<float>(std::max(1, static_cast<int>(std::round(ch * static_cast<float>(sh)))));
        c.u = clamp_or_low(engine::parameter_float(params, "crop_u", 0.0f), 0.0f, 1.0f);
        c.v = clamp_or_low(engine::parameter_float(params, "crop_v", 0.0f), 0.0f, 1.0f);
    }
    // Keeps origin plus size within the image: crop_u 0.8 with crop_w 0.5 leaves a width of 0.2.
    // With crop_u at 1 the width is 0, and every sample then falls on the last column.
    c.width = std::fmin(1.0f - c.u, width_px / static_cast<float>(sw));
    c.height = std::fmin(1.0f - c.v, height_px / static_cast<float>(sh));
    return c;
}

// has_alpha_texture makes the shader take alpha from the alpha image's luma times its own alpha,
// in place of the source texel's alpha, and bypasses the colour key. occluded makes it read the
// depth mask and leave a pixel untouched where the mask is above 0.5.
layer_compositor_constants make_layer_compositor_constants(const engine::framebuffer_layer& layer, int target_w,
                                                           int target_h, int source_w, int source_h,
                                                           const engine::playback::image_layer_layout& layout,
                                                           bool has_alpha_texture, bool occluded) {
    const engine::parameter_list& params = layer.params;
    // The shader finds the groups by their place in its std140 block, not by name. A group added,
    // removed or moved here needs the same change in LayerConstants, or the later ones are read
    // from the wrong offsets.
    layer_compositor_constants k{};
    set(k.target_source_dimensions, static_cast<float>(target_w), static_cast<float>(target_h),
        static_cast<float>(source_w), static_cast<float>(source_h));
    set(k.bounds_origin_size, layout.left, layout.top, layout.width, layout.height);
    // Negated because the shader turns a target pixel back into the unrotated layer. At 90 degrees
    // cos is 0 and sin is -1, so a pixel with dx = 0, dy = 10 from the centre reads the layer 10
    // pixels along x from its anchor.
    const float angle = -layer.rotation_degrees * 0.017453292f;
    set(k.anchor_rotation, layout.center_x, layout.center_y, std::cos(angle), std::sin(angle));
    // The shader maps layer position u to u * width + origin: with origin 0.25 and width 0.75, u =
    // 0.5 reads the source at 0.625. The alpha image is sampled at the same fractions, so it is
    // cropped alike even if its size differs.
    const layer_crop_rect crop = compute_layer_crop_rect(params, source_w, source_h);
    set(k.crop_rect, crop.u, crop.v, crop.width, crop.height);
    // The CPU blend clamps alpha x opacity, not the opacity: above 1 it still lifts
    // part-transparent texels. Any opacity from 255 on makes every visible texel opaque.
    const float opacity = layer.opacity > 0.0f ? std::fmin(layer.opacity, 256.0f) : 0.0f;
    set(k.opacity_mode_tile_alpha, opacity, static_cast<float>(engine::sanitize_blend_mode(layer.blend_mode)),
        layout.loop ? 2.0f : 0.0f, has_alpha_texture ? 1.0f : 0.0f);
    // The shader multiplies by 255 and rounds, which brings back the exact byte. A texel is
    // dropped when each colour channel lies within the tolerance: for key 0, 255, 0 and tolerance
    // 10, the texel 8, 250, 3 goes, while 12, 250, 3 stays because red is 12 away.
    const auto key = [&](const char* name) {
        return static_cast<float>(clamp_int(engine::parameter_int(params, name, 0), 0, 255)) / 255.0f;
    };
    set(k.alpha_key, key("alpha_key_r"), key("alpha_key_g"), key("alpha_key_b"), key("alpha_key_tolerance"));
    set(k.alpha_options, engine::parameter_int(params, "alpha_source_invert", 0) != 0 ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
    // Held to two turns either way and converted to radians. The shader applies the full angle at
    // the layer's centre and fades it to none at the corners, 0.7071 away: a twirl of 90 degrees
    // turns a point at distance 0.35355 by 45.
    const float twirl =
        clamp_or_low(engine::parameter_float(params, "warp_twirl_degrees", 0.0f), -720.0f, 720.0f) * 0.017453292f;
    // The shader raises the normalized distance to the power 1 + pinch, so the lower limit of -0.9
    // keeps that exponent positive. With pinch 1, a point at half the corner distance samples at a
    // quarter of it, which enlarges the middle; 0 changes nothing.
    const float pinch = clamp_or_low(engine::parameter_float(params, "warp_pinch_strength", 0.0f), -0.9f, 3.0f);
    set(k.flags_warp, layout.rotated ? 1.0f : 0.0f, twirl, pinch, occluded ? 1.0f : 0.0f);
    set(k.layer_anchor_key_enabled, layer.anchor[0], layer.anchor[1],
        engine::parameter_int(params, "alpha_key_enabled", 0) != 0 ? 1.0f : 0.0f, layer.filter_mode == 1 ? 1.0f : 0.0f);
    return k;
}

// Every step repeats the CPU layer drawing's float operations in its order, so the bytes
// agree; texels are read as exact bytes and written as byte / 255.
const char* gpu_layer_compositor_pixel_source() {
    // The destination is copied to the output first, so each early return (masked, outside, keyed
    // out, zero alpha) leaves the pixel's colour alone. Otherwise k = alpha / 255 * opacity, held
    // to 1, weighs the blended colour against the old one: alpha 128 at opacity 0.5 gives about
    // 0.25. Mode 1 uses k as a chance instead: a hash of the pixel position decides which pixels
    // take the source colour whole, so the pattern does not flicker between frames. Warping comes
    // before the crop, so it distorts the cropped picture and not the full source.
    return R"(#version 450 core
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 out_color;
layout(std140, binding = 0) uniform LayerConstants {
    vec4 target_source_dimensions;
    vec4 bounds_origin_size;
    vec4 anchor_rotation;
    vec4 crop_rect;
    vec4 opacity_mode_tile_alpha;
    vec4 alpha_key;
    vec4 alpha_options;
    vec4 flags_warp;
    vec4 layer_anchor_key_enabled;
};
layout(binding = 0) uniform sampler2D destination_image;
layout(binding = 1) uniform sampler2D source_image;
layout(binding = 2) uniform sampler2D alpha_image;
layout(binding = 3) uniform sampler2D depth_mask;

vec4 texel_bytes(sampler2D image, int x, int y) {
    return round(texelFetch(image, ivec2(x, y), 0) * 255.0);
}

float clamp_unit(float v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

// One texel in bytes at (u, v), each clamped to 0..1: bilinear between the first and last
// texel centres when asked and both sides exceed 1, else nearest.
vec4 sample_bytes(sampler2D image, ivec2 size, float u, float v, bool bilinear) {
    u = clamp_unit(u);
    v = clamp_unit(v);
    if (bilinear && size.x != 1 && size.y != 1) {
        precise float fx = float(size.x - 1) * u;
        precise float fy = float(size.y - 1) * v;
        int x0 = clamp(int(floor(fx)), 0, size.x - 1);
        int y0 = clamp(int(floor(fy)), 0, size.y - 1);
        int x1 = x0 + 1 < size.x - 1 ? x0 + 1 : size.x - 1;
        int y1 = y0 + 1 < size.y - 1 ? y0 + 1 : size.y - 1;
        precise float tx = fx - float(x0);
        precise float ty = fy - float(y0);
        vec4 c00 = texel_bytes(image, x0, y0);
        vec4 c10 = texel_bytes(image, x1, y0);
        vec4 c01 = texel_bytes(image, x0, y1);
        vec4 c11 = texel_bytes(image, x1, y1);
        precise vec4 top = c00 + (c10 - c00) * tx;
        precise vec4 bottom = c01 + (c11 - c01) * tx;
        precise vec4 value = top + (bottom - top) * ty;
        return floor(clamp(value, 0.0, 255.0));
    }
    int x = int(float(size.x) * u);
    int y = int(float(size.y) * v);
    return texel_bytes(image, x < size.x - 1 ? x : size.x - 1, y < size.y - 1 ? y : size.y - 1);
}

float dissolve_threshold(int x, int y) {
    uint h = uint(y) * 668265263u + uint(x) * 374761393u;
    h ^= h >> 13;
    h *= 1274126177u;
    uint t = (h ^ (h >> 16)) & 0xFFFFu;
    return float(t) / 65535.0;
}

float burn(float d, float s) {
    if (s <= 0.0) return 0.0;
    precise float q = (1.0 - d) / s;
    return 1.0 - (q < 1.0 ? q : 1.0);
}

float dodge(float d, float s) {
    if (s >= 1.0 || abs(1.0 - s) <= 1e-6) return 1.0;
    precise float q = d / (1.0 - s);
    return q < 1.0 ? q : 1.0;
}

float vivid_light(float d, float s) {
    if (s <= 0.5) return burn(d, 2.0 * s);
    return dodge(d, (s - 0.5) * 2.0);
}

float soft_light(float d, float s) {
    if (s <= 0.5) {
        precise float r = d - (1.0 - 2.0 * s) * d * (1.0 - d);
        return r;
    }
    precise float dd = d <= 0.25 ? ((16.0 * d - 12.0) * d + 4.0) * d : sqrt(d);
    precise float r = d + (2.0 * s - 1.0) * (dd - d);
    return r;
}

float channel(int mode, float s, float d) {
    precise float r;
    switch (mode) {
    case 2: r = s < d ? s : d; break;
    case 3:
    case 11: r = d + s; break;
    case 4: r = d * s; break;
    case 5: r = burn(d, s); break;
    case 6: r = d + s - 1.0; break;
    case 8: r = s > d ? s : d; break;
    case 9: r = 1.0 - (1.0 - d) * (1.0 - s); break;
    case 10: r = dodge(d, s); break;
    case 13: r = d <= 0.5 ? 2.0 * d * s : 1.0 - 2.0 * (1.0 - d) * (1.0 - s); break;
    case 14: r = soft_light(d, s); break;
    case 15: r = s <= 0.5 ? 2.0 * s * d : 1.0 - 2.0 * (1.0 - s) * (1.0 - d); break;
    case 16: r = vivid_light(d, s); break;
    case 17: r = 2.0 * s + d - 1.0; break;
    case 18:
        if (s <= 0.5) {
            float t = 2.0 * s;
            r = t < d ? t : d;
        } else {
            float t = 2.0 * (s - 0.5);
            r = t > d ? t : d;
        }
        break;
    case 19: r = vivid_light(d, s) < 0.5 ? 0.0 : 1.0; break;
    case 20: r = abs(d - s); break;
    case 21: r = d + s - 2.0 * d * s; break;
    case 22: r = d - s; break;
    case 23: r = abs(s) <= 1e-6 ? 1.0 : d / s; break;
    default: r = s; break;
    }
    return r;
}

vec3 rgb_to_hsl(vec3 c) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    precise float l = (mx + mn) * 0.5;
    precise float delta = mx - mn;
    if (delta <= 1e-6) return vec3(0.0, 0.0, l);
    precise float s = l > 0.5 ? delta / ((2.0 - mx) - mn) : delta / (mx + mn);
    precise float h;
    if (mx == c.r) {
        h = (c.g - c.b) / delta + (c.g < c.b ? 6.0 : 0.0);
    } else if (mx == c.g) {
        h = (c.b - c.r) / delta + 2.0;
    } else {
        h = (c.r - c.g) / delta + 4.0;
    }
    return vec3(h / 6.0, s, l);
}

float hue_to_rgb(float p, float q, float t) {
    precise float tt = t;
    if (tt < 0.0) tt += 1.0;
    if (tt > 1.0) tt -= 1.0;
    precise float r;
    if (tt < 0.16666667) r = p + (q - p) * 6.0 * tt;
    else if (tt < 0.5) r = q;
    else if (tt < 0.6666667) r = p + (q - p) * (0.6666667 - tt) * 6.0;
    else r = p;
    return r;
}

vec3 hsl_to_rgb(float h, float s, float l) {
    if (s <= 1e-6) return vec3(l);
    precise float q = l < 0.5 ? (s + 1.0) * l : (l + s) - l * s;
    precise float p = 2.0 * l - q;
    return vec3(hue_to_rgb(p, q, h + 0.33333334), hue_to_rgb(p, q, h), hue_to_rgb(p, q, h - 0.33333334));
}

float luma(vec3 c) {
    precise float r = 0.7152 * c.g + 0.2126 * c.r + 0.0722 * c.b;
    return r;
}

vec3 blend(int mode, vec3 s, vec3 d) {
    if (mode == 7 || mode == 12) {
        float ls = luma(s);
        float ld = luma(d);
        bool take_source = mode == 7 ? ld > ls : ls > ld;
        return take_source ? s : d;
    }
    if (mode >= 24 && mode <= 27) {
        vec3 hs = rgb_to_hsl(s);
        vec3 hd = rgb_to_hsl(d);
        if (mode == 24) return hsl_to_rgb(hs.x, hd.y, hd.z);
        if (mode == 25) return hsl_to_rgb(hd.x, hs.y, hd.z);
        if (mode == 26) return hsl_to_rgb(hs.x, hs.y, hd.z);
        return hsl_to_rgb(hd.x, hd.y, hs.z);
    }
    return vec3(channel(mode, s.r, d.r), channel(mode, s.g, d.g), channel(mode, s.b, d.b));
}

// Clamped to 0..1, times 255, truncated; NaN gives 0.
vec3 output_bytes(vec3 v) {
    return floor(vec3(clamp_unit(v.r), clamp_unit(v.g), clamp_unit(v.b)) * 255.0);
}

float wrap_unit(float t) {
    precise float u = t - trunc(t);
    if (u < 0.0) u += 1.0;
    return u;
}

void main() {
    ivec2 ip = ivec2(gl_FragCoord.xy);
    vec4 destination = texelFetch(destination_image, ip, 0);
    out_color = destination;
    if (flags_warp.w > 0.5 && texelFetch(depth_mask, ip, 0).r > 0.5) return;

    float width = bounds_origin_size.z;
    float height = bounds_origin_size.w;
    precise float px = float(ip.x) + 0.5;
    precise float py = float(ip.y) + 0.5;
    precise float lx;
    precise float ly;
    if (flags_warp.x > 0.5) {
        precise float dx = px - anchor_rotation.x;
        precise float dy = py - anchor_rotation.y;
        float c = anchor_rotation.z;
        float s = anchor_rotation.w;
        lx = c * dx - s * dy + layer_anchor_key_enabled.x * width;
        ly = s * dx + c * dy + layer_anchor_key_enabled.y * height;
    } else {
        lx = px - bounds_origin_size.x;
        ly = py - bounds_origin_size.y;
    }
    bool tile = opacity_mode_tile_alpha.z > 1.5;
    precise float u;
    precise float v;
    if (tile) {
        u = wrap_unit(lx / width);
        v = wrap_unit(ly / height);
    } else {
        if (!(lx >= 0.0 && ly >= 0.0 && lx < width && ly < height)) return;
        u = lx / width;
        v = ly / height;
    }
    float twirl = flags_warp.y;
    float pinch = flags_warp.z;
    if (abs(twirl) > 0.00001 || abs(pinch) > 0.00001) {
        precise float du = u - 0.5;
        precise float dv = v - 0.5;
        precise float r = sqrt(du * du + dv * dv);
        float n = clamp_unit(r / 0.70710677);
        precise float k = 1.0;
        if (abs(pinch) > 0.00001 && r > 0.00001) k = pow(n, max(1.0 + pinch, 0.05)) * 0.70710677 / r;
        precise float angle = -twirl * (1.0 - n);
        float ca = cos(angle);
        float sa = sin(angle);
        u = 0.5 + (ca * du - sa * dv) * k;
        v = 0.5 + (sa * du + ca * dv) * k;
        if (tile) {
            u = u - floor(u);
            v = v - floor(v);
        } else if (!(u >= 0.0 && v >= 0.0 && u <= 1.0 && v <= 1.0)) {
            return;
        }
    }
    precise float tu = u * crop_rect.z + crop_rect.x;
    precise float tv = v * crop_rect.w + crop_rect.y;
    bool bilinear = layer_anchor_key_enabled.w > 0.5;
    ivec2 source_size = ivec2(target_source_dimensions.zw);
    vec4 t = sample_bytes(source_image, source_size, tu, tv, bilinear);
    float alpha;
    if (opacity_mode_tile_alpha.w > 0.5) {
        vec4 m = sample_bytes(alpha_image, textureSize(alpha_image, 0), tu, tv, bilinear);
        precise float lum = 0.7152 * m.g + 0.2126 * m.r + 0.0722 * m.b;
        if (alpha_options.x > 0.5) lum = 255.0 - lum;
        precise float a = lum * m.a / 255.0;
        // Rounded half away from zero like the CPU, then held to a byte.
        precise float whole = floor(abs(a));
        float rounded = abs(a) - whole >= 0.5 ? whole + 1.0 : whole;
        alpha = clamp(a < 0.0 ? -rounded : rounded, 0.0, 255.0);
    } else {
        vec4 key = round(alpha_key * 255.0);
        if (layer_anchor_key_enabled.z > 0.5 && abs(t.r - key.r) <= key.w && abs(t.g - key.g) <= key.w &&
            abs(t.b - key.b) <= key.w) {
            return;
        }
        alpha = t.a;
    }
    if (alpha == 0.0) return;

    precise float k = alpha / 255.0 * opacity_mode_tile_alpha.x;
    if (!(k > 0.0)) return;
    if (k > 1.0) k = 1.0;
    vec3 s = t.rgb / 255.0;
    int mode = int(opacity_mode_tile_alpha.y);
    if (mode == 1) {
        if (dissolve_threshold(ip.x, ip.y) > k) return;
        out_color = vec4(output_bytes(s) / 255.0, 1.0);
        return;
    }
    vec3 d = round(destination.rgb * 255.0) / 255.0;
    vec3 value = blend(mode, s, d);
    precise float keep = 1.0 - k;
    precise vec3 mixed = keep * d + k * value;
    out_color = vec4(output_bytes(mixed) / 255.0, 1.0);
}
)";
}

}  // namespace velmar::gamedev::runtime
