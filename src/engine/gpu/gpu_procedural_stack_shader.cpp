/*
 * Draws five procedural images (rings, flares, solid cubes, wired cubes and blobs) with one
 * fragment shader that reads its data from a single storage buffer, and fills that buffer on the
 * CPU. pack_procedural_stack clears the fixed block, writes the common header and hands over to
 * the packer of the requested kind. Flares and cubes also go through a tile binning step that
 * appends per-tile index lists to a float tail, while blobs use a distance grid as their tail.
 * stage_procedural_stack must run afterwards: it joins block and tail into the bytes to upload.
 * The layouts written here and read in the GLSL have to change together.
 */
#include "engine/gpu/gpu_procedural_stack_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/effects/cube_stream.h"
#include "engine/effects/effect_mesh_primitives.h"
#include "engine/effects/flare_particle_field.h"
#include "engine/effects/flare_spot.h"

namespace velmar::gamedev::runtime {

namespace {

namespace pb = engine::playback;

// Follows the CPU renderers step for step: same placement (done on the CPU
// side), same blend order, same truncations. `precise` keeps the compiler from
// fusing what the CPU computes without fused multiply-adds.
const char* const stack_source = R"GLSL(#version 450
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 out_colour;

// The 17120-byte block, then the kind's extra floats (flare gains and
// reciprocal radii, or the 3D blobs' distance grid).
layout(std430, binding = 0) readonly buffer ProceduralStack {
    vec4 dimensions_time_kind;
    vec4 parameters[6];
    vec4 path[3];
    vec4 color[3];
    vec4 light_parameters;
    vec4 blob_spheres[32];
    vec4 flare_particles[1024];
    float tail[];
};

layout(binding = 0) uniform sampler2D path_texture_1;
layout(binding = 1) uniform sampler2D path_texture_2;
layout(binding = 2) uniform sampler2D path_texture_3;
layout(binding = 3) uniform sampler2D environment_texture;

// Clamped to 0..255 and truncated; NaN gives 0.
float channel_byte(float v) { return v > 0.0 ? (v >= 255.0 ? 255.0 : floor(v)) : 0.0; }

float block_float(int i) { return flare_particles[i >> 2][i & 3]; }

// ---- rings ----------------------------------------------------------------
vec4 rings(float x, float y) {
    precise float W = dimensions_time_kind.x;
    precise float H = dimensions_time_kind.y;
    float speed = parameters[0].x;
    float frequency = parameters[0].y;
    float spokes = parameters[0].z;
    float intensity = parameters[0].w;
    precise float t = dimensions_time_kind.z * 2.0 * speed;
    precise float cx = W * 0.5;
    precise float cy = H * 0.5;
    float nx = max(cx, 1.0);
    float ny = max(cy, 1.0);
    precise float red = 0.0;
    precise float green = 0.0;
    precise float blue = 0.0;
    for (int j = 0; j < 2; ++j) {
        precise float py = y + 0.25 + 0.5 * float(j);
        precise float dy = (py - cy) / ny;
        for (int i = 0; i < 2; ++i) {
            precise float px = x + 0.25 + 0.5 * float(i);
            precise float dx = (px - cx) / nx;
            precise float r = sqrt(dx * dx + dy * dy);
            float theta = atan(dy, dx);
            red += ((sin(r * frequency - 3.0 * t) * 0.5 + 0.5) * 200.0 + 35.0) * intensity;
            green += ((sin(theta * spokes + t) * 0.5 + 0.5) * 120.0 + 25.0) * intensity;
            blue += ((1.0 - r) * 150.0 + 90.0) * intensity;
        }
    }
    return vec4(channel_byte(red * 0.25), channel_byte(green * 0.25), channel_byte(blue * 0.25), 255.0);
}

// ---- tiles ---------------------------------------------------------------
// Flares and cubes are binned: parameters[1] = (tile side, tiles across, table
// offset in the tail); each tile has (list offset, list length) there, its
// list the indices, in drawing order, of what may touch it. Returns the list
// of the pixel's tile (offset, length at most n).
ivec2 tile_list(float x, float y, int n) {
    int side = max(int(parameters[1].x), 1);
    int tiles_x = int(parameters[1].y);
    int entry = int(parameters[1].z) + 2 * ((int(y) / side) * tiles_x + int(x) / side);
    return ivec2(int(tail[entry]), min(int(tail[entry + 1]), n));
}

// ---- flare particles -------------------------------------------------------
// flare_particles[i] = (x, y, radius, peak opacity); tail[2i] = colour gain,
// tail[2i + 1] = 1 / max(radius, 1). A negative radius marks a spot that is
// not drawn.
vec4 flares(float x, float y) {
    int n = clamp(int(parameters[0].x), 0, 1024);
    if (n == 0) return vec4(0.0);
    ivec2 list = tile_list(x, y, n);
    vec3 colour = parameters[4].xyz;
    precise vec4 d = vec4(0.0);
    for (int e = 0; e < list.y; ++e) {
        int i = int(tail[list.x + e]);
        vec4 p = flare_particles[i];
        float radius = p.z;
        if (!(radius >= 0.0)) continue;
        if (!(x >= floor(p.x - radius) && x <= ceil(p.x + radius))) continue;
        if (!(y >= floor(p.y - radius) && y <= ceil(p.y + radius))) continue;
        precise float k = tail[2 * i + 1];
        precise float dy = (y - p.y) * k;
        precise float dx = (x - p.x) * k;
        precise float q = dx * dx + dy * dy;
        if (q > 1.0) continue;
        precise float weight = (1.0 - sqrt(q)) * (1.0 - q) * p.w;
        if (!(weight > 0.0)) continue;
        precise float a = weight > 1.0 ? 1.0 : weight;
        precise float da = d.a / 255.0;
        precise float oa = (1.0 - a) * da + a;
        if (!(oa > 0.0)) continue;
        precise vec3 c = colour * tail[2 * i];
        d.r = channel_byte((d.r * da + a * c.r) / oa);
        d.g = channel_byte((d.g * da + a * c.g) / oa);
        d.b = channel_byte((d.b * da + a * c.b) / oa);
        d.a = channel_byte(oa * 255.0);
    }
    return d;
}

// ---- solid cubes -----------------------------------------------------------
// Cube c takes floats 40c.. of the particle array: eight screen corners
// (x, y, depth), twelve face colours (r + 256 g + 65536 b, negative: not
// drawn), then its screen box (min x, min y, max x, max y). Cubes are binned
// into tiles.
const ivec3 cube_faces[12] = ivec3[12](ivec3(0, 1, 2), ivec3(0, 2, 3), ivec3(4, 6, 5), ivec3(4, 7, 6),
                                       ivec3(0, 4, 5), ivec3(0, 5, 1), ivec3(3, 2, 6), ivec3(3, 6, 7),
                                       ivec3(0, 3, 7), ivec3(0, 7, 4), ivec3(1, 5, 6), ivec3(1, 6, 2));

vec3 cube_corner(int base, int k) {
    return vec3(block_float(base + 3 * k), block_float(base + 3 * k + 1), block_float(base + 3 * k + 2));
}

// One span of the scanline walk: the pixel column between the two edge
// points, depth interpolated along the span; nearer (strictly) wins.
void cube_span(vec2 on_long, vec2 on_short, float fj, float face_colour, inout float best, inout float chosen) {
    vec2 left = on_long;
    vec2 right = on_short;
    if (on_short.x < on_long.x) {
        left = on_short;
        right = on_long;
    }
    if (!(fj >= left.x && fj <= right.x)) return;
    precise float st = right.x == left.x ? 0.0 : (fj - left.x) / (right.x - left.x);
    precise float z = left.y + (right.y - left.y) * st;
    if (z < best) {
        best = z;
        chosen = face_colour;
    }
}

void cube_triangle(vec3 a, vec3 b, vec3 c, float fi, float fj, float face_colour, inout float best, inout float chosen) {
    vec3 s;
    if (a.y > b.y) { s = a; a = b; b = s; }
    if (a.y > c.y) { s = a; a = c; c = s; }
    if (b.y > c.y) { s = b; b = c; c = s; }
    if (a.y == c.y) return;
    precise float long_dy = c.y - a.y;
    if (fi >= a.y && fi <= b.y) {
        precise float tl = (fi - a.y) / long_dy;
        precise float ts = b.y == a.y ? 0.0 : (fi - a.y) / (b.y - a.y);
        precise vec2 on_long = vec2(a.x + (c.x - a.x) * tl, a.z + (c.z - a.z) * tl);
        precise vec2 on_short = vec2(a.x + (b.x - a.x) * ts, a.z + (b.z - a.z) * ts);
        cube_span(on_long, on_short, fj, face_colour, best, chosen);
    }
    if (fi >= b.y && fi <= c.y) {
        precise float tl = (fi - a.y) / long_dy;
        precise float ts = c.y == b.y ? 0.0 : (fi - b.y) / (c.y - b.y);
        precise vec2 on_long = vec2(a.x + (c.x - a.x) * tl, a.z + (c.z - a.z) * tl);
        precise vec2 on_short = vec2(b.x + (c.x - b.x) * ts, b.z + (c.z - b.z) * ts);
        cube_span(on_long, on_short, fj, face_colour, best, chosen);
    }
}

vec4 solid_cubes(float x, float y) {
    int count = clamp(int(parameters[0].x), 0, 96);
    if (count == 0) return vec4(6.0, 3.0, 12.0, 255.0);
    ivec2 list = tile_list(x, y, count);
    float best = 1000000000.0;
    float chosen = -1.0;
    for (int e = 0; e < list.y; ++e) {
        int c = int(tail[list.x + e]);
        int base = 40 * c;
        vec4 box = flare_particles[10 * c + 9];
        if (x < box.x - 1.0 || x > box.z + 1.0 || y < box.y - 1.0 || y > box.w + 1.0) continue;
        for (int f = 0; f < 12; ++f) {
            float face_colour = block_float(base + 24 + f);
            if (face_colour < 0.0) continue;
            ivec3 face = cube_faces[f];
            cube_triangle(cube_corner(base, face.x), cube_corner(base, face.y), cube_corner(base, face.z), y, x,
                          face_colour, best, chosen);
        }
    }
    if (chosen < 0.0) return vec4(6.0, 3.0, 12.0, 255.0);
    uint u = uint(chosen);
    return vec4(float(u & 255u), float((u >> 8) & 255u), float((u >> 16) & 255u), 255.0);
}

// ---- wired cubes -----------------------------------------------------------
// Cube c takes groups 6c..: eight screen corners (x, y) in four groups, its
// line colour with the mask of finite corners, and its screen box. Cubes are
// binned into tiles.
const ivec2 cube_edges[12] = ivec2[12](ivec2(0, 1), ivec2(1, 2), ivec2(2, 3), ivec2(3, 0), ivec2(4, 5), ivec2(5, 6),
                                       ivec2(6, 7), ivec2(7, 4), ivec2(0, 4), ivec2(1, 5), ivec2(2, 6), ivec2(3, 7));

vec2 wire_corner(int c, int k) {
    vec4 g = flare_particles[6 * c + (k >> 1)];
    return (k & 1) == 0 ? g.xy : g.zw;
}

vec4 wired_cubes(float x, float y) {
    int count = clamp(int(parameters[0].x), 0, 96);
    if (count == 0) return vec4(4.0, 4.0, 12.0, 255.0);
    ivec2 list = tile_list(x, y, count);
    uvec3 result = uvec3(4u, 4u, 12u);
    precise float px = x + 0.5;
    precise float py = y + 0.5;
    for (int e = 0; e < list.y; ++e) {
        int c = int(tail[list.x + e]);
        vec4 box = flare_particles[6 * c + 5];
        if (px < box.x - 1.5 || px > box.z + 1.5 || py < box.y - 1.5 || py > box.w + 1.5) continue;
        vec4 line = flare_particles[6 * c + 4];
        uvec3 colour = uvec3(line.xyz);
        uint finite = uint(line.w);
        for (int e = 0; e < 12; ++e) {
            ivec2 edge = cube_edges[e];
            if (((finite >> uint(edge.x)) & 1u) == 0u || ((finite >> uint(edge.y)) & 1u) == 0u) continue;
            vec2 p0 = wire_corner(c, edge.x);
            vec2 p1 = wire_corner(c, edge.y);
            precise float dx = p1.x - p0.x;
            precise float dy = p1.y - p0.y;
            precise float len2 = dx * dx + dy * dy;
            precise float nx = p0.x;
            precise float ny = p0.y;
            if (len2 > 0.000001) {
                precise float t = ((px - p0.x) * dx + (py - p0.y) * dy) / len2;
                t = t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
                nx = p0.x + t * dx;
                ny = p0.y + t * dy;
            }
            precise float ex = px - nx;
            precise float ey = py - ny;
            precise float coverage = 1.2 - sqrt(ex * ex + ey * ey);
            if (!(coverage > 0.0)) continue;
            if (coverage > 1.0) coverage = 1.0;
            precise float a = coverage * 217.0;
            uint alpha = uint(a < 255.0 ? a : 255.0);
            if (alpha == 0u) continue;
            result = (result * (255u - alpha) + colour * alpha + 127u) / 255u;
        }
    }
    return vec4(vec3(result), 255.0);
}

// ---- 3D blobs --------------------------------------------------------------
// parameters[0] = (spheres, paths, march epsilon, normal step),
// parameters[1] = (fusion, shininess, environment mix, diffuse),
// parameters[2] = (texture rotation, ambient, shadow strength, ray aspect),
// parameters[3] = per texture slot 0 none, 1 sampled, 2 an image without
// pixels (reads white), parameters[4] = grid origin and cell,
// parameters[5] = bound centre and radius, path[0].w = the camera's term of
// the bound test; blob_spheres[i] = centre and radius; tail = the 48^3 grid.
const int grid_side = 48;

float grid_sample(vec3 p) {
    vec4 g = parameters[4];
    const float top = float(grid_side - 1);
    precise float gx = (p.x - g.x) / g.w;
    precise float gy = (p.y - g.y) / g.w;
    precise float gz = (p.z - g.z) / g.w;
    gx = gx > 0.0 ? (gx < top ? gx : top) : 0.0;
    gy = gy > 0.0 ? (gy < top ? gy : top) : 0.0;
    gz = gz > 0.0 ? (gz < top ? gz : top) : 0.0;
    int ix = min(int(gx), grid_side - 2);
    int iy = min(int(gy), grid_side - 2);
    int iz = min(int(gz), grid_side - 2);
    precise float fx = gx - float(ix);
    precise float fy = gy - float(iy);
    precise float fz = gz - float(iz);
    const int sy = grid_side;
    const int sz = grid_side * grid_side;
    int s = iz * sz + iy * sy + ix;
    precise float c00 = tail[s] + (tail[s + 1] - tail[s]) * fx;
    precise float c10 = tail[s + sy] + (tail[s + sy + 1] - tail[s + sy]) * fx;
    precise float c01 = tail[s + sz] + (tail[s + sz + 1] - tail[s + sz]) * fx;
    precise float c11 = tail[s + sz + sy] + (tail[s + sz + sy + 1] - tail[s + sz + sy]) * fx;
    precise float c0 = c00 + (c10 - c00) * fy;
    precise float c1 = c01 + (c11 - c01) * fy;
    return c0 + (c1 - c0) * fz;
}

bool grid_contains(vec3 p) {
    vec4 g = parameters[4];
    precise float extent = float(grid_side - 1) * g.w;
    return !(p.x < g.x || p.y < g.y || p.z < g.z || p.x > g.x + extent || p.y > g.y + extent || p.z > g.z + extent);
}

float length3(vec3 v) {
    precise float l = sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l;
}

vec3 normalized_at_least(vec3 v, float floor_length) {
    float len = length3(v);
    precise vec3 r = v / (len > floor_length ? len : floor_length);
    return r;
}

float dot3(vec3 a, vec3 b) {
    precise float d = a.x * b.x + a.y * b.y + a.z * b.z;
    return d;
}

float soft_shadow(vec3 origin, vec3 direction, float max_distance, float strength) {
    float s = strength > 0.0 ? (strength < 1.0 ? strength : 1.0) : 0.0;
    precise float t = 0.018;
    float res = 1.0;
    for (int step = 0; step < 20 && t < max_distance; ++step) {
        precise vec3 q = origin + direction * t;
        if (!grid_contains(q)) break;
        float d = grid_sample(q);
        if (d < 0.0025) return 1.0 - s;
        precise float r = 12.0 * d / t;
        if (r < res) res = r;
        t += d < 0.012 ? 0.012 : (d > 0.24 ? 0.24 : d);
    }
    float lit = res > 0.0 ? (res < 1.0 ? res : 1.0) : 0.0;
    precise float result = (1.0 - s) + s * lit;
    return result;
}

const float two_pi = 6.2831855;
const float pi = 3.14159265;

float wrap01(float t) {
    if (isinf(t) || isnan(t)) return 0.0;
    precise float f = t - floor(t);
    if (f < 0.0) f += 1.0;
    return f;
}

float longitude_u(vec3 d) {
    precise float u = atan(d.z, d.x) / two_pi + 0.5;
    return u;
}

float latitude_v(vec3 d) {
    float y = d.y > -1.0 ? (d.y < 1.0 ? d.y : 1.0) : -1.0;
    precise float v = 0.5 - asin(y) / pi;
    return v;
}

// Wrapping bilinear read as the CPU's: texel centres of the first and last
// column at u = 0 and u -> 1, the next texel wrapping, bytes truncated.
vec3 bilinear_wrap(sampler2D image, float u, float v) {
    ivec2 size = textureSize(image, 0);
    int w = size.x;
    int h = size.y;
    precise float fx = float(w - 1) * wrap01(u);
    precise float fy = float(h - 1) * wrap01(v);
    int x0 = min(int(floor(fx)), w - 1);
    int y0 = min(int(floor(fy)), h - 1);
    int x1 = x0 + 1 < w ? x0 + 1 : 0;
    int y1 = y0 + 1 < h ? y0 + 1 : 0;
    precise float tx = fx - float(x0);
    precise float ty = fy - float(y0);
    precise float sx = 1.0 - tx;
    precise float sy = 1.0 - ty;
    vec3 p00 = round(texelFetch(image, ivec2(x0, y0), 0).rgb * 255.0);
    vec3 p10 = round(texelFetch(image, ivec2(x1, y0), 0).rgb * 255.0);
    vec3 p01 = round(texelFetch(image, ivec2(x0, y1), 0).rgb * 255.0);
    vec3 p11 = round(texelFetch(image, ivec2(x1, y1), 0).rgb * 255.0);
    precise vec3 value = p00 * sx * sy + p10 * tx * sy + p01 * sx * ty + p11 * tx * ty;
    return vec3(channel_byte(value.r), channel_byte(value.g), channel_byte(value.b));
}

vec3 path_sample(int n, float u, float v) {
    if (n == 0) return bilinear_wrap(path_texture_1, u, v);
    if (n == 1) return bilinear_wrap(path_texture_2, u, v);
    return bilinear_wrap(path_texture_3, u, v);
}

vec4 blob_shade(vec3 dir, vec3 p) {
    int count = clamp(int(parameters[0].x), 0, 32);
    int paths = clamp(int(parameters[0].y), 2, 3);
    float e = parameters[0].w;
    float shininess = parameters[1].y;
    float environment_mix = parameters[1].z;
    float diffuse = parameters[1].w;
    precise float texture_angle = dimensions_time_kind.z * parameters[2].x;
    float ambient = parameters[2].y;
    float shadow_strength = parameters[2].z;
    vec3 light = light_parameters.xyz;

    precise vec3 gradient = vec3(grid_sample(vec3(p.x + e, p.y, p.z)) - grid_sample(vec3(p.x - e, p.y, p.z)),
                                 grid_sample(vec3(p.x, p.y + e, p.z)) - grid_sample(vec3(p.x, p.y - e, p.z)),
                                 grid_sample(vec3(p.x, p.y, p.z + e)) - grid_sample(vec3(p.x, p.y, p.z - e)));
    vec3 normal = normalized_at_least(gradient, 0.0001);

    precise vec3 lv = light - p;
    float dl = length3(lv);
    precise vec3 l = lv / (dl > 0.0001 ? dl : 0.0001);
    float ndl = dot3(normal, l);
    float shadow = ndl > 0.0 ? soft_shadow(p + normal * 0.008, l, dl, shadow_strength) : 1.0;

    precise vec3 path_weight = vec3(0.0);
    precise float total = 0.0;
    precise vec3 centre_sum = vec3(0.0);
    for (int i = 0; i < count; ++i) {
        vec4 sphere = blob_spheres[i];
        vec3 c = sphere.xyz;
        float dist = length3(p - c);
        precise float q = sphere.w / (dist > 0.001 ? dist : 0.001);
        precise float q2 = q * q;
        precise float w = q2 * q2 * q2;
        path_weight[i % paths] += w;
        total += w;
        centre_sum += c * w;
    }
    precise vec3 towards = p - centre_sum / (total > 0.001 ? total : 0.001);
    vec3 q = normalized_at_least(towards, 0.0001);
    precise float u = wrap01(longitude_u(q) + texture_angle);
    float v = latitude_v(q);

    precise vec3 sum = vec3(0.0);
    precise float weight_sum = 0.0;
    for (int n = 0; n < 3; ++n) {
        float w = path_weight[n];
        if (!(w > 0.0001)) continue;
        vec3 c = color[n].xyz;
        if (parameters[3][n] > 1.5) c = vec3(255.0);
        else if (parameters[3][n] > 0.5) c = path_sample(n, u, v);
        sum += c * w;
        weight_sum += w;
    }
    float divisor = weight_sum > 0.001 ? weight_sum : 0.001;
    vec3 base = vec3(channel_byte(sum.r / divisor), channel_byte(sum.g / divisor), channel_byte(sum.b / divisor));

    precise float diffuse_term = (ndl > 0.0 ? ndl : 0.0) * diffuse * shadow;
    vec3 half_vector = normalized_at_least(l - dir, 0.0001);
    float nh = dot3(normal, half_vector);
    precise float exponent = shininess * 32.0 + 8.0;
    precise float specular = pow(nh > 0.0 ? nh : 0.0, exponent) * shininess * shadow * 255.0;
    precise float lit = diffuse_term + ambient;
    float light_factor = lit > 0.0 ? lit : 0.0;

    vec3 env = vec3(0.0);
    float mix_amount = 0.0;
    if (parameters[3].w > 0.5) {
        precise vec3 r = dir - normal * (2.0 * dot3(normal, dir));
        env = parameters[3].w > 1.5 ? vec3(255.0) : bilinear_wrap(environment_texture, longitude_u(r), latitude_v(r));
        float facing = dot3(normal, -dir);
        precise float f1 = 1.0 - (facing > 0.0 ? facing : 0.0);
        precise float fresnel = f1 * f1 * f1 * f1 * f1;
        precise float m = ((fresnel * 0.92 + 0.08) * 0.75 + 0.25) * environment_mix;
        mix_amount = m > 0.0 ? (m < 1.0 ? m : 1.0) : 0.0;
    }
    precise vec3 lit_c = base * light_factor + specular;
    precise vec3 result = lit_c + (env - lit_c) * mix_amount;
    return vec4(channel_byte(result.r), channel_byte(result.g), channel_byte(result.b), 255.0);
}

vec4 blobs(float x, float y) {
    if (int(parameters[0].x) < 1) return vec4(0.0);
    float fw = dimensions_time_kind.x;
    float fh = dimensions_time_kind.y;
    float aspect = parameters[2].w;
    float epsilon = parameters[0].z;
    vec3 centre = parameters[5].xyz;
    float camera_term = path[0].w;
    precise float ry = (1.0 - (y + 0.5) * 2.0 / fh) * 0.57735026;
    precise float rx = ((x + 0.5) * 2.0 / fw - 1.0) * aspect * 0.57735026;
    vec3 dir = normalized_at_least(vec3(rx, ry, 1.0), 0.0001);
    precise vec3 to_camera = vec3(0.0) - centre;
    precise float b = dot3(to_camera, dir);
    precise float disc = b * b - camera_term;
    precise float root = sqrt(disc > 0.0 ? disc : 0.0);
    precise float far_t = root - b;
    if (!(disc >= 0.0 && far_t > 0.001)) return vec4(0.0);
    precise float t = -b - root > 0.0 ? -b - root : 0.0;
    for (int step = 0; step < 64; ++step) {
        if (!(t <= far_t)) return vec4(0.0);
        precise vec3 q = vec3(0.0) + dir * t;
        float d = grid_sample(q);
        if (d < epsilon) return blob_shade(dir, q);
        precise float advance = d * 0.72;
        t += advance > epsilon ? advance : epsilon;
    }
    return vec4(0.0);
}

void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    float x = float(pixel.x);
    float y = float(pixel.y);
    int kind = int(dimensions_time_kind.w);
    vec4 bytes;
    if (kind == 0) bytes = rings(x, y);
    else if (kind == 1) bytes = flares(x, y);
    else if (kind == 2) bytes = solid_cubes(x, y);
    else if (kind == 3) bytes = wired_cubes(x, y);
    else if (kind == 4) bytes = blobs(x, y);
    else bytes = vec4(0.0);
    out_colour = bytes / 255.0;
}
)GLSL";

