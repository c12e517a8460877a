/*
 * Returns fixed pieces of GLSL that are joined into complete shader sources by plain string
 * concatenation. The version line has to come first, since GLSL allows nothing but white space and
 * comments before it; the two function blocks can follow in either order because neither calls the
 * other.
 */
#include "platform/gpu/gpu_shader_common.h"

namespace velmar::gamedev::runtime {

const char* gpu_glsl_header() {
    return "#version 450 core\n";
}

const char* gpu_glsl_transform() {
    return R"(
vec3 rotate_xyz(vec3 v, vec3 angles) {
    vec3 c = cos(angles);
    vec3 s = sin(angles);
    vec3 a = vec3(v.x, v.y * c.x - v.z * s.x, v.y * s.x + v.z * c.x);
    vec3 b = vec3(a.x * c.y - a.z * s.y, a.y, a.z * c.y + a.x * s.y);
    return vec3(b.x * c.z - b.y * s.z, b.x * s.z + b.y * c.z, b.z);
}
vec3 object_to_world(vec3 p, vec3 position, vec3 rotation, vec3 scale) {
    return rotate_xyz(p * scale, rotation) + position;
}
)";
}

// wrap01 turns 1.25 into 0.25 and -0.25 into 0.75, and NaN or infinity into 0. sample_wrap scales
// that by size - 1: in a 4-texel row, u = 0.5 gives x = 1.5, an even mix of texels 1 and 2.
// channel_byte yields 0 for NaN because the comparison with 0 fails.
const char* gpu_glsl_bytes() {
    return R"(
float channel_byte(float v) {
    return v > 0.0 ? (v >= 255.0 ? 255.0 : floor(v)) : 0.0;
}
vec3 channel_bytes(vec3 v) {
    return vec3(channel_byte(v.x), channel_byte(v.y), channel_byte(v.z));
}
float wrap01(float t) {
    if (isnan(t) || isinf(t)) return 0.0;
    float f = t - floor(t);
    return f < 0.0 ? f + 1.0 : f;
}
vec3 texel_bytes(sampler2D image, ivec2 at) {
    return round(texelFetch(image, at, 0).rgb * 255.0);
}
// Wrapped bilinear sample in bytes, texel centres of the first and last column at u = 0
// and u -> 1.
vec3 sample_wrap(sampler2D image, vec2 uv) {
    ivec2 size = textureSize(image, 0);
    float x = float(size.x - 1) * wrap01(uv.x);
    float y = float(size.y - 1) * wrap01(uv.y);
    int x0 = min(int(floor(x)), size.x - 1);
    int y0 = min(int(floor(y)), size.y - 1);
    int x1 = (x0 + 1) % size.x;
    int y1 = (y0 + 1) % size.y;
    float tx = x - float(x0);
    float ty = y - float(y0);
    float sx = 1.0 - tx;
    float sy = 1.0 - ty;
    vec3 value = texel_bytes(image, ivec2(x0, y0)) * sx * sy + texel_bytes(image, ivec2(x1, y0)) * tx * sy +
                 texel_bytes(image, ivec2(x0, y1)) * sx * ty + texel_bytes(image, ivec2(x1, y1)) * tx * ty;
    return channel_bytes(value);
}
)";
}

}  // namespace velmar::gamedev::runtime
