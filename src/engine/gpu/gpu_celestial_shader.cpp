/*
 * Builds the GLSL pixel shader that draws star fields, star trails, meteors, nebula clouds, glows
 * and the sky, and packs the numbers it reads into one uniform block. Each source getter has
 * build_source join preprocessor constants, shared helpers and shader_body once, then hands out
 * the stored text. For a draw, one of the two fill functions clears the block and writes the rows
 * for its kind; the shader's main then branches on that kind. The row enum is the contract between
 * the two sides, so its order and that of the GLSL block must change together.
 */
#include "engine/gpu/gpu_celestial_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "engine/assets/celestial_scene_params.h"
#include "engine/assets/celestial_shading.h"
#include "engine/effects/celestial_effect_params.h"
#include "engine/effects/rotate_around_axis.h"
#include "engine/effects/sky_view_basis.h"
#include "engine/gpu/gpu_effect_shader_common.h"
#include "engine/project/parameter.h"
#include "platform/gpu/gpu_constant_rows.h"

namespace velmar::gamedev::runtime {

namespace {

using engine::parameter_float;
using engine::parameter_int;

// Index into celestial_constants::rows. The GLSL block declares vec4 members of the same names in
// the same order, and std140 puts each on a 16-byte step, so row n starts at byte 16 * n:
// alpha_count, row 5, sits at byte 80. A new row needs an entry here, a vec4 at the same place in
// the shader and a larger rows array, or every later value is read from the wrong slot.
enum row : int {
    dimensions_time_kind,
    seed_speed_drift,
    star_parameters,
    cloud_parameters,
    glow_parameters,
    alpha_count,
    camera_forward_half_width,
    camera_right_half_height,
    camera_up_rotation,
    // The fourth value is the cloud dome parallax factor, in spite of the row's name; the dome
    // radius travels in native_sky_parameters2.w.
    camera_position_radius,
    native_sky_parameters0,
    native_sky_parameters1,
    native_sky_parameters2,
};

// Seeds travel as their bit pattern, so seeds above 2^24 keep every bit.
float seed_bits(std::int32_t seed) {
    // Zero and negative seeds all become 0, so they share one pattern of stars and clouds.
    const std::uint32_t bits = static_cast<std::uint32_t>(seed < 1 ? 0 : seed);
    float f;
    // Copies the bits without converting the value: 16777217 converted to float would become
    // 16777216, while its bits arrive whole and seed_of() gets them back with floatBitsToUint. The
    // result is only a carrier. Small seeds look like denormals and the largest ones like NaN, so
    // no arithmetic may touch it on the way to the shader.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Shortest text that reads back as the same float in GLSL.
std::string glsl_float(float v) {
    // fmt can print a whole number without a point, so 1.0f may come out as "1", which GLSL reads
    // as an integer; such text gets ".0" added. Text that already has a point or an exponent, such
    // as "0.5" or "1e-07", is left alone. The value must be finite, because GLSL has no literal
    // for infinity or NaN.
    return fmt::format("{}", v).find_first_of(".e") == std::string::npos ? fmt::format("{}.0", v)
                                                                         : fmt::format("{}", v);
}

// Writes a constructor expression that can stand inside a #define, for example vec3(0.0, 1.0,
// 0.0).
std::string glsl_vec3(const core::vec3& v) {
    return fmt::format("vec3({}, {}, {})", glsl_float(v.x), glsl_float(v.y), glsl_float(v.z));
}

// The shader without its version line, constants and shared helpers. Kinds 4 and 6 compute the sky
// through sky_bytes, kind 7 turns the view ray into a texture position in the panorama, and the
// others go to effect_colour, whose last branch is the glow. Colours are cut to whole bytes and
// divided by 255 before output, so rounding happens in the shader and not in the render target.
// Effects return straight alpha, with a fully zero pixel where coverage rounds to 0; sky kinds
// return alpha 1.
constexpr const char* shader_body = R"(
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 out_colour;
layout(std140, binding = 0) uniform celestial_constants {
    vec4 dimensions_time_kind;
    vec4 seed_speed_drift;
    vec4 star_parameters;
    vec4 cloud_parameters;
    vec4 glow_parameters;
    vec4 alpha_count;
    vec4 camera_forward_half_width;
    vec4 camera_right_half_height;
    vec4 camera_up_rotation;
    vec4 camera_position_radius;
    vec4 native_sky_parameters0;
    vec4 native_sky_parameters1;
    vec4 native_sky_parameters2;
};
layout(binding = 0) uniform sampler2D panorama;

const float PI = 3.1415927;
const float TWO_PI = 6.2831855;
const double PI_D = 3.14159265358979323846LF;

// Every expression below keeps the CPU's operand order: the bytes must match.

float hash01(uint x) { return float(lowbias32(x)) * 2.3283064365386963e-10; }
float clamp01(float v) { return finite(v) ? (v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v)) : 0.0; }
float smooth01(float t) { return t * t * (3.0 - 2.0 * t); }
float lerp1(float a, float b, float t) { return a + (b - a) * t; }
float dot3(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
int floor_to_int(float v) {
    float f = floor(v);
    if (isnan(f)) return 0;
    if (f >= 2147483647.0) return 2147483647;
    if (f <= -2147483648.0) return int(0x80000000u);
    return int(f);
}
// Square root of a sum of squares worked in double, rounded once, as the C library's hypot.
float hypot2(float x, float y) {
    double dx = double(x);
    double dy = double(y);
    return float(sqrt(dx * dx + dy * dy));
}

// The built-in atan and asin are too coarse for the star grid: both are worked in double.
double atan_small(double t) {
    double s = t / (1.0LF + sqrt(1.0LF + t * t));
    double s2 = s * s;
    double p = -1.0LF / 19.0LF;
    p = p * s2 + 1.0LF / 17.0LF;
    p = p * s2 - 1.0LF / 15.0LF;
    p = p * s2 + 1.0LF / 13.0LF;
    p = p * s2 - 1.0LF / 11.0LF;
    p = p * s2 + 1.0LF / 9.0LF;
    p = p * s2 - 1.0LF / 7.0LF;
    p = p * s2 + 1.0LF / 5.0LF;
    p = p * s2 - 1.0LF / 3.0LF;
    p = p * s2 + 1.0LF;
    return 2.0LF * s * p;
}
double atan2_d(double y, double x, bool y_negative, bool x_negative) {
    double ax = abs(x);
    double ay = abs(y);
    double a;
    if (ax == 0.0LF && ay == 0.0LF) {
        a = x_negative ? PI_D : 0.0LF;
    } else {
        double r = min(ax, ay) / max(ax, ay);
        a = r > 0.41421356237309503LF ? PI_D * 0.25LF + atan_small((r - 1.0LF) / (r + 1.0LF)) : atan_small(r);
        if (ay > ax) a = PI_D * 0.5LF - a;
        if (x_negative) a = PI_D - a;
    }
    return y_negative ? -a : a;
}
bool sign_bit(float v) { return (floatBitsToUint(v) & 0x80000000u) != 0u; }
float atan2_f(float y, float x) {
    if (isnan(y) || isnan(x)) return y + x;
    return float(atan2_d(double(y), double(x), sign_bit(y), sign_bit(x)));
}
float asin_f(float y) {
    double d = double(y);
    return float(atan2_d(d, sqrt((1.0LF - d) * (1.0LF + d)), sign_bit(y), false));
}

vec3 normalize_direction(vec3 v) {
    float sq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!finite(sq) || sq < 1e-7) return vec3(0.0, 0.0, 1.0);
    float len = sqrt(sq);
    return vec3(v.x / len, v.y / len, v.z / len);
}
vec2 equirect_uv(vec3 d) {
    vec3 n = normalize_direction(d);
    float u = atan2_f(n.x, n.z) / TWO_PI + 0.5;
    u -= floor(u);
    float v = clamp01(0.5 - asin_f(clamp(n.y, -1.0, 1.0)) / PI);
    return vec2(u, v);
}

float fade(float t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
float corner(int i, int j, int k, uint seed) {
    return hash01((uint(i) * 0x8DA6B343u) ^ (uint(j) * 0xD8163841u) ^ (uint(k) * 0xCB1AB31Fu) ^ seed);
}
float value_noise(float x, float y, float z, uint seed) {
    int ix = floor_to_int(x);
    int iy = floor_to_int(y);
    int iz = floor_to_int(z);
    float fx = fade(x - float(ix));
    float fy = fade(y - float(iy));
    float fz = fade(z - float(iz));
    int ix1 = int(uint(ix) + 1u);
    int iy1 = int(uint(iy) + 1u);
    int iz1 = int(uint(iz) + 1u);
    float x00 = lerp1(corner(ix, iy, iz, seed), corner(ix1, iy, iz, seed), fx);
    float x10 = lerp1(corner(ix, iy1, iz, seed), corner(ix1, iy1, iz, seed), fx);
    float x01 = lerp1(corner(ix, iy, iz1, seed), corner(ix1, iy, iz1, seed), fx);
    float x11 = lerp1(corner(ix, iy1, iz1, seed), corner(ix1, iy1, iz1, seed), fx);
    float y0 = lerp1(x00, x10, fy);
    float y1 = lerp1(x01, x11, fy);
    return lerp1(y0, y1, fz);
}
float fbm(float x, float y, float z, uint seed, int octaves) {
    if (octaves <= 0) return 0.0;
    float amplitude = 0.5;
    float sum = 0.0;
    float weight = 0.0;
    for (int i = 0; i < 8; ++i) {
        if (i >= octaves) break;
        sum += value_noise(x, y, z, seed + uint(i) * 0x9E3779B9u) * amplitude;
        weight += amplitude;
        x = x * 2.03 + 7.1;
        y = y * 2.03 - 3.7;
        z = z * 2.03 + 5.9;
        amplitude *= 0.5;
    }
    return sum / weight;
}

// Star field: rgb and alpha.
vec4 star_field(vec3 direction, float time, uint seed, float density, float intensity, float twinkle, float galactic) {
    vec3 d = normalize_direction(direction);
    vec2 uv = equirect_uv(d);
    float gx = uv.x * 256.0;
    float gy = uv.y * 128.0;
    int row = clamp(floor_to_int(gy), 0, 127);
    int column = floor_to_int(gx) % 256;
    uint key = uint(row * 256 + column) ^ seed;
    float star = 0.0;
    if (hash01(key ^ 0x9E3779B9u) > 1.0 - density * 0.075) {
        float size = hash01(key ^ 0xA511E9B3u) * 0.16 + 0.12;
        float inner = size * 0.58;
        float dist = hypot2((gx - floor(gx)) - hash01(key ^ 0x68BC21EBu), (gy - floor(gy)) - hash01(key ^ 0x02E5BE93u));
        float t = clamp01((dist - inner) / max(size - inner, 1e-5));
        star = 1.0 - smooth01(t);
    }
    float w = twinkle * 0.5;
    star *= intensity * ((1.0 - w) + w * (sin_c(hash01(key ^ 0x63D83595u) * TWO_PI + time * 0.55) * 0.5 + 0.5));
    float temperature = hash01(key ^ 0x85157AF5u);
    float band = 0.0;
    if (galactic != 0.0 || sign_bit(galactic)) {
        float a = abs(dot3(GALACTIC_AXIS, d));
        float dust = fbm(time * 0.003 + d.x * 7.0, d.y * 7.0, d.z * 7.0, seed ^ 0x4CF5AD43u, 5);
        float cd = clamp01(dust);
        float shaped = cd > 0.0 ? pow(cd, 1.7) : 0.0;
        band = (shaped * 0.88 + 0.12) * exp(-(a * a) / (2.0 * (GALACTIC_WIDTH * GALACTIC_WIDTH))) * galactic;
    }
    vec4 s;
    s.r = clamp01((temperature * 0.28 + 0.72) * star + band * 0.18 * 0.55);
    s.g = clamp01(((1.0 - 2.0 * abs(temperature - 0.5)) * 0.22 + 0.78) * star + band * 0.18 * 0.68);
    s.b = clamp01(((1.0 - temperature) * 0.28 + 0.72) * star + band * 0.18 * 1.0);
    s.a = clamp01(max(band, star));
    return s;
}

// Cloud mask (the cloud colour is white).
float cloud_mask(vec3 direction, float time, uint seed, float coverage, float scale, float detail, float variance,
                 float speed) {
    if (!(coverage > 0.0)) return 0.0;
    vec3 d = normalize_direction(direction);
    float rounded = floor(detail + 0.5);
    int octaves = clamp(int(rounded), 1, 8);
    float phase = speed * time;
    float x = d.x * scale;
    float y = d.y * scale;
    float z = d.z * scale;
    float variation = fbm(x * 2.7 - phase * 0.31, y * 2.7, z * 2.7 + phase, seed ^ 0x68BC21EBu, max(octaves - 1, 1));
    float base = fbm(x + phase, y + phase * 0.17, z - phase * 0.73, seed, octaves);
    float n = clamp01(base + (variation - 0.5) * variance * 0.45);
    float h = 1.0 - coverage;
    return smooth01(clamp01((n - (h - 0.25)) / 0.5));
}

uint seed_of() { return floatBitsToUint(seed_speed_drift.x); }

// Sky of one direction with the live settings: rgb (0..1 before bytes) and daylight.
vec4 sample_sky(vec3 direction, float time, float coverage) {
    vec3 d = normalize_direction(direction);
    float tod = native_sky_parameters0.x;
    float hour = tod - floor(tod / 24.0) * 24.0;
    float rise = smooth01(clamp01((hour - 5.0) * 0.5));
    float set = smooth01(clamp01((hour - 17.0) * 0.5));
    float day = clamp01((1.0 - set) * rise);
    int mode = int(native_sky_parameters0.w);
    float scale = 1.0;
    vec3 night_colour = vec3(0.008, 0.015, 0.045);
    if (mode == 1) {
        scale = 0.75;
    } else if (mode == 2) {
        scale = 0.25;
        night_colour = vec3(0.035, 0.045, 0.11);
    } else if (mode == 3) {
        scale = 0.0;
    } else if (mode == 4) {
        scale = 0.0;
        night_colour = vec3(0.003, 0.004, 0.012);
    } else if (mode == 5) {
        scale = 0.5;
        night_colour = vec3(0.025, 0.006, 0.055);
    }
    float daylight = scale * day;
    float night = 1.0 - daylight;
    float base = clamp01(d.y * 0.5 + 0.5);
    float gradient_power = native_sky_parameters0.z * 1.5 + 0.65;
    float t = base > 0.0 ? pow(base, gradient_power) : 0.0;
    float r = (0.08 * t + 0.58 * (1.0 - t)) * daylight + night_colour.r * night;
    float g = (0.32 * t + 0.76 * (1.0 - t)) * daylight + night_colour.g * night;
    float b = (0.78 * t + 1.0 * (1.0 - t)) * daylight + night_colour.b * night;

    // Terms weighted by a zero daylight or night add exactly 0: skipped.
    if (daylight != 0.0) {
        float c = dot3(d, SUN_DIRECTION);
        float disc = smooth01(clamp01((c - SUN_COS_RHO) / SUN_DISC_SPAN));
        float glow_s = smooth01(clamp01((c - SUN_COS_GLOW) / SUN_GLOW_SPAN));
        float sun = glow_s * glow_s * 0.18 + disc;
        r += 1.0 * sun * 2.0 * daylight;
        g += 0.92 * sun * 2.0 * daylight;
        b += 0.72 * sun * 2.0 * daylight;
    }
    if (night != 0.0) {
        float c = dot3(d, MOON_DIRECTION);
        float disc = smooth01(clamp01((c - MOON_COS_RHO) / MOON_DISC_SPAN));
        float glow_s = smooth01(clamp01((c - MOON_COS_GLOW) / MOON_GLOW_SPAN));
        float moon = glow_s * glow_s * 0.12 + disc;
        r += 0.68 * moon * 0.8 * night;
        g += 0.78 * moon * 0.8 * night;
        b += 1.0 * moon * 0.8 * night;
        vec4 stars = star_field(d, time, seed_of(), star_parameters.x, star_parameters.y, star_parameters.z,
                                star_parameters.w);
        r += stars.r * night;
        g += stars.g * night;
        b += stars.b * night;
    }

    float mask = cloud_mask(d, time, seed_of(), coverage, cloud_parameters.y, cloud_parameters.z, cloud_parameters.w,
                            seed_speed_drift.y);
    float light = daylight * 0.85 + 0.15;
    float a = (daylight * 0.35 + 0.65) * mask;
    r = 1.0 * light * a + r * (1.0 - a);
    g = 1.0 * light * a + g * (1.0 - a);
    b = 1.0 * light * a + b * (1.0 - a);
    float exposure = native_sky_parameters0.y;
    return vec4(clamp01(exposure * r), clamp01(exposure * g), clamp01(exposure * b), daylight);
}

// The procedural sky of a (rotated) direction in bytes, clouds on the dome when it is on.
vec3 sky_bytes(vec3 dir, float time) {
    bool dome_on = native_sky_parameters2.z > 0.5;
    float coverage = cloud_parameters.x;
    vec4 s = sample_sky(dir, time, dome_on ? 0.0 : coverage);
    vec3 colour = s.rgb;
    if (dome_on && coverage > 0.0) {
        float parallax = camera_position_radius.w;
        vec3 origin = vec3(camera_position_radius.x * parallax, camera_position_radius.y * parallax,
                           camera_position_radius.z * parallax);
        float radius = native_sky_parameters2.w;
        float origin_term = dot3(origin, origin) - radius * radius;
        float bb = dot3(origin, dir);
        float disc = bb * bb - origin_term;
        if (disc >= 0.0) {
            float hit = sqrt(disc) - bb;
            vec3 h = vec3(origin.x + dir.x * hit, origin.y + dir.y * hit, origin.z + dir.z * hit);
            float hl = sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
            vec3 d2 = hl > 1e-5 ? vec3(h.x / hl, h.y / hl, h.z / hl) : dir;
            float mask = cloud_mask(d2, time, seed_of(), coverage, cloud_parameters.y, cloud_parameters.z,
                                    cloud_parameters.w, seed_speed_drift.y);
            float light = s.a * 0.85 + 0.15;
            float a = (s.a * 0.35 + 0.65) * mask;
            float lit = 1.0 * light * native_sky_parameters0.y * a;
            colour = vec3(lit + s.r * (1.0 - a), lit + s.g * (1.0 - a), lit + s.b * (1.0 - a));
        }
    }
    return vec3(channel_byte(colour.r * 255.0), channel_byte(colour.g * 255.0), channel_byte(colour.b * 255.0));
}

// The world direction of the view ray of the pixel (x, y), turned by the sky rotation. Large
// frames are shaded once per 2 x 2 block, at its top-left pixel.
vec3 view_direction(vec2 pixel) {
    float step = native_sky_parameters1.z;
    vec2 origin = floor(pixel / step) * step;
    float sx = (origin.x + 0.5) * 2.0 / dimensions_time_kind.x - 1.0;
    float sy = 1.0 - (origin.y + 0.5) * 2.0 / dimensions_time_kind.y;
    vec3 forward = camera_forward_half_width.xyz;
    vec3 right = camera_right_half_height.xyz;
    vec3 up = camera_up_rotation.xyz;
    float a = sx * camera_forward_half_width.w;
    float b = sy * camera_right_half_height.w;
    vec3 v = vec3(right.x * a + forward.x + up.x * b, right.y * a + forward.y + up.y * b,
                  right.z * a + forward.z + up.z * b);
    float len = sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    vec3 ray = len > 1e-5 ? vec3(v.x / len, v.y / len, v.z / len) : forward;
    float c = native_sky_parameters1.x;
    float s = native_sky_parameters1.y;
    return vec3(ray.x * c + ray.z * s, ray.y * c + ray.y * (1.0 - c), ray.z * c - ray.x * s);
}

// A layer position (a, b) as a sky direction: top row up, middle row on the horizon.
vec3 layer_direction(float a, float b) {
    // The CPU's NaN angle ends in the fallback direction; floats of 2^23 and more are whole
    // numbers (the compiled fraction of such values is not to be trusted).
    if (!finite(a)) return vec3(0.0, 0.0, 1.0);
    float fraction = abs(a) < 8388608.0 ? a - floor(a) : 0.0;
    float lambda = (fraction - 0.5) * TWO_PI;
    float phi = (0.5 - clamp01(b)) * PI;
    float cp = cos(phi);
    return normalize_direction(vec3(sin(lambda) * cp, sin(phi), cos(lambda) * cp));
}

float meteor_unit(uint x) { return float(lowbias32(x) & 0xFFFFFFu) * 5.9604644775390625e-08; }

// Straight-alpha "over" of the bytes onto a transparent pixel, as the CPU layer buffer takes it.
vec4 over_transparent(vec3 colour, float coverage) {
    float a8 = channel_byte(coverage * 255.0);
    if (a8 == 0.0) return vec4(0.0);
    float sa = a8 / 255.0;
    float oa = 0.0 * (1.0 - sa) + sa;
    vec3 bytes = vec3(channel_byte(colour.r * 255.0), channel_byte(colour.g * 255.0), channel_byte(colour.b * 255.0));
    vec3 c = vec3(channel_byte((bytes.r * sa) / oa), channel_byte((bytes.g * sa) / oa), channel_byte((bytes.b * sa) / oa));
    return vec4(c, channel_byte(oa * 255.0)) / 255.0;
}

vec4 effect_colour(int kind, vec2 pixel) {
    float width = dimensions_time_kind.x;
    float height = dimensions_time_kind.y;
    float t = dimensions_time_kind.z;
    float nx = pixel.x / width;
    float ny = pixel.y / height;
    uint seed = seed_of();
    float speed = seed_speed_drift.y;
    float drift_x = seed_speed_drift.z;
    float drift_y = seed_speed_drift.w;
    float r = 0.0;
    float g = 0.0;
    float b = 0.0;
    float c = 0.0;
    if (kind == 0) {
        float dy = clamp(ny + t * drift_y, 0.0, 1.0);
        vec4 s = star_field(layer_direction(nx + t * drift_x, dy), t, seed, star_parameters.x, star_parameters.y,
                            star_parameters.z, star_parameters.w);
        r = s.r;
        g = s.g;
        b = s.b;
        c = s.a;
    } else if (kind == 5) {
        float exposure = glow_parameters.w;
        for (int i = 0; i < 8; ++i) {
            float fi = float(i);
            vec4 s = star_field(layer_direction(nx - exposure * fi * 0.125, ny), t, seed, star_parameters.x,
                                star_parameters.y, star_parameters.z, star_parameters.w);
            r += s.r * 0.125;
            g += s.g * 0.125;
            b += s.b * 0.125;
            c = max(c, (1.0 - fi / 10.0) * s.a);
        }
    } else if (kind == 1) {
        int count = clamp(int(alpha_count.y), 1, 64);
        float pace = max(abs(speed), 0.01) * t;
        // A NaN speed or time puts every head at NaN on the CPU: nothing is drawn.
        int drawn = isnan(speed) || isnan(pace) ? 0 : count;
        for (int m = 0; m < 64; ++m) {
            if (m >= drawn) break;
            uint um = uint(m);
            float start = meteor_unit(seed + 17u * um);
            float base = meteor_unit(seed + 31u * um) * 0.84 + 0.08;
            float angle = meteor_unit(seed + 43u * um) * 0.84 - 0.42;
            float rate = meteor_unit(seed + 59u * um) * 1.15 + 0.55;
            float len = meteor_unit(seed + 71u * um) * 0.18 + 0.12;
            float x = rate * pace * 0.12 + start;
            float phase = fmod_c(x, 1.0);
            float ca = cos(angle);
            float sa = sin(angle);
            float head_x = ca * phase * 1.5 - 0.25;
            float head_y = base + sa * phase * 1.5;
            float dx = nx - head_x;
            float dy = ny - head_y;
            float behind = -(dx * ca + dy * sa);
            float across = abs(dy * ca - dx * sa);
            float v = clamp01(1.0 - across / 0.006) * clamp01(1.0 - behind / len);
            if (behind >= 0.0) c = max(c, v);
        }
        r = c;
        g = 0.78 * c;
        b = 0.52 * c;
    } else if (kind == 2) {
        float dy = clamp(ny + t * drift_y, 0.0, 1.0);
        vec3 d = layer_direction(nx + t * drift_x, dy);
        float m = cloud_mask(d, t * 0.35, seed, cloud_parameters.x, cloud_parameters.y, cloud_parameters.z,
                             cloud_parameters.w, speed);
        float w = sin_c(d.z * 3.0 + d.x * 5.0 + t * 0.08) * 0.5 + 0.5;
        c = m * 0.85;
        r = (w * 0.55 + 0.25) * m;
        g = ((1.0 - w) * 0.32 + 0.08) * m;
        b = ((1.0 - w) * 0.5 + 0.45) * m;
    } else {
        float g0 = clamp01(1.0 - hypot2(nx - glow_parameters.x, ny - glow_parameters.y) / glow_parameters.z);
        c = g0 * g0;
        r = c;
        g = 0.72 * c;
        b = 0.35 * c;
    }
    return over_transparent(vec3(r, g, b), c * alpha_count.x);
}

void main() {
    vec2 pixel = gl_FragCoord.xy;
#ifdef CELESTIAL_KIND
    const int kind = CELESTIAL_KIND;
#else
    int kind = int(dimensions_time_kind.w);
#endif
    float t = dimensions_time_kind.z;
    if (kind == 4) {
        out_colour = vec4(sky_bytes(view_direction(pixel), t) / 255.0, 1.0);
    } else if (kind == 6) {
        float v = pixel.y / dimensions_time_kind.y;
        float u = pixel.x / dimensions_time_kind.x;
        float latitude = (0.5 - clamp01(v)) * PI;
        float longitude = (u - floor(u) - 0.5) * 2.0 * PI;
        vec3 d = normalize_direction(vec3(sin(longitude) * cos(latitude), sin(latitude), cos(longitude) * cos(latitude)));
        out_colour = vec4(sky_bytes(d, t) / 255.0, 1.0);
    } else if (kind == 7) {
        vec2 uv = equirect_uv(view_direction(pixel));
        out_colour = vec4(texture(panorama, uv).rgb, 1.0);
    } else {
        out_colour = effect_colour(kind, pixel);
    }
}
)";

// Puts the shader text together in the order GLSL demands: the version line first, then the
// macros, then the functions that use them. A negative fixed_kind leaves CELESTIAL_KIND undefined,
// so main reads the kind from dimensions_time_kind.w; zero or more makes the kind a compile-time
// constant.
std::string build_source(int fixed_kind) {
    // The macros come from sanitised default parameters, not from a scene or layer. Sun, moon and
    // galactic band therefore look the same in every draw, and changing them means building new
    // source text, not filling another constant.
    const engine::celestial::params defaults = engine::celestial::sanitize_params(engine::celestial::params{});
    // Turns a disc size into cosine thresholds. The shader compares them with the dot product of
    // view and sun direction, which spares it an inverse cosine per pixel.
    const engine::celestial::disc_shape sun = engine::celestial::disc_shape_of(defaults.sun_size);
    const engine::celestial::disc_shape moon = engine::celestial::disc_shape_of(defaults.moon_size);
    std::string s = "#version 450 core\n";
    // Zero is a valid kind (the star field), so the test must be >= 0 and not a plain truth test.
    if (fixed_kind >= 0) s += fmt::format("#define CELESTIAL_KIND {}\n", fixed_kind);
    s += fmt::format("#define GALACTIC_AXIS {}\n", glsl_vec3(defaults.galactic_axis));
    // Width of the Gaussian across the band, measured as the dot product with the axis: a
    // direction whose dot product equals the width gets exp(-0.5), about 0.61 of the peak. The
    // shader divides by its square.
    s += fmt::format("#define GALACTIC_WIDTH {}\n", glsl_float(defaults.galactic_width));
    s += fmt::format("#define SUN_DIRECTION {}\n", glsl_vec3(defaults.sun_direction));
    s += fmt::format("#define MOON_DIRECTION {}\n", glsl_vec3(defaults.moon_direction));
    // Each pair is a start cosine and the span over which brightness climbs from 0 to 1. With c
    // the cosine to the sun, c = cos_rho gives 0, half a span further gives smooth01(0.5) = 0.5,
    // and a full span or more gives 1. The wider glow works the same way, then is squared and
    // scaled by 0.18 before the disc is added.
    s += fmt::format(
        "#define SUN_COS_RHO {}\n#define SUN_DISC_SPAN {}\n#define SUN_COS_GLOW {}\n#define SUN_GLOW_SPAN {}\n",
        glsl_float(sun.cos_rho), glsl_float(sun.disc_span), glsl_float(sun.cos_glow), glsl_float(sun.glow_span));
    s += fmt::format(
        "#define MOON_COS_RHO {}\n#define MOON_DISC_SPAN {}\n#define MOON_COS_GLOW {}\n#define MOON_GLOW_SPAN {}\n",
        glsl_float(moon.cos_rho), glsl_float(moon.disc_span), glsl_float(moon.cos_glow), glsl_float(moon.glow_span));
    // Has to come before the body, which calls lowbias32, finite, sin_c, fmod_c and channel_byte
    // without defining them, and GLSL needs a function declared before its first use.
    s += gpu_effect_glsl_helpers();
    s += shader_body;
    return s;
}

}  // namespace

// The text for any kind, chosen at draw time by the constants. The returned pointer belongs to the
// function and must not be freed.
const char* gpu_celestial_pixel_source() {
    // A function-local static is built on the first call, and C++ makes other threads wait for
    // that to finish. Returning c_str() of a plain local would leave a dangling pointer.
    static const std::string source = build_source(-1);
    return source.c_str();
}

// Its uniform block is the same as in the general source, so fill_celestial_sky_constants serves
// both. The kind stored in the block is ignored here, since main takes CELESTIAL_KIND instead.
const char* gpu_celestial_panorama_pixel_source() {
    static const std::string source = build_source(celestial_sky_panorama);
    return source.c_str();
}

// Fills the rows for kinds drawn by effect_colour. Every row is written whatever the kind, apart
// from the camera and native sky rows, which stay zero because effect_colour does not read them.
void fill_celestial_effect_constants(celestial_constants& constants,
                                     const engine::playback::procedural_effect_context& context, std::int32_t kind) {
    // Clears whatever an earlier draw left in the block, so rows not set below hold zeros and
    // equal inputs give equal bytes.
    std::memset(&constants, 0, sizeof constants);
    // Stands in for a missing layer, so that each lookup below falls back to its default. It is
    // static because params is a reference and needs an object that outlives the expression.
    static const engine::parameter_list no_parameters;
    const engine::parameter_list& params = context.layer != nullptr ? context.layer->params : no_parameters;
    // A missing target gives a size of 0. The shader divides pixel positions by the size, so a
    // block used for drawing needs a real target.
    const int width = context.target != nullptr ? context.target->width : 0;
    const int height = context.target != nullptr ? context.target->height : 0;

    // The record the CPU effect samples with, through the same sanitising.
    const engine::celestial::params p =
        engine::playback::celestial_effect_params(params, context.seed, kind == celestial_nebula);
    // Both records are kept on purpose: s supplies the ranges that the star and cloud code
    // expects, while p still holds the raw seed and speed needed below.
    const engine::celestial::params s = engine::celestial::sanitize_params(p);
    const float meteor_speed = p.cloud_speed;  // the meteors read it before sanitising

    // The kind travels as a float and is turned back with int(), which is exact for such small
    // whole numbers. Time is narrowed from its source type to float, so very large times move in
    // coarser steps.
    set_gpu_row(constants.rows[dimensions_time_kind], static_cast<float>(width), static_cast<float>(height),
                static_cast<float>(context.time), static_cast<float>(kind));
    // The speed slot has two sources. Meteors take the raw speed, because the shader applies its
    // own rule, max(abs(speed), 0.01): -2 runs like 2, 0 still creeps at 0.01, and NaN draws
    // nothing. Drift is in picture widths and heights per unit of time, so a drift_x of 0.05 at
    // time 10 shifts the star field or nebula by half a width. Sideways it wraps round; vertically
    // it stops at the edge.
    set_gpu_row(constants.rows[seed_speed_drift], seed_bits(p.star_seed),
                kind == celestial_meteor_shower ? meteor_speed : s.cloud_speed,
                parameter_float(params, "effect_drift_x", 0.0f), parameter_float(params, "effect_drift_y", 0.0f));
    // Density sets the share of the 256 x 128 sky cells that hold a star: a cell is lit when its
    // hash exceeds 1 - density * 0.075, so density 1 lights about 7.5 percent. A galactic
    // intensity of 0 lets the shader skip the five-octave dust noise.
    set_gpu_row(constants.rows[star_parameters], s.star_density, s.star_intensity, s.star_twinkle,
                s.galactic_intensity);
    // Coverage moves the noise threshold. At 0.5, noise up to 0.25 is clear sky, 0.5 gives a mask
    // of 0.5, and 0.75 or more is full cloud. Detail is rounded to 1 to 8 noise octaves, and
    // coverage 0 returns before any noise is computed.
    set_gpu_row(constants.rows[cloud_parameters], s.cloud_coverage, s.cloud_scale, s.cloud_detail, s.cloud_variance);
    // Centre and radius are fractions of the picture, and the floor of 0.01 keeps the shader from
    // dividing by zero. With radius 0.22, a point 0.11 away gets (1 - 0.5) squared = 0.25.
    // Exposure is the length of star trails in picture widths: eight samples sit exposure / 8
    // apart, so at 0.18 the last one is 0.1575 away.
    set_gpu_row(constants.rows[glow_parameters], parameter_float(params, "effect_center_x", 0.5f),
                parameter_float(params, "effect_center_y", 0.5f),
                std::max(parameter_float(params, "effect_radius", 0.22f), 0.01f),
                std::clamp(parameter_float(params, "effect_exposure", 0.18f), 0.0f, 1.0f));
    // The upper limit equals the fixed bound of the shader's meteor loop, so raising it here alone
    // would add no meteors. At least one is drawn even when the parameter is 0 or negative.
    const std::int32_t count = std::clamp(parameter_int(params, "effect_count", 8), 1, 64);
    // Alpha scales coverage just before it is cut to a byte and leaves the colour alone, as
    // straight alpha needs.
    set_gpu_row(constants.rows[alpha_count], std::clamp(parameter_float(params, "effect_alpha", 1.0f), 0.0f, 1.0f),
                static_cast<float>(count), 0.0f, 0.0f);
}

// Fills the rows for the live sky, the panorama and the cached view. The panorama takes its
// directions straight from the picture position and ignores the view basis and sky rotation; the
// cached view applies both when it looks the panorama up. Turning the camera or the sky therefore
// needs no new panorama, but camera position enters the panorama itself when the cloud dome is on
// with parallax above 0.
void fill_celestial_sky_constants(celestial_constants& constants, const renderer::camera& camera,
                                  const engine::scene_settings& settings, double time, int width, int height,
                                  std::int32_t kind) {
    // Leaves the glow and alpha_count rows at zero, which no sky branch reads.
    std::memset(&constants, 0, sizeof constants);
    const engine::celestial::params p = engine::playback::celestial_params_from_scene_settings(settings);
    const engine::playback::sky_view_basis basis = engine::playback::make_sky_view_basis(camera);
    // Tangents depend on the size as well as the field of view, so width and height must be those
    // of the picture being drawn, or the sky is stretched.
    const engine::playback::sky_view_tangents tangents =
        engine::playback::make_sky_view_tangents(camera.fov, width, height);
    const float rotation = settings.sky_rotation_degrees * 3.14159265f / 180.0f;
    // Turning about the y axis leaves the height of a ray as it was, so the horizon stays level
    // and only the heading changes.
    const engine::playback::axis_rotation turn = engine::playback::axis_rotation_of({0.0f, 1.0f, 0.0f}, rotation);
    // Limits the factor to 0..1: 1.5 becomes 1 and -0.2 becomes 0. NaN fails the first comparison
    // and also ends at 0, which std::clamp would not do.
    const float parallax = settings.sky_cloud_dome_parallax > 0.0f
                               ? (settings.sky_cloud_dome_parallax < 1.0f ? settings.sky_cloud_dome_parallax : 1.0f)
                               : 0.0f;
    // The CPU shades large frames once per 2 x 2 block.
    const bool blocks = kind != celestial_sky_panorama && static_cast<std::int64_t>(width) * height >= 180000;

    set_gpu_row(constants.rows[dimensions_time_kind], static_cast<float>(width), static_cast<float>(height),
                static_cast<float>(time), static_cast<float>(kind));
    // The same seed and speed feed stars and clouds. Drift stays 0 because sky kinds take their
    // directions from the camera or the panorama grid, not from a drifting layer.
    set_gpu_row(constants.rows[seed_speed_drift], seed_bits(p.star_seed), p.cloud_speed, 0.0f, 0.0f);
    set_gpu_row(constants.rows[star_parameters], p.star_density, p.star_intensity, p.star_twinkle,
                p.galactic_intensity);
    set_gpu_row(constants.rows[cloud_parameters], p.cloud_coverage, p.cloud_scale, p.cloud_detail, p.cloud_variance);
    // The shader scales its -1..1 screen position by the tangents and adds the result to forward.
    // The centre of the view looks exactly along forward, and a ray too short to normalise falls
    // back to it.
    set_gpu_row(constants.rows[camera_forward_half_width], basis.forward.x, basis.forward.y, basis.forward.z,
                tangents.horizontal);
    // The vertical tangent multiplies a position that is +1 at pixel row 0, so the shader takes
    // row 0 as the top of the picture.
    set_gpu_row(constants.rows[camera_right_half_height], basis.right.x, basis.right.y, basis.right.z,
                tangents.vertical);
    set_gpu_row(constants.rows[camera_up_rotation], basis.up.x, basis.up.y, basis.up.z, rotation);
    // The shader multiplies position by parallax to get the eye point inside the cloud dome. At 0
    // the eye stays at the centre and clouds do not shift as the camera moves. With parallax 1,
    // radius 100 and the camera at x = 50, looking straight up meets the dome at (50, 86.6, 0). An
    // eye outside the dome whose ray line misses it sees no clouds.
    set_gpu_row(constants.rows[camera_position_radius], camera.position.x, camera.position.y, camera.position.z,
                parallax);
    // The hour wraps at 24, so 26 means 2. Daylight climbs from 5 to 7 and falls from 17 to 19:
    // hour 6 gives smooth01(0.5) = 0.5 before the mode scales it. Haze bends the vertical gradient
    // through the power haze * 1.5 + 0.65, and exposure multiplies the finished colour.
    set_gpu_row(constants.rows[native_sky_parameters0], p.time_of_day, p.exposure, p.haze, static_cast<float>(p.mode));
    // The third value is the block size that view_direction snaps to: at 2, pixels centred on x =
    // 4.5 and 5.5 both use 4. A frame of 600 x 300 is just large enough for blocks and 599 x 300
    // is not; the product is taken in 64 bits so that it cannot overflow an int. The panorama
    // keeps full detail, but a large cached view is read in blocks too.
    set_gpu_row(constants.rows[native_sky_parameters1], turn.c, turn.s, blocks ? 2.0f : 1.0f, 0.0f);
    // With the dome on, sample_sky is given coverage 0 and sky_bytes lays the clouds over its
    // result, so they are not drawn twice. fmax keeps the radius at 1 or more and turns a NaN into
    // 1, which std::max would not do for a NaN first argument.
    set_gpu_row(constants.rows[native_sky_parameters2], p.cloud_detail, p.cloud_variance,
                settings.sky_cloud_dome_enabled ? 1.0f : 0.0f, std::fmax(settings.sky_cloud_dome_radius, 1.0f));
}

}  // namespace velmar::gamedev::runtime