// Writes one vec4 of the buffer. Taking the array by reference to exactly four floats lets the
// compiler refuse a target of another size.
void set_group(float (&g)[4], float x, float y, float z, float w) {
    g[0] = x;
    g[1] = y;
    g[2] = z;
    g[3] = w;
}

// Views the particle groups as one flat run of 4096 floats, the counterpart of block_float in the
// shader, which finds float i at group i / 4, component i % 4. Float 41, the y of cube 1's first
// corner, is thus component 1 of group 10.
float* particle_floats(procedural_stack_block& b) { return &b.flare_particles[0][0]; }

// Beyond this the GPU's sine of a ring or spoke argument drifts from the CPU's
// (range reduction); such rings are left to the CPU.
constexpr float ring_argument_limit = 32768.0f;

// Rings need no tail: the shader computes them from four parameters and the time in the header.
// The work here is to refuse arguments too large for the GPU's sine. Returning false leaves the
// block partly filled, so it must not be drawn.
bool pack_rings(const pb::procedural_effect_context& context, procedural_stack_block& b) {
    const engine::parameter_list& params = context.layer->params;
    const float speed = engine::parameter_float(params, "effect_speed", 1.0f);
    const float frequency = engine::parameter_float(params, "effect_ring_frequency", 42.0f);
    const float spokes = engine::parameter_float(params, "effect_spokes", 12.0f);
    const float intensity = engine::parameter_float(params, "effect_intensity", 1.0f);
    // The normalised radius stays below 1.5 and the angle within pi on any target.
    const float t = std::fabs(static_cast<float>(context.time) * 2.0f * speed);
    // Bounds the argument r * frequency - 3 t of the shader's red channel. With the default
    // frequency 42 and speed 1 this is 63 + 6 * time, which passes the limit at a time of about
    // 5451.
    if (std::fabs(frequency) * 1.5f + 3.0f * t > ring_argument_limit) return false;
    // The same bound for the green channel's theta * spokes + t, with the angle at its largest,
    // pi.
    if (std::fabs(spokes) * 3.1415927f + t > ring_argument_limit) return false;
    // The shader reads these as x speed, y frequency, z spokes and w intensity. It derives t again
    // from the header's time, so t itself is not sent.
    set_group(b.parameters[0], speed, frequency, spokes, intensity);
    return true;
}

