/*
 * Builds the fragment shader for the final post chain and the numbers each of its draws needs. The
 * GLSL text is assembled once and covers the whole chain; a kind and a step in the constant block
 * choose the branch a draw runs. For a frame, the plan tells which draws are wanted, the pack
 * function turns the same values into one constant block, and the kind setter then changes two
 * slots of that block before a draw. The plan and the pack function test the levels against the
 * same thresholds, so a change to one has to be made in the other.
 */
#include "engine/gpu/gpu_postprocess_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "core/gaussian_kernel.h"
#include "engine/effects/final_postprocess.h"
#include "engine/gpu/gpu_effect_shader_common.h"

namespace velmar::gamedev::runtime {

namespace {

namespace playback = engine::playback;

// The comparisons are arranged so that a NaN fails the first one and comes out as lo. With a range
// of 0 to 1 a NaN level therefore becomes 0, which the plan treats as off; std::clamp gives no
// such promise.
float clamp_level(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// Moves the 32 bits across unchanged instead of converting the value, and the shader undoes it
// with floatBitsToUint. A numeric conversion would round integers above 2^24, and two different
// seeds could then become one.
float float_bits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// One row of the 5x5 table summed: the table is the outer product of this with itself, so
// applying it along x and then y gives the CPU's 2D sums up to float rounding. Written as
// bit patterns so the shader sees exactly these floats.
std::string blur_weights() {
    // The table has to be filled before the loop reads it. This function runs inside the
    // initialiser of the static string in gpu_postprocess_pixel_source, so the weights are fixed
    // from the first call on.
    core::fill_gaussian_kernel_5x5();
    std::string text = "const float blur_weight[5] = float[5](";
    for (int i = 0; i < 5; ++i) {
        double sum = 0.0;
        // Adds the five entries of row i in double and rounds to float once at the end, so no
        // float rounding builds up between the additions.
        for (int j = 0; j < 5; ++j) sum += core::gaussian_kernel_5x5[i * 5 + j];
        const float weight = static_cast<float>(sum);
        std::uint32_t bits;
        std::memcpy(&bits, &weight, sizeof bits);
        // A weight of 0.25 would be written as uintBitsToFloat(0x3e800000u). Decimal text would
        // leave the last bit to the GLSL compiler's parser. The separator goes before each entry
        // but the first, because GLSL allows no trailing comma in the constructor.
        text += fmt::format("{}uintBitsToFloat(0x{:08x}u)", i > 0 ? ", " : "", bits);
    }
    // Closes the array constructor opened above; the line break keeps the declaration apart from
    // the shader body that is appended next.
    return text + ");\n";
}

// Every stage reproduces the CPU chain's arithmetic: texels are read as exact bytes, samples
// are the CPU's edge-clamped bilinear, results are truncated where the CPU truncates, sines
// take the shared exact argument reduction, and `precise` keeps the compiler from fusing or
// reordering what the CPU computes step by step.
constexpr const char* postprocess_body = R"glsl(
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 result;
layout(std140, binding = 0) uniform PostprocessConstants {
    vec4 dimensions_kind_time;  // width, height, kind, time
    vec4 bloom_blur;            // threshold / 255, max(bloom intensity, 0), blur level, step
    vec4 distortion;            // zoom strength, twirl, wave, zoom samples
    vec4 glitch;                // displacement, VHS, seed of floor(8 t), seed of floor(30 t) (bits)
    vec4 fade_color_level;      // fade colour / 255, fade level
};
layout(binding = 0) uniform sampler2D source;
layout(binding = 1) uniform sampler2D second;

vec4 texel(sampler2D image, ivec2 at) {
    ivec2 last = textureSize(image, 0) - ivec2(1);
    return floor(texelFetch(image, clamp(at, ivec2(0), last), 0) * 255.0 + 0.5);
}

// Edge-clamped bilinear sample in bytes, unrounded: the coordinate is clamped to the image
// first (NaN to 0), texel centres at whole coordinates.
vec4 bilinear(vec2 at) {
    ivec2 size = textureSize(source, 0);
    float max_x = float(size.x - 1);
    float max_y = float(size.y - 1);
    float x = at.x > 0.0 ? (at.x < max_x ? at.x : max_x) : 0.0;
    float y = at.y > 0.0 ? (at.y < max_y ? at.y : max_y) : 0.0;
    int x0 = int(floor(x));
    int y0 = int(floor(y));
    int x1 = min(x0 + 1, size.x - 1);
    int y1 = min(y0 + 1, size.y - 1);
    precise float tx = x - float(x0);
    precise float ty = y - float(y0);
    precise float sx = 1.0 - tx;
    precise float sy = 1.0 - ty;
    vec4 p00 = texel(source, ivec2(x0, y0));
    vec4 p10 = texel(source, ivec2(x1, y0));
    vec4 p01 = texel(source, ivec2(x0, y1));
    vec4 p11 = texel(source, ivec2(x1, y1));
    precise vec4 top = p00 * sx + p10 * tx;
    precise vec4 bottom = p01 * sx + p11 * tx;
    precise vec4 value = top * sy + bottom * ty;
    return value;
}

vec4 channel_bytes4(vec4 v) {
    return vec4(channel_byte(v.x), channel_byte(v.y), channel_byte(v.z), channel_byte(v.w));
}

float hash_value(uint n) {
    precise float h = float(lowbias32(n) & 0xffffffu) / 16777215.0;
    return h;
}

// Bright pass: pixels whose integer channel average is above the threshold, opaque.
vec4 bright_pass(ivec2 p) {
    vec4 s = texel(source, p);
    int average = (int(s.r) + int(s.g) + int(s.b)) / 3;
    int threshold = int(floor(bloom_blur.x * 255.0 + 0.5));
    return average > threshold ? vec4(s.rgb, 255.0) : vec4(0.0);
}

// The 5x5 table applied separably, neighbours outside the image skipped without
// renormalising. The horizontal half writes unquantised sums into a float texture; the
// vertical half truncates to bytes as the CPU's single 2D pass does.
vec4 blur_horizontal(ivec2 p) {
    int width = textureSize(source, 0).x;
    precise vec4 sum = vec4(0.0);
    for (int d = -2; d <= 2; ++d) {
        int x = p.x + d;
        if (x < 0 || x >= width) continue;
        sum += blur_weight[d + 2] * texel(source, ivec2(x, p.y));
    }
    return sum;
}

vec4 blur_vertical(ivec2 p) {
    int height = textureSize(source, 0).y;
    precise vec4 sum = vec4(0.0);
    for (int d = -2; d <= 2; ++d) {
        int y = p.y + d;
        if (y < 0 || y >= height) continue;
        sum += blur_weight[d + 2] * texelFetch(source, ivec2(p.x, y), 0);
    }
    return channel_bytes4(sum);
}

vec4 bloom_composite(ivec2 p) {
    vec4 base = texel(source, p);
    vec4 bloom = texel(second, p);
    precise float strength = bloom_blur.y * 2.5;
    precise vec3 rgb = base.rgb + bloom.rgb * strength;
    precise float glow = bloom.a * strength;
    // A NaN (infinite strength over a zero bloom byte) gives 0 colour and keeps the alpha, as on the CPU.
    float alpha = base.a < glow ? glow : base.a;
    return vec4(channel_byte(rgb.r), channel_byte(rgb.g), channel_byte(rgb.b), channel_byte(alpha));
}

vec4 zoom_blur(ivec2 p) {
    ivec2 size = textureSize(source, 0);
    precise float cx = float(size.x) * 0.5;
    precise float cy = float(size.y) * 0.5;
    precise float dx = float(p.x) - cx;
    precise float dy = float(p.y) - cy;
    float strength = distortion.x;
    int samples = clamp(int(distortion.w), 1, 40);
    precise float n = float(samples);
    precise vec4 sum = vec4(0.0);
    for (int k = 0; k < 40; ++k) {
        if (k >= samples) break;
        precise float f = 1.0 - float(k) / n * strength;
        sum += bilinear(vec2(cx + dx * f, cy + dy * f));
    }
    return channel_bytes4(sum / n);
}

vec4 twirl_wave(ivec2 p) {
    const float pi = 3.14159265;
    const float two_pi = 6.2831855;
    ivec2 size = textureSize(source, 0);
    precise float cx = float(size.x - 1) * 0.5;
    precise float cy = float(size.y - 1) * 0.5;
    precise float max_radius = max(sqrt(cx * cx + cy * cy), 1.0);
    float twirl = distortion.y;
    float wave = distortion.z;
    precise float angle = twirl * pi;
    precise float amplitude = wave * 64.0;
    precise float sx = float(p.x);
    precise float sy = float(p.y);
    precise float dx = sx - cx;
    precise float dy = sy - cy;
    precise float r = sqrt(dx * dx + dy * dy);
    if (twirl != 0.0 && r > 0.001) {
        precise float t = clamp_to(r / max_radius, 0.0, 1.0);
        precise float a = atan(dy, dx) - (1.0 - t) * angle;
        sx = cx + cos_c(a) * r;
        sy = cy + sin_c(a) * r;
    }
    if (wave != 0.0) {
        sx += sin_c(sy / float(max(size.y, 1)) * two_pi) * amplitude;
        sy += cos_c(sx / float(max(size.x, 1)) * two_pi) * amplitude;
    }
    return channel_bytes4(bilinear(vec2(sx, sy)));
}

vec4 displacement(ivec2 p) {
    ivec2 size = textureSize(source, 0);
    float d = glitch.x;
    float time = dimensions_kind_time.w;
    float fw = float(size.x);
    uint seed = floatBitsToUint(glitch.z);
    int band = max(size.y / 24, 3);
    uint key = uint(p.y / band) * 977u + seed * 131u;
    precise float shift_x = 0.0;
    precise float shift_y = 0.0;
    if (hash_value(key + 17u) < 0.22 + d * 0.48) {
        shift_x = (2.0 * hash_value(key + 18u) - 1.0) * fw * 0.11 * d;
        shift_y = (2.0 * hash_value(key + 19u) - 1.0) * float(band) * 0.8 * d;
    }
    precise float wobble = sin_c(time * 4.2 + float(p.y) * 0.075) * fw * 0.006 * d;
    precise float sy = float(p.y) + shift_y;
    precise float sx = float(p.x) + shift_x + wobble;
    vec4 s = bilinear(vec2(sx, sy));
    return vec4(channel_byte(s.r), channel_byte(s.g), channel_byte(s.b), channel_byte(s.a + 0.5));
}

vec4 vhs(ivec2 p) {
    ivec2 size = textureSize(source, 0);
    float v = glitch.y;
    float time = dimensions_kind_time.w;
    float fw = float(size.x);
    float fh = float(size.y);
    uint seed = floatBitsToUint(glitch.w);
    precise float separation = max(fw * 0.012 * v, 1.0);
    precise float roll = sin_c(time * 0.65) * fh * 0.012 * v;
    int band_rows = max(size.y / 32, 2);
    uint band = uint(p.y / band_rows);
    uint key = seed * 193u + band * 389u + 29u;
    precise float tracking = 0.0;
    if (hash_value(key) < 0.12 + v * 0.18) tracking = (2.0 * hash_value(key + 1u) - 1.0) * fw * 0.045 * v;
    precise float offset = sin_c(time * 18.0 + float(p.y) * 0.19) * fw * 0.0035 * v + tracking;
    precise float scanline = (p.y & 1) != 0 ? 1.0 - v * 0.16 : 1.0;
    precise float sy = float(p.y) + roll;
    uint noise_row = uint(p.y) * 257u + seed * 65537u;
    precise float px = float(p.x) + offset;
    vec4 red = bilinear(vec2(px + separation, sy));
    vec4 green = bilinear(vec2(px, sy));
    vec4 blue = bilinear(vec2(px - separation, sy));
    precise float noise = (hash_value(noise_row + uint(p.x)) - 0.5) * 28.0 * v;
    precise float r = red.r * scanline + noise;
    precise float g = green.g * scanline + noise;
    precise float b = blue.b * scanline + noise;
    return vec4(channel_byte(r), channel_byte(g), channel_byte(b), channel_byte(green.a + 0.5));
}

vec4 fade(ivec2 p) {
    vec4 s = texel(source, p);
    float f = fade_color_level.w;
    precise float keep = 1.0 - f;
    vec3 colour = floor(fade_color_level.rgb * 255.0 + 0.5);
    precise vec3 mixed = keep * s.rgb + colour * f;
    return vec4(channel_byte(mixed.r), channel_byte(mixed.g), channel_byte(mixed.b), 255.0);
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    int kind = int(dimensions_kind_time.z);
    bool second_step = bloom_blur.w != 0.0;
    vec4 bytes;
    if (kind == 0) bytes = bright_pass(p);
    else if (kind == 1) {
        result = blur_horizontal(p);  // float target: byte units, unquantised
        return;
    }
    else if (kind == 2) bytes = blur_vertical(p);
    else if (kind == 3) bytes = bloom_composite(p);
    else if (kind == 4) bytes = second_step ? twirl_wave(p) : zoom_blur(p);
    else if (kind == 5) bytes = second_step ? vhs(p) : displacement(p);
    else bytes = fade(p);
    result = bytes / 255.0;
}
)glsl";

}  // namespace

// The order of the pieces matters: #version has to come first in GLSL, and the helpers and the
// blur_weight array have to be declared before the body that uses them. The shader's main reads
// the kind, works in byte units from 0 to 255 and divides by 255 at the end, except for the
// horizontal blur, which writes its raw sums and returns early.
const char* gpu_postprocess_pixel_source() {
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe. Later calls skip the formatting and the kernel fill.
    static const std::string source =
        std::string("#version 450 core\n") + gpu_effect_glsl_helpers() + blur_weights() + postprocess_body;
    // The pointer stays valid after the return because the string is static and is not changed
    // once built. Callers must not free it.
    return source.c_str();
}

// Decides which draws to make without touching the constant block. Each test is a "greater than"
// on the level or its clamped or absolute value, so a NaN fails it and the stage stays off.
gpu_postprocess_plan plan_gpu_postprocess(const playback::final_postprocess_values& v) {
    gpu_postprocess_plan plan;
    plan.bloom = v.bloom_intensity > 0.01f;
    // The pass count is asked for only above the threshold; at or below it, or for a NaN, the plan
    // holds 0 passes. Bloom can still need the blur's float texture then, which is why blurs()
    // looks at both.
    plan.blur_passes = v.blur_level > 0.01f ? playback::final_blur_pass_count(v.blur_level) : 0;
    plan.zoom = v.zoom_blur_level > 0.01f;
    // Twirl and wave share one draw, so either is enough to request it. They are signed levels,
    // hence the absolute value: a twirl of -0.5 counts as much as 0.5.
    plan.twirl_wave = std::fabs(v.twirl_level) > 0.001f || std::fabs(v.wave_level) > 0.001f;
    // Clamping comes before the test, so a negative level becomes 0 and is off. This is the same
    // clamp that the pack function applies to the value it sends.
    plan.displacement = clamp_level(v.image_displacement_level, 0.0f, 1.0f) > 0.001f;
    plan.vhs = clamp_level(v.vhs_glitch_level, 0.0f, 1.0f) > 0.001f;
    plan.fade = v.fade_level > 0.01f;
    return plan;
}

// Fills the values that stay the same for a whole chain. The kind at rows[0][2] and the step at
// rows[1][3] are left at 0, which the shader would read as a bright pass, so
// set_gpu_postprocess_kind has to run before any other kind is drawn.
gpu_postprocess_constants pack_gpu_postprocess_constants(const playback::final_postprocess_values& v, int width,
                                                         int height) {
    gpu_postprocess_constants c;
    c.rows[0][0] = static_cast<float>(width);
    c.rows[0][1] = static_cast<float>(height);
    c.rows[0][3] = v.time;
    // The shader multiplies by 255 again and rounds, which restores the integer: 200 is sent as
    // about 0.7843 and comes back as 200 for the comparison with the integer channel average.
    c.rows[1][0] = static_cast<float>(v.bloom_threshold) / 255.0f;
    // A negative intensity would make the composite subtract the bloom from the frame, so it is
    // raised to 0.
    c.rows[1][1] = std::max(v.bloom_intensity, 0.0f);
    c.rows[1][2] = v.blur_level;
    // The same limit as in the plan. When zoom is off the strength is 0, and each sample's scale
    // factor in the shader would be 1.
    const bool zoom = v.zoom_blur_level > 0.01f;
    c.rows[2][0] = zoom ? playback::zoom_blur_strength(v.zoom_blur_level) : 0.0f;
    // Twirl and wave must be an exact 0 when below their limit, because the shared draw may run
    // for the other one and the shader skips each half by testing against 0.0. With twirl 0.5 and
    // wave 0.0005 the draw runs, 0.5 and 0 are sent, and the wave half is skipped.
    c.rows[2][1] = std::fabs(v.twirl_level) > 0.001f ? clamp_level(v.twirl_level, -1.0f, 1.0f) : 0.0f;
    c.rows[2][2] = std::fabs(v.wave_level) > 0.001f ? clamp_level(v.wave_level, -1.0f, 1.0f) : 0.0f;
    // The count travels as a float; the shader casts it to int and limits it to 1..40, the length
    // of its loop. The 8 is a placeholder for when zoom is off.
    c.rows[2][3] = zoom ? static_cast<float>(playback::zoom_blur_sample_count(v.zoom_blur_level)) : 8.0f;
    c.rows[3][0] = clamp_level(v.image_displacement_level, 0.0f, 1.0f);
    c.rows[3][1] = clamp_level(v.vhs_glitch_level, 0.0f, 1.0f);
    // The seed goes through as raw bits and is combined in the shader with the band number to pick
    // offsets. Displacement takes the seed of 8 t and VHS that of 30 t, so the two change their
    // patterns at different rates.
    c.rows[3][2] = float_bits(playback::glitch_frame_seed(v.time * 8.0f));
    c.rows[3][3] = float_bits(playback::glitch_frame_seed(v.time * 30.0f));
    c.rows[4][0] = static_cast<float>(v.fade_r) / 255.0f;
    c.rows[4][1] = static_cast<float>(v.fade_g) / 255.0f;
    c.rows[4][2] = static_cast<float>(v.fade_b) / 255.0f;
    // The upper limit matters because the shader keeps 1 - level of the frame, which would turn
    // negative above 1. A NaN fails the test and is sent as 0.
    c.rows[4][3] = v.fade_level > 0.01f ? std::min(v.fade_level, 1.0f) : 0.0f;
    return c;
}

// Rewrites only the two slots that differ between draws, so one packed block can serve a whole
// chain. Kind gpu_post_glitch with step 1 stores 5 and 1, and the shader runs VHS; step 0 runs
// displacement.
void set_gpu_postprocess_kind(gpu_postprocess_constants& c, gpu_postprocess_kind kind, int step) {
    c.rows[0][2] = static_cast<float>(kind);
    // The shader tests the step only for being nonzero, and only for the distortion and glitch
    // kinds; other kinds ignore it.
    c.rows[1][3] = static_cast<float>(step);
}

}  // namespace velmar::gamedev::runtime