// Flares and cubes are binned into square tiles so a pixel visits only those
// whose box touches its tile, in drawing order. Lists that would grow past
// the packing's limit in all (huge spots on a huge target), or a table past
// 2^20 tiles (whose float offsets would stop being exact), make the image one
// tile.
constexpr std::int32_t tile_side = 32;
// At 32 pixels a side, 2^20 tiles cover a target of 32768 x 32768. The table then takes 2^21
// floats, well within the 2^24 up to which a float holds each integer exactly.
constexpr std::int64_t tile_limit = std::int64_t{1} << 20;

// Appends the tile table and lists of out.boxes to out.tail and stores the
// tiling (side, tiles across, table offset) in `tiling`.
void bin_into_tiles(int width, int height, procedural_stack_packing& out, float (&tiling)[4]) {
    // Works in two passes, like a counting sort: count the entries of each tile, turn the counts
    // into list offsets, then write the indices. The result is one packed array with no gaps,
    // which the shader can reach with two table reads for a pixel. What the tail already holds
    // stays in place in front of the table.
    std::vector<float>& tail = out.tail;
    // An undrawn item has the box 0, 0, -1, -1. It must be filtered out here, since integer
    // division gives -1 / 32 = 0 and such a box would otherwise be listed in tile 0.
    const auto visible = [](const pixel_box& box) { return box.x0 <= box.x1 && box.y0 <= box.y1; };
    std::int32_t side = tile_side;
    // Rounds up so that a partly covered last column gets a tile too: a width of 100 gives 131 /
    // 32 = 4 tiles.
    std::int32_t tiles_x = (width + side - 1) / side;
    std::int32_t tiles_y = (height + side - 1) / side;
    std::int64_t entries = 0;
    for (const pixel_box& box : out.boxes) {
        if (!visible(box)) continue;
        // Counts the tiles a box touches, both ends included. A box from x 10 to 70 and y 5 to 40
        // touches columns 0..2 and rows 0..1, so it adds 6 entries. The sum is 64 bits wide
        // because many large boxes can add up to far more than the lists may hold.
        entries += static_cast<std::int64_t>(box.x1 / side - box.x0 / side + 1) * (box.y1 / side - box.y0 / side + 1);
    }
    // Checked before anything is allocated, so an oversized set costs only the counting loop.
    if (entries > out.tile_list_limit || static_cast<std::int64_t>(tiles_x) * tiles_y > tile_limit) {
        // One tile as large as the longer side makes x / side and y / side 0 for each pixel. The
        // list then holds each visible box once, and a pixel visits them all, which is slower but
        // draws the same image. The minimum of 1 avoids dividing by zero on an empty target.
        side = std::max(std::max(width, height), 1);
        tiles_x = 1;
        tiles_y = 1;
    }
    const std::size_t tiles = static_cast<std::size_t>(tiles_x) * static_cast<std::size_t>(tiles_y);
    // The table starts wherever the tail ends now. For 100 flares, whose gains and reciprocal
    // radii take 200 floats, that is index 200; for cubes the tail was cleared and it is 0.
    const std::size_t table = tail.size();
    // Two floats per tile: where its list starts and how long it is.
    tail.resize(table + 2u * tiles, 0.0f);
    // This scratch vector belongs to the packing, so its storage can be reused by later calls. It
    // first holds the count of each tile and later the number of indices already written there.
    std::vector<std::int32_t>& fill = out.tile_fill;
    fill.assign(tiles, 0);
    // Visits tiles by the row-major index ty * tiles_x + tx. The shader's tile_list computes the
    // same index from the pixel position, so the two must agree. Box ends lie inside the target,
    // which keeps the index inside the table.
    const auto each_tile = [&](const pixel_box& box, const auto& visit) {
        for (std::int32_t ty = box.y0 / side; ty <= box.y1 / side; ++ty) {
            for (std::int32_t tx = box.x0 / side; tx <= box.x1 / side; ++tx) {
                visit(static_cast<std::size_t>(ty) * static_cast<std::size_t>(tiles_x) + static_cast<std::size_t>(tx));
            }
        }
    };
    // First pass: count how many boxes touch each tile.
    for (const pixel_box& box : out.boxes) {
        if (visible(box)) each_tile(box, [&](std::size_t t) { ++fill[t]; });
    }
    // The first list begins right behind the table, and each next one where the previous ends.
    // With a table at 0 for two tiles that hold 3 and 1 entries, the offsets become 4 and 7 and
    // the tail ends at 8.
    std::size_t offset = tail.size();
    for (std::size_t t = 0; t < tiles; ++t) {
        tail[table + 2u * t] = static_cast<float>(offset);
        tail[table + 2u * t + 1u] = static_cast<float>(fill[t]);
        offset += static_cast<std::size_t>(fill[t]);
        // The count is now in the table, so the slot goes back to 0 and serves as a write position
        // in the second pass.
        fill[t] = 0;
    }
    // Grows the tail once to its final length before the indices are written, so the writes below
    // cannot run past its end.
    tail.resize(offset, 0.0f);
    // Second pass. Walking the boxes in ascending order keeps each tile's list in drawing order.
    // Flares and wires blend over what is already there, and of two equally near cube faces the
    // first one wins, so another order would change the image.
    for (std::size_t k = 0; k < out.boxes.size(); ++k) {
        if (!visible(out.boxes[k])) continue;
        each_tile(out.boxes[k], [&](std::size_t t) {
            // The list start from the table plus the number already written there; the increment
            // moves the position on for the next box of this tile.
            const auto at = static_cast<std::size_t>(tail[table + 2u * t]) + static_cast<std::size_t>(fill[t]++);
            // The tail holds only floats, so the index is stored as one and cast back to int in
            // the shader.
            tail[at] = static_cast<float>(k);
        });
    }
    // These three values are what tile_list needs to find a pixel's list. The table position is an
    // index into the tail, not a byte offset.
    set_group(tiling, static_cast<float>(side), static_cast<float>(tiles_x), static_cast<float>(table), 0.0f);
}

// The pixels of the box lo..hi widened by `margin`, cut to the target; empty
// when nothing is inside or an end is not a number.
pixel_box box_within(float lo_x, float lo_y, float hi_x, float hi_y, float margin, int width, int height) {
    // Starts from the empty form, with the last pixel before the first, which the visibility test
    // in bin_into_tiles rejects.
    pixel_box box{0, 0, -1, -1};
    // Each axis is cut by its own call. When the second one fails, the first may already have
    // written an x range, so a fresh empty box is returned and not the half-filled one.
    if (!pb::flare_spot_span(lo_x - margin, hi_x + margin, width, box.x0, box.x1) ||
        !pb::flare_spot_span(lo_y - margin, hi_y + margin, height, box.y0, box.y1)) {
        return {0, 0, -1, -1};
    }
    return box;
}

// Evaluates the particle field on the CPU and stores each flare ready for blending, so the shader
// only has to test distances and blend. The tail ends up in three parts: two floats per flare, the
// tile table, then the lists. It returns false when there are more flares than the block can take.
bool pack_flares(const pb::procedural_effect_context& context, procedural_stack_packing& out) {
    const int width = context.target->width;
    const int height = context.target->height;
    const pb::flare_particle_field field(context.layer->params, width, height, context.time);
    // Multiplies in 64 bits so that a huge grid cannot overflow before the limit is checked. The
    // narrowing below is safe only after that check.
    const std::int64_t n64 = static_cast<std::int64_t>(field.rows) * field.columns;
    if (n64 > procedural_stack_max_flares) return false;
    const auto n = static_cast<std::int32_t>(n64);
    procedural_stack_block& b = out.block;
    // The shader takes the flare count from x and returns a transparent pixel when it is 0.
    set_group(b.parameters[0], static_cast<float>(n), static_cast<float>(field.columns), 0.0f, field.radius);
    // One colour serves the whole field; the shader multiplies it by the gain of each flare from
    // the tail.
    set_group(b.parameters[4], field.color_r, field.color_g, field.color_b, 0.0f);

    // Placement, and each drawn spot's pixel box (the CPU's own span).
    out.tail.assign(static_cast<std::size_t>(n) * 2u, 0.0f);
    // Sized to exactly this field, because bin_into_tiles walks the whole vector and boxes left
    // from an earlier, larger set would be binned as well.
    out.boxes.resize(static_cast<std::size_t>(n));
    // Counts on across both loops, so flare (i, j) has index i * columns + j. The same index
    // addresses its group, its two tail floats and its box.
    std::int32_t index = 0;
    for (std::int32_t i = 0; i < field.rows; ++i) {
        for (std::int32_t j = 0; j < field.columns; ++j, ++index) {
            const pb::flare_particle p = field.at(i, j);
            // A NaN size fails the comparison, so it is treated as undrawn just like a negative
            // one.
            const bool drawn = std::isfinite(p.x) && std::isfinite(p.y) && p.size >= 0.0f;
            // An undrawn flare keeps its slot so that later indices do not shift. The radius of -1
            // makes the shader skip it.
            set_group(b.flare_particles[index], p.x, p.y, drawn ? p.size : -1.0f, p.alpha);
            out.tail[2u * static_cast<std::size_t>(index)] = p.gain;
            // Lets the shader multiply where it would otherwise divide for each pixel. A size of
            // 20 gives 0.05, while 0.5 gives 1, so the falloff of tiny spots is not squeezed below
            // one pixel. For a NaN size std::fmax returns the 1.
            out.tail[2u * static_cast<std::size_t>(index) + 1u] = 1.0f / std::fmax(p.size, 1.0f);
            out.boxes[static_cast<std::size_t>(index)] =
                drawn ? box_within(p.x - p.size, p.y - p.size, p.x + p.size, p.y + p.size, 0.0f, width, height)
                      : pixel_box{0, 0, -1, -1};
        }
    }
    // Must come after the loop: it reads the finished boxes, and it appends behind the 2n floats
    // whose position the shader takes for granted.
    bin_into_tiles(width, height, out, b.parameters[1]);
    // The pointer is taken only after binning, because growing the tail may move its storage. It
    // stays valid as long as the tail is not resized again.
    out.tail_data = out.tail.data();
    out.tail_floats = out.tail.size();
    return true;
}

// Collects the extent of a cube's usable corners. It starts inside out, with the minimum at
// +infinity and the maximum at -infinity, so the first point sets both ends: adding (3, 7) gives
// 3..3 and 7..7.
struct screen_box {
    float min_x = std::numeric_limits<float>::infinity();
    float min_y = std::numeric_limits<float>::infinity();
    float max_x = -std::numeric_limits<float>::infinity();
    float max_y = -std::numeric_limits<float>::infinity();
    // std::fmin and std::fmax return the other operand when one is a NaN, so a NaN coordinate
    // would leave the limits as they are.
    void add(float x, float y) {
        min_x = std::fmin(min_x, x);
        min_y = std::fmin(min_y, y);
        max_x = std::fmax(max_x, x);
        max_y = std::fmax(max_y, y);
    }
};

// Projects the cubes on the CPU and stores, for each one, corners, flat face colours and a screen
// box. The shader then walks the triangles of the cubes in the pixel's tile and keeps the nearest
// depth. It returns false when there are too many cubes for the block.
bool pack_solid_cubes(const pb::procedural_effect_context& context, procedural_stack_packing& out) {
    procedural_stack_block& b = out.block;
    const pb::cube_stream_settings s = pb::read_solid_cube_settings(context.layer->params);
    // Has to come before the loop, which writes 40 floats per cube into a fixed array. The
    // shader's limit of 96 cubes takes 3840 of its 4096 floats.
    if (s.count > procedural_stack_max_cubes) return false;
    const pb::solid_cube_frame frame =
        pb::solid_cube_frame_of(s, context.target->width, context.target->height, context.time);
    // Cubes keep nothing in front of the tile table. Clearing also drops what an earlier call
    // left, which bin_into_tiles would otherwise preserve.
    out.tail.clear();
    out.boxes.resize(static_cast<std::size_t>(s.count));
    // The shader reads the cube count from x; with 0 it returns the background colour without
    // looking at any tile.
    set_group(b.parameters[0], static_cast<float>(s.count), s.speed, s.scale, s.distortion);
    float* f = particle_floats(b);
    for (std::int32_t i = 0; i < s.count; ++i) {
        // Both sets of corners are needed: the view positions give the face colours, and the
        // projected ones give the shape and the depth.
        core::vec3 view[8];
        core::vec3 screen[8];
        pb::solid_cube_corners(s, frame, i, view, screen);
        // 24 floats of corners, 12 of face colours and 4 of box make 40. Cube 2 starts at float 80
        // and its box at float 116, which is group 29, the 10 * c + 9 the shader uses.
        float* cube = f + 40 * i;
        screen_box box;
        for (int k = 0; k < 8; ++k) {
            cube[3 * k] = screen[k].x;
            cube[3 * k + 1] = screen[k].y;
            cube[3 * k + 2] = screen[k].z;
            // An unusable corner is still stored, to keep the layout fixed, but it does not
            // stretch the box. The faces that use it are switched off below, so its coordinates
            // are not read for drawing.
            if (pb::usable_screen_vertex(screen[k])) box.add(screen[k].x, screen[k].y);
        }
        // The shader pairs colour number f with entry f of its own cube_faces table, so that table
        // and cube_stream_faces must list the triangles in the same order.
        for (int face = 0; face < 12; ++face) {
            const std::uint8_t* c = pb::cube_stream_faces[face];
            // The negative value tells the shader to skip the face. It remains when any of the
            // three corners is unusable.
            float packed = -1.0f;
            if (pb::usable_screen_vertex(screen[c[0]]) && pb::usable_screen_vertex(screen[c[1]]) &&
                pb::usable_screen_vertex(screen[c[2]])) {
                std::uint8_t colour[3];
                pb::solid_cube_face_colour(view[c[0]], view[c[1]], view[c[2]], frame.light, s.extra, colour);
                // Packs three bytes into one float: 10, 20, 30 becomes 10 + 5120 + 1966080 =
                // 1971210. The largest value is 16777215, just under 2^24, so the float is exact
                // and the shader can split it again with shifts and masks.
                packed = static_cast<float>(colour[0] + 256 * colour[1] + 65536 * colour[2]);
            }
            cube[24 + face] = packed;
        }
        // With no usable corner the box is still inside out, and the shader's test against its
        // left side rejects the cube for each pixel.
        cube[36] = box.min_x;
        cube[37] = box.min_y;
        cube[38] = box.max_x;
        cube[39] = box.max_y;
        // A face's span may reach a rounding step past its corners: one pixel of margin.
        out.boxes[static_cast<std::size_t>(i)] = box_within(box.min_x, box.min_y, box.max_x, box.max_y, 1.0f,
                                                            context.target->width, context.target->height);
    }
    // Needs the boxes of all the cubes, so it follows the loop. The tiling goes to parameters[1],
    // where tile_list looks for it.
    bin_into_tiles(context.target->width, context.target->height, out, b.parameters[1]);
    out.tail_data = out.tail.data();
    out.tail_floats = out.tail.size();
    return true;
}

// Stores each wired cube as six groups: four with two screen corners each, one with the line
// colour and a mask of finite corners, and one with the box. The shader measures the distance from
// the pixel centre to each of the twelve edges and blends the covered ones in order. It returns
// false when there are too many cubes.
bool pack_wired_cubes(const pb::procedural_effect_context& context, procedural_stack_packing& out) {
    procedural_stack_block& b = out.block;
    const pb::cube_stream_settings s = pb::read_wired_cube_settings(context.layer->params);
    // Comes before the loop, since the cubes are written to fixed slots with no further range
    // check.
    if (s.count > procedural_stack_max_cubes) return false;
    const pb::wired_cube_frame frame =
        pb::wired_cube_frame_of(s, context.target->width, context.target->height, context.time);
    // As for solid cubes, the tail starts empty, so the tile table begins at index 0.
    out.tail.clear();
    out.boxes.resize(static_cast<std::size_t>(s.count));
    set_group(b.parameters[0], static_cast<float>(s.count), s.speed, s.scale, s.distortion);
    for (std::int32_t i = 0; i < s.count; ++i) {
        core::vec3 screen[8];
        std::uint8_t colour[3];
        pb::wired_cube_corners(s, frame, i, screen, colour);
        // Points at the first of the cube's six groups. The loop below fills only the first 16
        // floats, and set_group writes the other two groups.
        float* cube = &b.flare_particles[6 * i][0];
        screen_box box;
        // Bit k is set when corner k is finite. The shader draws an edge only when both of its
        // ends have their bits set.
        std::uint32_t finite = 0;
        for (int k = 0; k < 8; ++k) {
            // Two corners share a group. Corner 5 goes to floats 10 and 11, the z and w of group
            // 2, which is where wire_corner looks for an odd corner.
            cube[2 * k] = screen[k].x;
            cube[2 * k + 1] = screen[k].y;
            if (std::isfinite(screen[k].x) && std::isfinite(screen[k].y)) {
                // With eight finite corners the mask is 255. If only corner 3 is missing it is
                // 247, and the edges 2-3, 3-0 and 3-7 are left out while the other nine are drawn.
                finite |= 1u << k;
                box.add(screen[k].x, screen[k].y);
            }
        }
        // The mask is at most 255, so it passes through a float unchanged and the shader can cast
        // it back to uint.
        set_group(b.flare_particles[6 * i + 4], colour[0], colour[1], colour[2], static_cast<float>(finite));
        // The box as measured goes to the shader, which adds its own margin of 1.5 pixels. The
        // wider box below is used for binning only.
        set_group(b.flare_particles[6 * i + 5], box.min_x, box.min_y, box.max_x, box.max_y);
        // A line covers pixels whose centre lies within 1.2 of it: two pixels of margin.
        out.boxes[static_cast<std::size_t>(i)] = box_within(box.min_x, box.min_y, box.max_x, box.max_y, 2.0f,
                                                            context.target->width, context.target->height);
    }
    // Lists each cube in the tiles its widened box touches. The ascending order matters here,
    // because overlapping lines are blended and not depth tested.
    bin_into_tiles(context.target->width, context.target->height, out, b.parameters[1]);
    out.tail_data = out.tail.data();
    out.tail_floats = out.tail.size();
    return true;
}

// The specular exponent (32 shininess + 8) the GPU's pow follows the CPU's in:
// positive (pow(0, y) is undefined below) and not so large that pow's
// rounding near 1 decides between 0 and 1.
constexpr float blob_shininess_low = -0.25f;
// At the low end the exponent would be 32 * -0.25 + 8 = 0, so that value itself is shut out by a
// strict comparison. At the high end it is 32 * 4096 + 8 = 131080, which is still accepted.
constexpr float blob_shininess_high = 4096.0f;

// Prepares the scene on the CPU, samples its distance field into a grid and sends the grid as the
// tail. The shader marches each ray through the grid and shades the first hit. It returns false
// for a shininess the GPU would not follow, but true with zero spheres when the scene is not
// finite, which draws a fully transparent image.
bool pack_blobs(const pb::procedural_effect_context& context, procedural_stack_packing& out) {
    procedural_stack_block& b = out.block;
    pb::blob_3d_scene& scene = out.blob_scene;
    // Fills the scene that the checks and the grid below read, so it has to come first. The scene
    // is kept in the packing.
    pb::prepare_blob_3d_scene(context, scene);
    // Written as the negation of a range test so that a NaN shininess is refused as well.
    if (!(scene.shininess > blob_shininess_low && scene.shininess <= blob_shininess_high)) return false;
    // Not finite: no ray can hit, the whole image stays transparent (sphere count 0).
    if (!scene.finite) return true;
    // The shader takes 48 samples per axis for granted (grid_side), 110592 floats in all. The
    // resolution can only be changed in both places together.
    pb::build_blob_distance_grid(scene.bound, scene.blobs, scene.fusion, out.grid);
    const pb::blob_distance_grid& grid = out.grid;
    const float fw = static_cast<float>(context.target->width);
    const float fh = static_cast<float>(context.target->height);
    const core::vec3 to_camera = core::vec3{0.0f, 0.0f, 0.0f} - scene.bound.centre;
    // The part of the ray and bounding sphere test that is the same for each pixel, with the
    // camera at the origin. For a centre at (0, 0, 3) and an extent of 1 it is 9 - 1 = 8. The
    // middle ray then has b = -3 and a discriminant of 9 - 8 = 1, and it is marched from 2 to 4.
    const float camera_term = core::dot(to_camera, to_camera) - scene.bound.half_extent * scene.bound.half_extent;
    // A distance below epsilon counts as a hit, and epsilon is also the smallest step of the
    // march, so it must not shrink to nothing. A cell of 0.05 gives 0.004, while a cell of 0.02
    // would give 0.0016 and is raised to 0.0025.
    const float epsilon = grid.cell * 0.08f > 0.0025f ? grid.cell * 0.08f : 0.0025f;
    // The path count as the sphere placement clamps it.
    const std::int32_t paths = std::clamp(engine::parameter_int(context.layer->params, "effect_blob_path_count", 3), 2, 3);
    // The last value is the offset for the surface normal. The shader samples at plus and minus
    // 0.55 of a cell, so each difference spans 1.1 cells and does not depend on a single cell's
    // slope.
    set_group(b.parameters[0], static_cast<float>(scene.blobs.size()), static_cast<float>(paths), epsilon,
              grid.cell * 0.55f);
    set_group(b.parameters[1], scene.fusion, scene.shininess, scene.environment_mix, scene.diffuse);
    // The rotation is a rate that the shader multiplies by the header's time. The aspect widens
    // the horizontal ray direction, so a target that is not square does not stretch the blobs.
    set_group(b.parameters[2], engine::parameter_float(context.layer->params, "effect_texture_rotation", 0.08f),
              scene.ambient, scene.shadow_strength, fw / fh);
    // Turns a point into grid coordinates: the shader computes (p - origin) / cell and clamps it
    // to 0..47 on each axis before it interpolates.
    set_group(b.parameters[4], grid.origin_x, grid.origin_y, grid.origin_z, grid.cell);
    // The centre and radius of the sphere that encloses the march; rays that miss it return
    // transparent without reading the grid.
    set_group(b.parameters[5], scene.bound.centre.x, scene.bound.centre.y, scene.bound.centre.z,
              scene.bound.half_extent);
    // This travels in the free fourth component of the first path group, which is where blobs()
    // reads it.
    b.path[0][3] = camera_term;
    // Colours are in byte units, 0 to 255, like the texels the shader would use in their place.
    // parameters[3] stays 0 here, which means no texture in any slot; a caller that binds textures
    // has to write the flags there before stage_procedural_stack copies the block.
    for (int n = 0; n < 3; ++n) {
        set_group(b.color[n], scene.path_colour[n][0], scene.path_colour[n][1], scene.path_colour[n][2], 0.0f);
    }
    // The light is given in the same space as the hit points, since the shader subtracts one from
    // the other to get its direction and distance.
    set_group(b.light_parameters, scene.light.x, scene.light.y, scene.light.z, 0.0f);
    // The order carries meaning: the shader assigns sphere i to colour slot i % paths, so with
    // three paths sphere 4 feeds slot 1.
    for (std::size_t i = 0; i < scene.blobs.size(); ++i) {
        const pb::blob& s = scene.blobs[i];
        // The size goes to w, where the shader weights a sphere by (size / distance)^6. A size of
        // 1 at distance 2 gives 1/64, so the nearest spheres dominate the colour.
        set_group(b.blob_spheres[i], s.x, s.y, s.z, s.size);
    }
    // Points straight at the grid's own samples, which avoids copying them into the tail vector.
    // The grid must stay unchanged until stage_procedural_stack has run.
    out.tail_data = grid.samples.data();
    out.tail_floats = grid.samples.size();
    return true;
}

}  // namespace

// The text is a string literal, so the pointer stays valid for the whole run and must not be
// freed. The shader's main picks a function by the kind in the header, gets a colour in byte units
// and divides it by 255; an unknown kind gives a transparent pixel.
const char* gpu_procedural_stack_pixel_source() { return stack_source; }

// Entry point for packing. On true the block and the tail pointer are ready for
// stage_procedural_stack. On false, for a null layer or target or a request the packers refuse,
// the contents of the packing must not be used for drawing. The same object can be packed again,
// even with another kind.
bool pack_procedural_stack(procedural_stack_kind kind, const pb::procedural_effect_context& context,
                           procedural_stack_packing& out) {
    if (context.layer == nullptr || context.target == nullptr) return false;
    // Removes what an earlier kind left in the block. Zero is also a meaningful default: a sphere
    // count of 0 makes the shader return transparent pixels for blobs.
    std::memset(&out.block, 0, sizeof(out.block));
    // Rings, and blobs that are not finite, set no tail. Without this reset they would upload the
    // tail of the previous call.
    out.tail_data = nullptr;
    out.tail_floats = 0;
    procedural_stack_block& b = out.block;
    // The header shared by the five kinds. The kind's enumerator value is sent as a float and cast
    // to int in the shader, so the enumerators have to match the numbers tested in its main.
    set_group(b.dimensions_time_kind, static_cast<float>(context.target->width),
              static_cast<float>(context.target->height), static_cast<float>(context.time),
              static_cast<float>(static_cast<std::int32_t>(kind)));
    // Rings receive only the block, since they have no tail; the other packers take the whole
    // packing because they fill its vectors as well.
    switch (kind) {
        case procedural_stack_kind::rings:
            return pack_rings(context, b);
        case procedural_stack_kind::flares:
            return pack_flares(context, out);
        case procedural_stack_kind::solid_cubes:
            return pack_solid_cubes(context, out);
        case procedural_stack_kind::wired_cubes:
            return pack_wired_cubes(context, out);
        case procedural_stack_kind::blobs:
            return pack_blobs(context, out);
    }
    // Reached only when the value is none of the listed enumerators.
    return false;
}

// Joins the fixed block and the tail into one contiguous buffer. It has to run after packing and
// after any later change to the block, because it takes a copy.
void stage_procedural_stack(procedural_stack_packing& out) {
    const std::size_t tail_bytes = out.tail_floats * sizeof(float);
    // Sized in bytes: 17120 for rings, and 17120 + 110592 * 4 = 459488 for blobs with their grid.
    out.upload.resize(sizeof(out.block) + tail_bytes);
    // The block goes first, so the tail begins directly at its end, where the shader's unsized
    // tail array starts.
    std::memcpy(out.upload.data(), &out.block, sizeof(out.block));
    // The tail pointer is null when there is no tail, and memcpy may not be given a null pointer
    // even for zero bytes.
    if (tail_bytes > 0) std::memcpy(out.upload.data() + sizeof(out.block), out.tail_data, tail_bytes);
}

}  // namespace velmar::gamedev::runtime
